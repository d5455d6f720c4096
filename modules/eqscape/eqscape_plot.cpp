// The plot's elements, each in the coordinates drawFrame has set for it:
// background and brand title (view pixels), decibel lines, analyser traces,
// band and total curves (plot pixels across, decibels up from the centre),
// border mask and nodes (view pixels across, pixels from the centre).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eqscape.h"
#include "gain_axis.h"
#include "plot_axis.h"

using namespace eq::scene;

namespace {

// The farthest a node may lie from the centre line, in pixels: far enough to
// be outside any view, near enough to stay an integer with room to spare.
constexpr double farthestNode = 100000.0;

// Points of a spectrum curve the frame draws: a quarter of the draw count.
constexpr int32_t spectrumDrawPoints(int32_t drawCount) {
    return std::clamp(drawCount / 4, 0, eq::spectrumCapacity);
}

}  // namespace

void eqscape::drawBackground() {
    const float W = viewWidth(), H = viewHeight();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    setNode(noBand);
    uniformF(uniforms_.hue, hue_.value());
    uniformF(uniforms_.saturation, saturation_.value());
    uniformF(uniforms_.lightness, lightness_.value());
    // The plot's light takes its hue from MULTI as well: set here, not only
    // after the title, so that a frame's background follows the theme it
    // is drawn in, not the last frame's.
    uniformI(uniforms_.monochrome, multi_.value());
    setDrawType(Shade);
    if (drawsBackdrop()) sketch_.box(marginX_, marginY_, W - marginX_, H - marginY_);
    setDrawType(BackgroundGlow);
    if (drawsBackdrop()) sketch_.box(marginX_, marginY_, W - marginX_, H - marginY_);
}

void eqscape::drawTitle() {
    const float W = viewWidth(), H = viewHeight();
    float colour[4] = {1.0f, 1.0f, 1.0f, 0.05f};
    const float fade = titleFade_.value();
    if (analyser_.value() == 1 && fade < 1.0f) {
        setDrawType(Title);
        const float a = 2.0f * fade * 0.05f + 0.05f;
        colour[3] = a;
        uniformF(uniforms_.lightness, a);
    } else if (fade >= 1.0f) {
        setDrawType(TitleAlert);
        colour[0] = 1.0f, colour[1] = 0.0f, colour[2] = 0.0f, colour[3] = 0.15f;
        uniformF(uniforms_.lightness, 0.15f);
    }
    if (!drawsBackdrop()) return;
    colourText(titleFont_, W / 2 - 20, H / 2 - 8, brandFirstWord, colour[0], colour[1], colour[2], colour[3]);
    sketch_.box(W / 2 - 10, H / 2 - 70, W / 2 + 275, H / 2 + 50);
    colourText(titleItalicFont_, W / 2, H / 2 - 8, brandSecondWord, 0.0f, 0.0f, 0.0f, 0.5f);
    colourText(subtitleFont_, W / 2 + 134, H / 2 + 50, "TEN BAND PARAMETRIC STEREO EQ", colour[0], colour[1],
                                   colour[2], colour[3]);
}

void eqscape::drawDbLines() {
    const bool fine = dbRange_.value() <= 12.0f;  // every 1 dB up to 17
    if (fine) scale(1.0f, 1.0f / 3.0f);
    if (drawsBackdrop()) list(GL_LINE_STRIP, dbStrip_.data(), dbStripCount_);
    scale(1.0f, -1.0f);
    if (drawsBackdrop()) list(GL_LINE_STRIP, dbStrip_.data(), dbStripCount_);
    scale(1.0f, fine ? -3.0f : -1.0f);
}

void eqscape::drawAnalyser() {
    const float H = viewHeight();
    if (analyser_.value() <= 0 || H < 1.0f) return;
    int32_t first = SpectrumFirst;  // TRUE STEREO with INPUT, and unknown stereo modes
    if (analyser_.value() == 3) first = 1007;
    else if (stereoMode_.value() == eq::TrueStereo && analyser_.value() != 1) first = 1009;
    else if (stereoMode_.value() == eq::SplitStereo) first = 1003;
    else if (stereoMode_.value() == eq::MidSide) first = 1005;

    scale(1.0f, 1.0f / vScale_);
    scale(1.0f, eq::gainAxis::analyserPixelsPerDb(H));
    lineWidth(2.0f);
    const int32_t points = spectrumDrawPoints(spectra_.drawCount);
    // Quiet bins lie below the view (-32 dB is its bottom edge): their
    // segments are left out.
    const ViewPlacement placement = plotPlacement(eq::gainAxis::analyserPixelsPerDb(H));
    const StripDrawing visible{.view = &placement};
    setDrawType(first);
    brokenStrip(&spectra_.input[0].x, 2 * points, visible);
    setDrawType(first + 1);
    blendFunc(GL_SRC_ALPHA, GL_ONE);
    brokenStrip(&spectra_.output[0].x, 2 * points, visible);
    blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    scale(1.0f, -64.0f / H);
    scale(1.0f, vScale_);
}

