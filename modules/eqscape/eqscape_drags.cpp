// Editing with drags: the pointer mapped onto the plot at every move, a
// band node or its bandwidth dragged, the range and zoom and the pan
// dragged, a settings slider dragged, and the button-up that ends a drag.
// The clicks that start them: eqscape_clicks.cpp.
//
// The pointer maths reads the view's range, zoom and pan through the same
// guards as the frame (a zoom or range of 0 or not a number reads as the
// nearest usable value), and a value that would still come out as not a
// number is not written: the pin keeps its value.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "eqscape.h"
#include "flag_hold.h"
#include "gain_axis.h"
#include "modifier_keys.h"
#include "panel_layout.h"
#include "plot_axis.h"
#include "response.h"

namespace {

// Clamps; not a number becomes `fallback`.
float bounded(float value, float low, float high, float fallback) {
    // std::clamp alone would pass a NaN straight through, since every comparison with it fails, so
    // the NaN test comes first: bounded(NaN, 2, 60, 8) gives 8 and bounded(70, 2, 60, 8) gives 60.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

}  // namespace

// ---- Pointer ------------------------------------------------------------------

void eqscape::mapPointer(int32_t x, int32_t y) {
    // The raw pointer is stored before any maths; clickBottomBar and the readout markers read this
    // last-move position.
    pointerX_ = x;
    pointerY_ = y;
    // The width is held at 1 or more, so the divisions below by w and vw never divide by a zero
    // width.
    const double w = std::max(viewWidth(), 1.0f), zoom = plotZoom(), pan = plotPan();
    const double vw = w * zoom;
    // u is the pointer's x on the whole zoomed plot of width vw, whose hidden part (vw - w) lies
    // pan-weighted to the left of the view. With w 800, zoom 2 and pan 0.5, vw is 1600 and u is
    // 400 + x.
    const double u = (vw - w) * pan + x;
    mouseFrequency_ = float(eq::axis::frequencyAt(u, vw));
    // The column maps u back onto the unzoomed curves. With the numbers above, x 100 gives u 500
    // and a column of trunc(800 * 500 / 1600) = 250.
    const double column = std::trunc(w * u / vw);
    // A column that is not finite, or is too large for int32_t, becomes -1, which drawReadout
    // takes as the pointer being off the curves.
    mouseColumn_ = std::isfinite(column) && std::fabs(column) < 1e9 ? int32_t(column) : -1;
    // axisX_ is the pointer in unzoomed plot coordinates, and nodeHit compares it with each band's
    // nodeX. With the numbers above, 100 / 2 + 800 * 800 * 0.5 / 1600 = 250, which agrees with the
    // column.
    axisX_ = x / zoom + w * (vw - w) * pan / vw;
}

float eqscape::pointerGain(int32_t y) const {
    // The half height is held at 0.5 or more, so gainAt always gets a positive scale.
    const float half = std::max(viewHeight() / 2.0f, 0.5f);
    // The limit pin is read as a magnitude of at most 30 dB, and a NaN reads as 30.
    const float limit = bounded(std::fabs(gainLimit_.value()), 0.0f, 30.0f, 30.0f);
    const float gain = eq::gainAxis::gainAt(float(y) - viewHeight() / 2.0f, half, labelRange());
    // A gain beyond the limit is held to it: 17 dB under a limit of 12 gives 12, and -17 dB gives
    // -12.
    return std::clamp(gain, -limit, limit);
}

// ---- Moves -------------------------------------------------------------------------

int32_t eqscape::onMouseMove(WPARAM, int32_t x, int32_t y) {
    // While the panel is open, a held settings slider takes every move. Only the pointer is
    // stored; the plot mapping, band drags and spectrum call are skipped.
    if (panel_.open && panel_.heldSlider >= 0) {
        pointerX_ = x, pointerY_ = y;
        dragSlider(x);
        return 0;
    }
    mapPointer(x, y);
    const int32_t k = draggedBand_;
    // draggedBand_ is -1 unless a node was taken up, and any index outside 0..bandCount-1 leads to
    // a view drag, if one is active.
    if (k < 0 || k >= eq::bandCount) {
        if (dragMode_ == DragMode::RangeZoom) dragRange(x, y);
        else if (dragMode_ == DragMode::Pan) dragPan(x);
    } else if (dragMode_ == DragMode::Node || dragMode_ == DragMode::Bandwidth) {
        dragBand(k, y);
        // The dragged band's gain may now rank differently, so drawOrder_[0] is rebuilt.
        sortByGain();
    }
    // With the analyser option at 1, onSpectrum also runs at every move.
    if (analyser_.value() == 1) onSpectrum();
    repaint();
    return 0;
}

void eqscape::dragSlider(int32_t x) {
    // clickPanel sets heldSlider to s = 0..3 in this order: hue, saturation, lightness, fill
    // alpha.
    mp::MpGuiPin<float>* const sliders[4] = {&hue_, &saturation_, &lightness_, &fillAlpha_};
    mp::MpGuiPin<float>& pin = *sliders[panel_.heldSlider];
    // Lightness is centred on 0 and runs from -0.4 to 0.4; the others run from 0 to 1.
    const bool centred = panel_.heldSlider == 2;
    const float low = centred ? -0.4f : 0.0f, high = centred ? 0.4f : 1.0f;
    // Each step is relative, because sliderX moves on after every step. A move of sliderTravel
    // pixels changes the value by 1.
    const float value = pin.value() + float(x - panel_.sliderX) / eq::panel::sliderTravel;
    // A NaN resets lightness to 0 and the other sliders to their low end, which is also 0.
    pin.setValue(bounded(value, low, high, centred ? 0.0f : low));
    panel_.sliderX = x;
    repaint();
}

void eqscape::dragRange(int32_t x, int32_t y) {
    const float w = std::max(viewWidth(), 1.0f), half = std::max(viewHeight() / 2.0f, 0.5f);
    // y0_ and range0_ move on at each step, so the change is incremental: one half height of
    // travel adds one current labelRange. With half 200, labelRange 24 and range0 24, a 50-pixel
    // move down gives 24 + 6 = 30, held to 2..60.
    const float range = bounded(float(y - y0_) / half * labelRange() + range0_, 2.0f, 60.0f, range0_);
    rangeDragActive_ = 1;
    // With left Alt held, every band's gain scales with the range and the zoom stays untouched.
    if (eq::keys::leftAltHeld()) {
        FlagHold hold(publishLock_);
        const float old = labelRange();
        for (int32_t k = 0; k < eq::bandCount; ++k) {
            eq::EqBand& band = bands_[size_t(k)];
            // Each gain scales by the ratio of new to old range: going from 24 to 30 makes 6 dB
            // into 7.5 dB. The result is held within ±30.
            band.gain = std::clamp(band.gain * double(range / old), -30.0, 30.0);
            // A NaN product, such as a gain of 0 times an infinite ratio when the old range is 0,
            // passes through the clamp unchanged, so it is reset to 0 here.
            if (std::isnan(band.gain)) band.gain = 0.0;
            computeBand(k);
            eq::computeMagnitudeCurve(band);
            // draggedBand_ names each band while it is published and returns to -1 after the loop.
            draggedBand_ = k;
            publishBand(k);
        }
        draggedBand_ = -1;
        recomputeTotals();
        // rangeEchoSkip_ is 1 only around the dbRange_ write; currentRange_ is then set here
        // directly.
        rangeEchoSkip_ = 1;
        dbRange_.setValue(range);
        y0_ = y;
        rangeEchoSkip_ = 0;
        currentRange_ = range0_ = range;
        // Above 12 dB the gain limit is the range less 2, rounded down and capped at 30, so 20.4
        // gives 18. At 12 dB or below it is the range less 1, truncated, so 8.7 gives 7.
        gainLimit_.setValue(range > 12 ? std::min(std::floor(range - 2), 30.0f) : std::trunc(range - 1));
        if (showPhase_.value() == 1) {
            // A shown phase is switched off for the rest of the drag; phaseSuspended_ makes
            // onLButtonUp turn it back on and rebuild the phase curves.
            phaseSuspended_ = 1;
            showPhase_.setValue(0);
        }
        rangeDragActive_ = 0;
        repaint();
        return;
    }
    rangeEchoSkip_ = 1;
    dbRange_.setValue(range);
    currentRange_ = range;
    y0_ = y;
    rangeEchoSkip_ = 0;
    range0_ = range;
    // Without Alt, a range above 12 dB gives a limit of the range less 2, cut down to a multiple
    // of 3: 20.4 gives 3 * trunc(6.13) = 18, and 16 gives 12.
    gainLimit_.setValue(range > 12 ? std::min(3 * std::trunc((range - 2) / 3), 30.0f) : std::trunc(range - 1));
    // Bands of a type without gain sit at half the range, as dragBand and cycleType also place
    // them.
    for (eq::EqBand& band : bands_)
        if (!eq::typeUsesGain(band.type)) band.gain = 0.5 * double(range);
    {
        FlagHold hold(publishLock_);
        // x0_ and zoom0_ stay fixed for the whole drag. A move of half the width adds 9 to the
        // zoom, which is held to 1..10.
        zoom_.setValue(bounded(float(x - x0_) / (w / 2) * 9 + zoom0_, 1.0f, 10.0f, zoom0_));
    }
    // The pan is capped at (w - 2) / w, for example 0.9975 at a width of 800, and the cap is never
    // negative.
    const float panLimit = std::max((w - 2) / w, 0.0f);
    if (pan_.value() > panLimit) pan_.setValue(panLimit);
    rangeDragActive_ = 0;
    repaint();
}

void eqscape::dragPan(int32_t x) {
    const float w = std::max(viewWidth(), 1.0f);
    // The step is relative, because x0_ moves on after it. With w 800 and zoom 2, a 40-pixel move
    // adds 40 * 2 / 1600 = 0.05 to the pan.
    const float pan = float(x - x0_) * plotZoom() / (2 * w) + plotPan();
    pan_.setValue(std::clamp(pan, 0.0f, std::max((w - 2) / w, 0.0f)));
    x0_ = x;
}

void eqscape::dragBand(int32_t k, int32_t y) {
    eq::EqBand& band = bands_[size_t(k)];
    // A NaN pointer frequency leaves the band's frequency as it is; any other value is held to 20
    // Hz..20 kHz.
    if (!std::isnan(mouseFrequency_)) band.frequency = std::clamp(mouseFrequency_, 20.0f, 20000.0f);
    if (dragMode_ == DragMode::Node) {
        // Types without gain stay at half the label range, whatever the pointer's height.
        band.gain = eq::typeUsesGain(band.type) ? pointerGain(y) : 0.5 * double(labelRange());
    } else {
        // The bandwidth is measured from its value at the press, and each pixel moved up adds
        // 0.03: 40 pixels up from 1.0 gives 2.2.
        float bandwidth = float(bandwidth0_ - float(y - y0_) * 0.01f * 3.0f);
        // Shelves keep bandwidthMin under this drag.
        if (eq::isShelf(band.type)) bandwidth = float(band.bandwidthMin);
        // If bandwidthMax is below bandwidthMin, the upper bound is raised to bandwidthMin, so the
        // clamp's range is never inverted.
        band.bandwidth = std::clamp(double(bandwidth), band.bandwidthMin, std::max(band.bandwidthMin, band.bandwidthMax));
    }
    // The order matters: the band's own values, then its curves, then the host value, then the
    // summed curves that depend on them.
    computeBand(k);
    computeBandCurves(k);
    publishBand(k);
    recomputeTotals();
}

// The first drawing order: the flattest band last (drawn on top).
void eqscape::sortByGain() {
    std::array<int32_t, eq::bandCount> byGain{};
    std::iota(byGain.begin(), byGain.end(), 0);
    // The stable sort ranks band indices by rising |gain|, and equal gains keep index order.
    std::stable_sort(byGain.begin(), byGain.end(), [this](int32_t a, int32_t b) {
        return std::fabs(bands_[size_t(a)].gain) < std::fabs(bands_[size_t(b)].gain);
    });
    // The order is written reversed, so drawOrder_[0] starts with the largest |gain| and ends with
    // the flattest band.
    for (int32_t i = 0; i < eq::bandCount; ++i) drawOrder_[0][size_t(eq::bandCount - 1 - i)] = byGain[size_t(i)];
}

// ---- Button up ---------------------------------------------------------------------

int32_t eqscape::onLButtonUp(WPARAM, int32_t, int32_t) {
    // A phase display that an Alt range drag switched off comes back here, with every band's phase
    // curve rebuilt before the totals.
    if (phaseSuspended_) {
        if (showPhase_.value() != 1) showPhase_.setValue(1);
        for (eq::EqBand& band : bands_) eq::computePhaseCurve(band);
        recomputeTotals();
    }
    phaseSuspended_ = 0;
    // Releasing the button ends any slider drag and clears lastPreset.
    if (panel_.open) panel_.heldSlider = -1, panel_.lastPreset = 0;
    // Capture is released whether or not a drag had set it.
    ReleaseCapture();
    draggedBand_ = -1;
    dragMode_ = DragMode::None;
    repaint();
    // publishLock_ is cleared last, after the repaint.
    publishLock_ = 0;
    return 0;
}
