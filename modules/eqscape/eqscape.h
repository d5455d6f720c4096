// The ten-band EQ editor: the GUI half of a parametric stereo equaliser. It
// owns no audio; the host wires its 159 pins to the equaliser's processing
// blocks, to panel controls and to a spectrum source. The editor keeps the
// ten band records with their curves, the total curves and the analyser's
// spectrum curves, mirrors the selected band on pins 135..141 for a host
// panel, and draws all of it in an OpenGL view of its own.
//
// Everything runs on the host's user-interface thread. publishLock,
// rangeEchoSkip and rangeDragActive keep the editor's own pin writes from
// being applied a second time when the host echoes them.
//
// The object holds everything by value (several megabytes), so the factory
// makes it on the heap.
//
// Files by concern: eqscape_pins.cpp (pins and handlers), eqscape_view.cpp
// (the view's life and the frame's order), eqscape_plot.cpp (the plot's
// elements), eqscape_labels.cpp (labels, callouts, buttons and readout),
// eqscape_clicks.cpp (clicks and their gestures, the timer), eqscape_drags.cpp
// (the pointer, drags and the button-up) and eqscape_panel.cpp
// (the display settings panel and its themes).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "analyser.h"
#include "eq_band.h"
#include "eqscape_pins.h"
#include "fontel/font.h"
#include "scene.h"
#include "totals.h"
#include "vitrel/gl_view.h"
#include "vitrel/layer.h"
#include "vitrel/shader.h"
#include "vitrel/snapshot.h"

class eqscape final : public VitrelView {
public:
    explicit eqscape(mp::IMpUnknown* host);

    // The model as the view reads it.
    const eq::Bands& bands() const { return bands_; }
    const eq::TotalCurves& totals() const { return totals_; }
    const eq::SpectrumCurves& spectra() const { return spectra_; }
    int32_t selectedBand() const { return selectedBand_; }
    int32_t editLinkCount() const { return editLinkCount_; }
    float currentRange() const { return currentRange_; }
    const std::array<int32_t, eq::bandCount>& drawOrder(int32_t list) const { return drawOrder_[list == 0 ? 0 : 1]; }

    static constexpr float editorVersion = 0.86f;
    // The size the view is laid out for.
    static constexpr int32_t naturalWidth = 900;
    static constexpr int32_t naturalHeight = 400;
    // The brand mark: its second word is drawn in italics after the first.
    static constexpr const char* brandFirstWord = "ZOLT";
    static constexpr const char* brandSecondWord = "ARC";

    // What a drag moves (set by the mouse; none while nothing is dragged).
    enum class DragMode { None, Node, Bandwidth, RangeZoom, Pan };

    // The display settings panel as the mouse and the timer leave it.
    struct Panel {
        uint8_t open = 0;
        float openness = 0.0f, speed = 0.0f, acceleration = 0.0f;
        int32_t page = 0, direction = 1;
        int32_t heldSlider = -1;   // 0 hue, 1 saturation, 2 lightness, 3 fill alpha
        int32_t sliderX = 0;       // the pointer's x when the slider last moved
        int32_t lastPreset = 0;    // 1..9 a theme, 10 MULTI, 11 BLEND; 0 none
    };
    const Panel& panel() const { return panel_; }

protected:
    int32_t onLButtonDown(WPARAM keyFlags, int32_t x, int32_t y) override;
    int32_t onMouseMove(WPARAM keyFlags, int32_t x, int32_t y) override;
    int32_t onLButtonUp(WPARAM keyFlags, int32_t x, int32_t y) override;
    int32_t onTimer() override;
    // Reserved; not otherwise used.
    virtual int32_t spareOperation() { return 0; }

private:
    struct BandPins {
        mp::MpGuiPin<float> frequency, bandwidth, gain;
        mp::MpGuiPin<int32_t> type;
        std::array<mp::MpGuiPin<float>, 5> spare;
        mp::MpGuiPin<int32_t> routing, order, active;
    };

