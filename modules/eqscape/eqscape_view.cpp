// The editor's view: its set-up at each opening (programs, band preparation,
// strips, fonts) and the frame in painter's order with its transforms. The
// elements themselves are in eqscape_plot.cpp and eqscape_labels.cpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>

#include "eqscape.h"
#include "portmath/portmath.h"
#include "fontel/find_font.h"
#include "gain_axis.h"
#include "response.h"
#include "vitrel/shader.h"
#include "vitrel/window.h"

namespace {

// The 30 grid frequencies of the plot, in Hz.
constexpr float gridFrequencies[30] = {20,   30,   40,   50,   60,   70,   80,   90,    100,   200,
                                       300,  400,  500,  600,  700,  800,  900,  1000,  2000,  3000,
                                       4000, 5000, 6000, 7000, 8000, 9000, 10000, 14000, 18000, 20000};

// Ranges and zooms the frame can draw with: a range of 0, a zoom of 0 or a
// value that is not a number would make the frame's transforms singular, so
// such values draw as the nearest usable one (not a number: the neutral one).
float usable(float value, float low, float high, float neutral) {
    if (std::isnan(value)) return neutral;
    return value < low ? low : value > high ? high : value;
}

}  // namespace

float eqscape::plotRange() const { return usable(currentRange_, 0.5f, 1000.0f, 30.0f); }
float eqscape::labelRange() const { return usable(dbRange_.value(), 0.5f, 1000.0f, 30.0f); }
float eqscape::plotZoom() const { return usable(zoom_.value(), 0.01f, 1000.0f, 1.0f); }
float eqscape::plotPan() const { return usable(pan_.value(), -1000.0f, 1000.0f, 0.0f); }

void eqscape::viewOpened(int width, int height) { viewSetUp(width, height); }

void eqscape::viewSetUp(int32_t width, int32_t height) {
    viewWidthOut_.setValue(width);
    viewOpen_.setValue(1);
    vitrelPerspective(width, height);
    vitrelDefaultState();

    backdrop_.forget();  // the last opening's context is gone
    overlay_.forget();
    overlayKey_ = 0;
    sent_.forget();
    sceneProgram_ = loadProgram("eqscape.vert", "eqscape.frag");
    uniforms_.lookUp(sceneProgram_.program);
    glEnableClientState(GL_VERTEX_ARRAY);
    glUseProgram(sceneProgram_.program);

    // The plot is the whole view; its curves have one point per column, up to
    // the bands' capacity (a wider view's curves cover its first columns).
    bandCount_ = eq::bandCount;
    marginX_ = marginY_ = 0.0f;
    const int32_t plotWidth = width - 2 * int32_t(marginX_);
    for (eq::EqBand& band : bands_) {
        band.originX = marginX_;
        band.originY = marginY_;
        band.plotWidth = plotWidth;
        band.plotHeight = height;
        eq::buildFrequencyGrid(band, plotWidth);
    }
    rebuildAnalyserAxis();
    recomputeTotals();
    for (int32_t k = 0; k < eq::bandCount; ++k) refreshBand(k);

    eq::fillIndices(fillIndices_.data());
    buildDbStrip(float(width));
    buildGridStrip(float(width), float(height));
    recomputeTotals();
    draggedBand_ = -1;
    dragMode_ = DragMode::None;

    textProgram_ = loadProgram("qz_GLTEXT.vert", "qz_GLTEXT.frag");
    loadFonts(width, height);
}

// A program from two files beside the library, made current.
VitrelProgram eqscape::loadProgram(const char* vertexFile, const char* fragmentFile) {
    const std::wstring vertex = vitrelModuleFilePath(vertexFile);
    const std::wstring fragment = vitrelModuleFilePath(fragmentFile);
    return vitrelLoadProgram(vertex.c_str(), fragment.c_str(), viewSlot());
}