void eqscape::drawDifference() {
    setDrawType(Difference);
    const ViewPlacement placement = plotPlacement(vScale_);
    brokenStrip(&spectra_.difference[0].x, 2 * spectrumDrawPoints(spectra_.drawCount), {.view = &placement});
}

ViewPlacement eqscape::plotPlacement(float perUnit) const {
    return {plotZoom(), panShift_, perUnit, viewHeight() / 2.0f, viewWidth(), viewHeight()};
}

namespace {

// The band and total curves have a point on every plot column: at zoom 1
// every point lies on a whole pixel column, where runs of nearly level
// points may be drawn as one line (StripDrawing::mergeFlatRuns).
StripDrawing curveDrawing(const ViewPlacement& placement, float zoom, float jump = StripDrawing::noJump) {
    return {.jump = jump, .view = &placement, .mergeFlatRuns = zoom == 1.0f && placement.shiftX == 0.0f};
}

}  // namespace

namespace {

// Whether a triangle whose rows run from `top` to `bottom` (view pixels) can
// cover a pixel: only when a row of pixel centres (n + 0.5) lies within them.
// The margin is far wider than the rounding of the transform and of the
// rasteriser's snapping to its subpixel grid; a value that is not a number
// may cover anything.
bool mayCoverPixels(double top, double bottom) {
    constexpr double margin = 1.0 / 16.0;
    return !(std::floor(bottom + margin - 0.5) < std::ceil(top - margin - 0.5));
}

}  // namespace

int32_t eqscape::fillTrianglesWithPixels(const eq::EqBand& band) {
    // Segment j's triangles (a_j, b_j, b_j+1) and (a_j, b_j+1, a_j+1): b on
    // the curve, a on the zero line, which lies at half the view's height.
    const int32_t points = band.fillPointCount / 4;
    const double zero = viewHeight() / 2.0, perDb = vScale_;
    const auto row = [&](int32_t j) { return zero + perDb * double(band.fillPoints[size_t(4 * j + 1)]); };
    int32_t n = 0;
    for (int32_t j = 0; j + 1 < points; ++j) {
        const double b0 = row(j), b1 = row(j + 1);
        const size_t first = size_t(6 * j);
        if (mayCoverPixels(std::min({zero, b0, b1}), std::max({zero, b0, b1})))
            for (size_t i = 0; i < 3; ++i) fillDrawn_[size_t(n++)] = fillIndices_[first + i];
        if (mayCoverPixels(std::min(zero, b1), std::max(zero, b1)))
            for (size_t i = 3; i < 6; ++i) fillDrawn_[size_t(n++)] = fillIndices_[first + i];
    }
    return n;
}

void eqscape::drawBandCurves(bool withTotals) {
    lineWidth(1.0f);
    const ViewPlacement placement = plotPlacement(vScale_);
    const bool additive = blend_.value() == 2 || blend_.value() == 3;
    if (additive) blendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int32_t i = 0; i < bandCount_; ++i) {
        const int32_t k = drawOrder_[0][size_t(i)];
        if (k < 0 || k >= eq::bandCount) continue;
        const eq::EqBand& band = bands_[size_t(k)];
        setNode(k);
        setDrawType(BandFill);
        uniformF(uniforms_.fillAlpha, fillAlpha_.value());
        if (band.active == 1) {
            glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
            // fillList's triangles, each vertex worked out once; those that
            // cover no pixel are left out.
            sketch_.flush();
            const int32_t indices = fillTrianglesWithPixels(band);
            if (indices > 0) {
                glVertexPointer(2, GL_FLOAT, 0, band.fillPoints.data());
                glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, fillDrawn_.data());
            }
        }
        setDrawType(BandOutline);
        brokenStrip(band.outlineList.data(), band.outlineCount, curveDrawing(placement, plotZoom()));
    }
    if (additive) blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (withTotals) drawTotals();
}