    // Pin registration and the per-band handler family.
    void registerPins();
    template <size_t... K>
    void registerBandPins(std::index_sequence<K...>);
    template <int32_t K>
    void registerBand();
    template <int32_t K, eq::pins::BandPin P>
    void bandHandler() { onBandPin(K, P); }
    void onBandPin(int32_t k, eq::pins::BandPin pin);

    // Global pin handlers.
    void onSampleRate();
    void onStereoMode();
    void onDbRange();
    void onZoom();
    void onShowPhase();
    void onSelFrequency();
    void onSelBandwidth();
    void onSelGain();
    void onSelTypeCode();
    void onSelRouting();
    void onSelActive();
    void onSelBand();
    void onSpectrum();
    void onEditLink();
    void onSampling();
    void onNothing() {}
    void onRepaintOnly() { repaint(); }

    // Band operations.
    void computeBand(int32_t k);  // coefficients from the band's single-precision values
    void computeBandCurves(int32_t k);  // magnitude, and phase while it is shown
    void refreshBand(int32_t k);
    void publishBand(int32_t k);
    void publishSelection(int32_t k);
    void recomputeTotals();
    void rebuildAnalyserAxis();
    // The band the selected-band pins name (selBand 1..10), or -1.
    int32_t selBandIndex() const;
    // The selected-band handlers for frequency, bandwidth and gain.
    enum class SelParameter { Frequency, Bandwidth, Gain };
    void onSelParameter(SelParameter parameter);

    void repaint() { requestRepaint(); }
    void startRepairTimer();

    // The mouse: clicks and the timer (eqscape_clicks.cpp), the pointer and
    // drags (eqscape_drags.cpp).
    void mapPointer(int32_t x, int32_t y);
    float pointerGain(int32_t y) const;
    bool nodeHit(const eq::EqBand& band, int32_t y) const;
    bool clickPanel(int32_t x, int32_t y);
    bool clickBottomBar();
    bool clickOptionBar(int32_t x, int32_t y);
    bool clickNode(int32_t k, int32_t y);
    void cycleType(int32_t k);
    void dragRange(int32_t x, int32_t y);
    void dragPan(int32_t x);
    void dragBand(int32_t k, int32_t y);
    void sortByGain();
    void dragSlider(int32_t x);
    void startPanelTimer();
    bool panelNeedsPaints() const;
    // The panel (eqscape_panel.cpp).
    void drawSettingsPanel();
    void drawPanelHeader();
    void drawPanelSettings();
    void applyTheme(int32_t preset);

    // The view (eqscape_view.cpp): set-up of one opening, one frame.
    void viewOpened(int width, int height) override;
    void paintView() override { drawFrame(); }
    void viewClosing() override { backdrop_.forget(), overlay_.forget(); }
    void viewSetUp(int32_t width, int32_t height);
    VitrelProgram loadProgram(const char* vertexFile, const char* fragmentFile);
    void loadFonts(int32_t width, int32_t height);
    void buildGridStrip(float w, float h);
    void buildDbStrip(float w);
    void drawFrame();
    // What the backdrop (background, title, grid and decibel lines) is drawn
    // from; a frame with the same puts the kept backdrop back.
    using BackdropKey = std::array<uint32_t, 20>;
    BackdropKey backdropKey() const;
    bool drawsBackdrop() const { return !backdropReused_; }
    // Everything above the analyser (the bands, the curves, the nodes, the
    // labels, the controls, the panel): drawn into the overlay layer when
    // what it is drawn from changed, else the layer is laid over again. A
    // new spectrum alone changes nothing of it (but the difference curve in
    // hold mode 2).
    uint64_t overlayKey() const;
    void drawOverlay();
    // The plot (eqscape_plot.cpp).
    void drawBackground();
    void drawTitle();
    void drawDbLines();
    void drawAnalyser();
    void drawDifference();
    void drawBandCurves(bool withTotals);
    // Gathers into fillDrawn_ the band's fill triangles that can cover a
    // pixel, in their order; answers the number of indices.
    int32_t fillTrianglesWithPixels(const eq::EqBand& band);
    void drawTotals();
    void drawBorder();
    void drawNodes();
    // Labels and controls (eqscape_labels.cpp).
    void drawDbScale();
    void drawFrequencyScale();
    void drawNodeInfo(int32_t k, float x, int32_t y);
    void drawOptionBar();
    void drawZoomButtons();
    void drawRangeButtons();
    void drawCornerButtons();
    void drawVersion();
    void drawReadout();