void eqscape::loadFonts(int32_t width, int32_t height) {
    const float sx = 2.0f / float(width < 1 ? 1 : width);
    const float sy = 2.0f / float(height < 1 ? 1 : height);
    const std::string regular = fontelFindFontFile("Arial");
    titleFont_.load(120, 320, sx, sy, textProgram_.program, regular.c_str());
    titleFont_.alignRight(), titleFont_.anchorCentre();
    panelFont_.load(19, 19, sx, sy, textProgram_.program, regular.c_str());
    panelFont_.alignRight(), panelFont_.anchorTop();
    nodeFont_.load(11, 11, sx, sy, textProgram_.program, regular.c_str());
    nodeFont_.alignCentre(), nodeFont_.anchorTop();
    const std::string italic = fontelFindFontFile("Arial Italic");
    titleItalicFont_.load(120, 320, sx, sy, textProgram_.program, italic.c_str());
    titleItalicFont_.alignLeft(), titleItalicFont_.anchorCentre();
    panelItalicFont_.load(19, 19, sx, sy, textProgram_.program, italic.c_str());
    panelItalicFont_.alignLeft(), panelItalicFont_.anchorTop();
    const std::string bold = fontelFindFontFile("Arial Bold");
    subtitleFont_.load(15, 15, sx, sy, textProgram_.program, bold.c_str());
    subtitleFont_.alignCentre(), subtitleFont_.anchorTop();
    smallFont_.load(14, 14, sx, sy, textProgram_.program, bold.c_str());
    smallFont_.alignCentre(), smallFont_.anchorCentre();
}

// A line strip whose vertical runs are the grid lines; the joins lie below
// the view.
void eqscape::buildGridStrip(float w, float h) {
    constexpr int32_t count = int32_t(std::size(gridFrequencies));
    const float plotWidth = w - 2.0f * marginX_;
    float x[count];
    for (int32_t i = 0; i < count; ++i)
        x[i] = float((portmath::log2(double(gridFrequencies[i] * 0.0001f)) + 9.0) * 0.1 * plotWidth);
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float run[6] = {x[i], -10.0f, x[i], h + 10.0f, i + 1 < count ? x[i + 1] : 0.0f, h + 10.0f};
        const int32_t floats = i + 1 < count ? 6 : 4;
        for (int32_t j = 0; j < floats; ++j) gridStrip_[size_t(n++)] = run[j];
    }
    gridStripCount_ = n;
}

// Horizontal runs at 0, 3, ..., 51 decibel units, joined alternately at the
// two ends.
void eqscape::buildDbStrip(float w) {
    int32_t n = 0;
    for (int32_t i = 0; i < 18; ++i) {
        const float y = 3.0f * float(i);
        const float left = -10.0f, right = w + 10.0f;
        const bool rightwards = i % 2 == 0;
        const float run[4] = {rightwards ? left : right, y, rightwards ? right : left, y};
        for (float f : run) dbStrip_[size_t(n++)] = f;
    }
    dbStripCount_ = n;
}

eqscape::BackdropKey eqscape::backdropKey() const {
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const int32_t blend = uniforms_.indexOf(uniforms_.blend), force = uniforms_.indexOf(uniforms_.forceAlpha);
    // The uniforms the backdrop is drawn with before the frame sets them, and
    // everything it is drawn from. A key of all zeros is no key.
    return {1u,
            bits(viewWidth()),
            bits(viewHeight()),
            bits(marginX_),
            bits(marginY_),
            bits(plotZoom()),
            bits(plotPan()),
            bits(plotRange()),
            uint32_t(dbRange_.value() <= 12.0f),
            bits(titleFade_.value()),
            uint32_t(analyser_.value()),
            bits(hue_.value()),
            bits(saturation_.value()),
            bits(lightness_.value()),
            uint32_t(multi_.value()),
            uint32_t(blend_.value()),
            uint32_t(sent_.known(blend)) << 1 | uint32_t(sent_.known(force)),
            sent_.bits(blend),
            sent_.bits(force),
            0u};
}