void eqscape::drawTotals() {
    const float H = viewHeight();
    const bool two = totals_.combineMode == 2;
    const int32_t m = stereoMode_.value();
    if (showPhase_.value() == 1 && H >= 1.0f) {
        lineWidth(3.0f);
        // A phase of +-1 (in units of pi) reaches 20 pixels from the edges.
        scale(1.0f, 1.0f / vScale_);
        scale(1.0f, eq::gainAxis::phaseReach(H));
        // The phases lie in -1..1: a step of more than 1 between columns is a
        // wrap, where the curve breaks instead of crossing the plot.
        constexpr float wrapJump = 1.0f;
        const ViewPlacement phasePlacement = plotPlacement(eq::gainAxis::phaseReach(H));
        const StripDrawing phaseDrawing = curveDrawing(phasePlacement, plotZoom(), wrapJump);
        setDrawType(two ? totalPhaseA(m) : TotalPhase);
        brokenStrip(&totals_.phaseA[0].x, totals_.phaseCountA, phaseDrawing);
        if (two) {
            setDrawType(totalPhaseA(m) + 1);
            brokenStrip(&totals_.phaseB[0].x, totals_.phaseCountB, phaseDrawing);
        }
        scale(1.0f, 1.0f / eq::gainAxis::phaseReach(H));
        scale(1.0f, vScale_);
    }
    lineWidth(2.0f);
    const ViewPlacement placement = plotPlacement(vScale_);
    const StripDrawing drawing = curveDrawing(placement, plotZoom());
    setDrawType(two ? totalMagnitudeA(m) : TotalMagnitude);
    brokenStrip(&totals_.magnitudeA[0].x, totals_.magnitudeCountA, drawing);
    if (two) {
        setDrawType(totalMagnitudeA(m) + 1);
        brokenStrip(&totals_.magnitudeB[0].x, totals_.magnitudeCountB, drawing);
    }
}

void eqscape::drawBorder() {
    const float W = viewWidth(), H = viewHeight();
    lineWidth(2.0f);
    setDrawType(Shade);
    sketch_.box(20, -H / 2, W - 20, -H / 2 + 10);
    sketch_.box(20, H / 2 - 10, W - 20, H / 2);
    sketch_.box(0, -H / 2, 20, H / 2);
    sketch_.box(W - 20, -H / 2, W, H / 2);
}

bool eqscape::nodeCentre(const eq::EqBand& band, float& x, int32_t& y) const {
    const float W = viewWidth(), H = viewHeight();
    const float zoom = plotZoom();
    const double across = eq::axis::zoomedX(eq::axis::columnOf(band.frequency, W - 2.0f * marginX_), zoom, plotPan(), W);
    double up = std::trunc(eq::gainAxis::noGainPixelsAbove(H));
    if (eq::typeUsesGain(band.type)) up = std::trunc(eq::gainAxis::pixelsAbove(band.gain, H / 2.0f - marginY_, labelRange()));
    if (!std::isfinite(across) || std::isnan(up)) return false;  // a node nowhere is not drawn
    x = float(std::clamp(across, -farthestNode, farthestNode));
    y = int32_t(std::clamp(up, -farthestNode, farthestNode));
    return true;
}

void eqscape::drawNodes() {
    const float H = viewHeight();
    uniformI(uniforms_.blend, 0);
    const int32_t m = stereoMode_.value();
    for (int32_t i = 0; i < bandCount_; ++i) {
        const int32_t k = drawOrder_[1][size_t(i)];
        if (k < 0 || k >= eq::bandCount) continue;
        const eq::EqBand& band = bands_[size_t(k)];
        float X = 0.0f;
        int32_t Y = 0;
        if (!nodeCentre(band, X, Y)) continue;
        const float centreY = -float(Y);
        setNode(k);
        setDrawType(BandFill);
        polygon(GL_POLYGON, 12, 7.0f, X, centreY);
        setDrawType(NodeRing);
        polygon(GL_LINE_LOOP, 18, 7.0f, X, centreY);
        lineWidth(2.0f);
        setDrawType(Shade);
        polygon(GL_POLYGON, 18, 5.0f, X, centreY);
        if (nodeInfo_.value() == 1) {
            drawNodeInfo(k, X, Y);
        } else {
            char number[4];
            std::snprintf(number, sizeof number, "%i", k + 1);
            const float textY = band.gain > 0.0 ? H / 2 - float(Y) - 22 : H / 2 - float(Y) + 8;
            colourText(nodeFont_, X, textY, number, 1.0f, 1.0f, 1.0f, 0.5f);
        }
        // The centre dot says the routing; a routing outside 1..3 draws as
        // in TRUE STEREO.
        const bool routed = band.routing >= eq::FirstChannel && band.routing <= eq::BothChannels;
        int32_t centre = NodeCentre;
        if (m == eq::SplitStereo && routed) centre = 20 + band.routing;
        else if (m == eq::MidSide && routed) centre = 23 + band.routing;
        setDrawType(centre);
        polygon(GL_POLYGON, 12, 5.0f, X, centreY);
        polygon(GL_LINE_LOOP, 18, 4.0f, X, centreY);
    }
}