    // The frame's GL calls that change what shapes are drawn with, or draw:
    // each first draws the boxes and texts the sketch has gathered.
    void setDrawType(int32_t code) { uniformI(uniforms_.drawType, code); }
    void setNode(int32_t node) { uniformI(uniforms_.node, node); }
    // A write of the value a uniform holds already leaves the gathered shapes
    // gathered: they would be drawn with that value all the same.
    void uniformI(GLint location, int32_t value) {
        if (sent_.write(uniforms_.indexOf(location), uint32_t(value))) sketch_.flush();
        glUniform1i(location, value);
    }
    void uniformF(GLint location, float value) {
        if (sent_.write(uniforms_.indexOf(location), std::bit_cast<uint32_t>(value))) sketch_.flush();
        glUniform1f(location, value);
    }
    void translate(float x, float y) { sketch_.flush(), glTranslatef(x, y, 0.0f); }
    void scale(float x, float y) { sketch_.flush(), glScalef(x, y, 1.0f); }
    void blendFunc(GLenum source, GLenum destination) { sketch_.flush(), overlay_.blend(source, destination); }
    void lineWidth(float width) { sketch_.flush(), glLineWidth(width); }
    void list(GLenum mode, const float* vertices, int32_t floatCount) {
        sketch_.flush(), eq::scene::drawList(mode, vertices, floatCount);
    }
    void brokenStrip(const float* vertices, int32_t floatCount, const eq::scene::StripDrawing& how) {
        sketch_.flush(), brokenStrip_.draw(vertices, floatCount, how);
    }
    // Where the plot's curves land in the view: x in plot columns (zoomed
    // and panned), y as `perUnit` pixels down per unit of the curve from the
    // centre line.
    eq::scene::ViewPlacement plotPlacement(float perUnit) const;
    void polygon(GLenum mode, int32_t n, float r, float x, float y) { sketch_.polygon(mode, n, r, x, y); }
    void colourText(FontelFont& font, float x, float y, const char* text, float r, float g, float b, float a) {
        sketch_.flush(), font.drawTextInColour(x, y, text, r, g, b, a);
    }
    // Values the frame may draw with, whatever the host delivered.
    float plotRange() const;       // currentRange
    float labelRange() const;      // dbRange
    float plotZoom() const;
    float plotPan() const;
    // A node's centre in pixels from the vertical centre (X, -Y); false when
    // the band's values place it nowhere.
    bool nodeCentre(const eq::EqBand& band, float& x, int32_t& y) const;

    // Pins.
    mp::MpGuiPin<float> sampleRate_;
    mp::MpGuiPin<int32_t> stereoMode_;
    std::array<BandPins, eq::bandCount> bandPins_;
    mp::MpGuiPin<float> dbRange_, zoom_, pan_;
    std::array<mp::MpGuiPin<float>, 5> unused125_;
    mp::MpGuiPin<float> hue_, saturation_, lightness_;
    mp::MpGuiPin<int32_t> nodeInfo_, showPhase_;
    mp::MpGuiPin<float> selFrequency_, selBandwidth_, selGain_;
    mp::MpGuiPin<int32_t> selTypeCode_, selRouting_, selActive_, selBand_;
    mp::MpGuiPin<int32_t> viewOpen_, viewWidthOut_;
    mp::MpGuiPin<mp::MpBlob> spectrum_;
    mp::MpGuiPin<bool> editLink_;
    mp::MpGuiPin<int32_t> analyser_;
    mp::MpGuiPin<float> titleFade_, unused148_;
    mp::MpGuiPin<int32_t> sampling_, readout_;
    mp::MpGuiPin<bool> noGain_, fixedBandwidth_, trueStereo_;
    mp::MpGuiPin<float> gainLimit_, fillAlpha_;
    mp::MpGuiPin<int32_t> multi_, blend_, analyserHold_;