namespace {

// A 64-bit digest of what the overlay is drawn from (FNV-1a over 32-bit
// words): two states with the same digest draw the same overlay.
class Digest {
public:
    void add(uint32_t word) { value_ = (value_ ^ word) * 0x100000001b3ull; }
    void add(int32_t word) { add(uint32_t(word)); }
    void add(float f) { add(std::bit_cast<uint32_t>(f)); }
    void add(double d) {
        const auto bits = std::bit_cast<uint64_t>(d);
        add(uint32_t(bits)), add(uint32_t(bits >> 32));
    }
    void add(const void* pointer) { add(uint64_t(reinterpret_cast<uintptr_t>(pointer))); }
    void add(uint64_t bits) { add(uint32_t(bits)), add(uint32_t(bits >> 32)); }
    // The first `count` floats of an array (a count outside it: as far as it goes).
    template <size_t N>
    void addFloats(const std::array<float, N>& floats, int32_t count) {
        add(count);
        for (size_t i = 0, n = std::min(size_t(std::max(count, 0)), N); i < n; ++i) add(floats[i]);
    }
    template <size_t N>
    void addPoints(const std::array<eq::CurvePoint, N>& points, int32_t floatCount) {
        add(floatCount);
        for (size_t i = 0, n = std::min(size_t(std::max(floatCount, 0)) / 2, N); i < n; ++i)
            add(points[i].x), add(points[i].y);
    }
    uint64_t value() const { return value_ == 0 ? 1 : value_; }  // 0 is no key

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t eqscape::overlayKey() const {
    Digest d;
    for (const float f : {viewWidth(), viewHeight(), marginX_, marginY_, vScale_, panShift_, currentRange_, mouseFrequency_})
        d.add(f);
    // The pins the overlay shows.
    for (const mp::MpGuiPin<int32_t>* pin : {&stereoMode_, &nodeInfo_, &showPhase_, &analyser_, &sampling_, &readout_,
                                             &multi_, &blend_, &analyserHold_})
        d.add(pin->value());
    for (const mp::MpGuiPin<float>* pin : {&sampleRate_, &dbRange_, &zoom_, &pan_, &hue_, &saturation_, &lightness_,
                                           &fillAlpha_, &titleFade_})
        d.add(pin->value());
    // The editor's state it shows.
    d.add(pointerX_), d.add(mouseColumn_), d.add(bandCount_);
    d.add(int32_t(panel_.open)), d.add(panel_.openness), d.add(panel_.page), d.add(panel_.direction);
    d.add(panel_.heldSlider), d.add(panel_.lastPreset);
    for (const auto& order : drawOrder_)
        for (const int32_t k : order) d.add(k);
    // The bands, their curves and the totals as drawn.
    for (const eq::EqBand& band : bands_) {
        for (const double v : {band.frequency, band.bandwidth, band.gain}) d.add(v);
        for (const int32_t v : {band.type, band.order, band.active, band.routing}) d.add(v);
        d.add(band.longLabel.data()), d.add(uint64_t(band.longLabel.size()));
        d.addFloats(band.outlineList, band.outlineCount);
        d.addFloats(band.fillPoints, band.fillPointCount);
    }
    d.add(totals_.combineMode);
    d.addPoints(totals_.magnitudeA, totals_.magnitudeCountA);
    d.addPoints(totals_.magnitudeB, totals_.magnitudeCountB);
    d.addPoints(totals_.phaseA, totals_.phaseCountA);
    d.addPoints(totals_.phaseB, totals_.phaseCountB);
    // The difference curve, drawn among the bands in hold mode 2.
    if (analyserHold_.value() == 2) d.addPoints(spectra_.difference, 2 * std::clamp(spectra_.drawCount / 4, 0, eq::spectrumCapacity));
    // The uniforms it starts from.
    for (int32_t i = 0; i < 9; ++i) d.add(uint32_t(sent_.known(i))), d.add(sent_.bits(i));
    return d.value();
}

void eqscape::drawFrame() {
    using namespace eq::scene;
    const float W = viewWidth(), H = viewHeight();
    totals_.combineMode = eq::combineModeOf(bands_, stereoMode_.value());

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    vitrelPixelProjection(int(W), int(H));

    glUseProgram(sceneProgram_.program);
    lineWidth(2.0f);
    uniformF(uniforms_.fillAlpha, 0.1f);
    const float zoom = plotZoom();
    panShift_ = 0.0f;
    vScale_ = eq::gainAxis::pixelsPerDb(H / 2.0f - marginY_, plotRange());
    if (!(vScale_ > 0.0f)) vScale_ = 1.0f;  // a view without height
    // The backdrop of the last frame, when this one would draw it alike; its
    // elements still set what they set, but draw nothing.
    const BackdropKey key = backdropKey();
    backdropReused_ = key == backdropKey_ && backdrop_.restore(int(W), int(H));
    drawBackground();
    drawTitle();

    uniformF(uniforms_.lightness, lightness_.value());
    uniformI(uniforms_.monochrome, multi_.value());
    uniformI(uniforms_.blend, blend_.value());
    if (zoom > 1.0f) panShift_ = -((zoom * W - W) * plotPan());

    // x in unzoomed plot pixels, y in decibels.
    translate(panShift_, 0.0f);
    scale(zoom, vScale_);
    setDrawType(Grid);
    lineWidth(0.5f);
    if (drawsBackdrop()) list(GL_LINE_STRIP, gridStrip_.data(), gridStripCount_);
    // Decibel 0 at the vertical centre.
    translate(0.0f, (H / 2.0f) / vScale_);
    drawDbLines();
    // Kept once it has stayed the same for two frames: a frame that keeps it
    // waits for the rasteriser here, which a run of changing frames (a theme
    // or range being dragged) should not pay for.
    if (!backdropReused_ && key == lastFrameKey_) {
        sketch_.flush();
        backdropKey_ = key;
        if (!backdrop_.keep(int(W), int(H))) backdropKey_ = BackdropKey{};
    }
    lastFrameKey_ = key;
    backdropReused_ = false;
    drawAnalyser();

    const uint64_t overlay = overlayKey();
    if (overlay == overlayKey_ && overlay_.compose(int(W), int(H))) {
        sent_.bringTo(afterOverlay_, uniforms_);  // as drawing it would have left them
    } else {
        sketch_.flush();
        const bool layered = overlay_.begin(int(W), int(H));
        overlayKey_ = layered ? overlay : 0;
        if (layered) overlay_.blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawOverlay();
        sketch_.flush();
        if (layered) {
            overlay_.end();
            overlay_.blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            afterOverlay_ = sent_;
            overlay_.compose(int(W), int(H));
        }
    }
    glFlush();
}

void eqscape::drawOverlay() {
    const float H = viewHeight();
    const float zoom = plotZoom();

    const int32_t hold = analyserHold_.value();
    if (hold == 0 || hold == 1) {
        drawBandCurves(true);
    } else if (hold == 2) {
        drawBandCurves(false);
        drawDifference();
    }

    // x in view pixels, y in pixels from the vertical centre.
    scale(1.0f / zoom, 1.0f / vScale_);
    translate(-panShift_, 0.0f);
    drawBorder();
    drawDbScale();
    drawFrequencyScale();
    if (hold == 0 || hold == 1) drawNodes();

    // View pixels from the top-left.
    translate(-marginX_, -H / 2.0f);
    drawReadout();
    drawOptionBar();
    drawZoomButtons();
    drawRangeButtons();
    drawCornerButtons();
    drawVersion();
    if (panel_.open) drawSettingsPanel();
}