    // The model.
    eq::Bands bands_;
    eq::TotalCurves totals_;
    eq::SpectrumCurves spectra_;

    // Editor state.
    int32_t bandCount_ = eq::bandCount;
    int32_t selectedBand_ = 0;
    int32_t draggedBand_ = -1;
    DragMode dragMode_ = DragMode::None;
    uint8_t publishLock_ = 0;
    int32_t editLinkCount_ = 0;
    int32_t lastSpectrumChannel_ = -1;  // of the last spectrum blob taken
    uint8_t rangeEchoSkip_ = 0;
    uint8_t rangeDragActive_ = 0;
    float currentRange_ = 0.0f;
    std::array<float, 28> gridLineFrequencies_{};
    // Band indices in drawing order: [0] by gain magnitude, [1] the selected band last.
    std::array<std::array<int32_t, eq::bandCount>, 2> drawOrder_{};

    // Set by the mouse: the pointer's x in view pixels, and the frequency and
    // curve column under it (the readout reads the totals there; -1 before
    // the pointer has been over the view).
    int32_t pointerX_ = 0;
    int32_t pointerY_ = -1000;
    float mouseFrequency_ = 0.0f;
    int32_t mouseColumn_ = -1;
    double axisX_ = 0.0;  // the pointer on the unzoomed frequency axis
    // The pointer and the values at the start of a drag.
    int32_t x0_ = 0, y0_ = 0;
    float bandwidth0_ = 0.0f, range0_ = 0.0f, zoom0_ = 1.0f;
    uint8_t phaseSuspended_ = 0;
    Panel panel_;

    // The view.
    VitrelProgram sceneProgram_, textProgram_;
    eq::scene::Uniforms uniforms_;
    eq::scene::UniformMirror sent_;
    VitrelSnapshot backdrop_;
    BackdropKey backdropKey_{};   // of the backdrop kept
    BackdropKey lastFrameKey_{};  // of the last frame's
    bool backdropReused_ = false;  // in this frame
    VitrelLayer overlay_;
    uint64_t overlayKey_ = 0;            // of what the overlay layer holds; 0: nothing
    eq::scene::UniformMirror afterOverlay_;  // the uniforms as drawing the overlay left them
    eq::scene::Sketch sketch_;
    eq::scene::BrokenStrip brokenStrip_;
    static_assert(eq::scene::BrokenStrip::capacity >= 4 * eq::totalCapacity, "a phase curve's segments fit one draw");
    float marginX_ = 0.0f;
    float marginY_ = 0.0f;
    static constexpr int32_t stripCapacity = 2000;
    std::array<float, stripCapacity> gridStrip_{};
    int32_t gridStripCount_ = 0;
    std::array<float, stripCapacity> dbStrip_{};
    int32_t dbStripCount_ = 0;
    std::array<GLushort, eq::fillIndexCapacity> fillIndices_{};  // see eq::fillIndices
    std::array<GLushort, eq::fillIndexCapacity> fillDrawn_{};    // the ones a frame draws
    float vScale_ = 1.0f;
    float panShift_ = 0.0f;
    FontelFont smallFont_, titleFont_, titleItalicFont_, subtitleFont_, nodeFont_, panelFont_, panelItalicFont_;
};
