// Editing with clicks: the option labels, the preset rows and the corner
// buttons, the settings panel's buttons, and the band nodes with their
// modifier-key gestures (select and take up for a drag, mute, route, change
// type); and the window timer that animates the panel and repairs
// out-of-range selected-band values. Drags and the button-up that ends them:
// eqscape_drags.cpp.
#include <algorithm>
#include <cmath>

#include "eqscape.h"
#include "controls_layout.h"
#include "gain_axis.h"
#include "modifier_keys.h"
#include "panel_layout.h"
#include "response.h"

namespace pins = eq::pins;
namespace layout = eq::controls;
using eq::keys::controlHeld;
using eq::keys::leftAltHeld;
using eq::keys::shiftHeld;

namespace {

constexpr UINT_PTR panelTimer = 0;
constexpr UINT panelPeriodMs = 40;

bool within(float value, float low, float high) { return value >= low && value <= high; }  // NaN is outside
bool inTopRow(int32_t y) { return y >= layout::topHitFirst && y <= layout::topHitLast; }
// A corner button, strictly inside its box.
bool onCornerButton(int32_t x, float w, const layout::FromRight& button) {
    return float(x) > w - button.left && float(x) < w - button.right;
}

// The zoom presets' pans at zoom 4.5, button k = 0..7.
constexpr float presetPans[8] = {0.031f, 0.16f, 0.289f, 0.4175f, 0.5875f, 0.7158f, 0.8445f, 0.973f};
// The range presets (gain limit, range), button k = 0..9 from the right.
constexpr float presetRanges[10][2] = {{30, 33}, {24, 27}, {21, 24}, {18, 21}, {12, 15},
                                       {9, 10.5f}, {6, 7.5f}, {3, 4.5f}, {2, 3.5f}, {1, 1.7f}};

}  // namespace

bool eqscape::nodeHit(const eq::EqBand& band, int32_t y) const {
    const double half = viewHeight() / 2.0;
    const double above = eq::typeUsesGain(band.type) ? eq::gainAxis::pixelsAbove(band.gain, half, labelRange())
                                                     : eq::gainAxis::noGainPixelsAbove(viewHeight());
    const double ny = half - above;
    const double reach = layout::nodeHitReach;
    return axisX_ > band.nodeX - reach && axisX_ < band.nodeX + reach && y > ny - reach && y < ny + reach;
}

// ---- Button down ----------------------------------------------------------------

int32_t eqscape::onLButtonDown(WPARAM, int32_t x, int32_t y) {
    if (panel_.open) {
        if (clickPanel(x, y)) repaint();
        return 0;
    }
    if (clickBottomBar()) {
        repaint();
        return 0;
    }
    const float w = viewWidth(), h = viewHeight(), m = w / 2;
    if (onCornerButton(x, w, layout::holdButton) && inTopRow(y)) {
        const int32_t hold = pins::nextOption(analyserHold_.value(), 0, 2);
        analyserHold_.setValue(hold);
        if (hold == 2) eq::resetSpectra(spectra_);
    }
    draggedBand_ = -1;
    dragMode_ = DragMode::None;
    if (!clickOptionBar(x, y)) {
        if (onCornerButton(x, w, layout::settingsButton) && inTopRow(y)) {
            panel_ = Panel{};
            panel_.open = 1;
            panel_.speed = panel_.acceleration = 0.05f;
            startPanelTimer();
        } else if (x > m - layout::readoutSideOuter && x < m + layout::readoutSideOuter &&
                   y > h - layout::bottomRowTop && y < h - layout::bottomRowBottom) {
            readout_.setValue(readout_.value() == 1 ? 0 : 1);
        } else {
            for (int32_t k = 0; k < eq::bandCount; ++k)
                if (nodeHit(bands_[size_t(k)], y) && clickNode(k, y)) return 0;  // a gesture did its work
            if (draggedBand_ < 0) {
                if (controlHeld()) {
                    x0_ = x, dragMode_ = DragMode::Pan;
                } else if (shiftHeld()) {
                    x0_ = x, y0_ = y, range0_ = labelRange(), zoom0_ = plotZoom();
                    dragMode_ = DragMode::RangeZoom;
                }
                if (dragMode_ != DragMode::None && windowHandle() != nullptr) SetCapture(windowHandle());
            }
        }
    }
    repaint();
    return 0;
}

bool eqscape::clickPanel(int32_t x, int32_t y) {
    using namespace eq::panel;
    // The pointer in the panel's coordinates: from the centre line across,
    // from the settings' origin down.
    const float px = float(x) - viewWidth() / 2, py = float(y) - settingsTop;
    if (closeBox.hit(px, float(y) - headerTop)) {
        panel_.openness = 1.0f;
        panel_.speed = panel_.acceleration = -0.05f;
        panel_.direction = -1;
        startPanelTimer();
        return true;
    }
    for (int32_t n = 1; n <= 9; ++n)
        if (themeBox(n).hit(px, py)) {
            applyTheme(n);
            return true;
        }
    if (multiBox.hit(px, py)) {
        multi_.setValue(multi_.value() == 0 ? 1 : 0);
        panel_.lastPreset = 10;
        return true;
    }
    if (blendBox.hit(px, py)) {
        blend_.setValue(pins::nextOption(blend_.value(), 0, 3));
        panel_.lastPreset = 11;
        return true;
    }
    for (int32_t s = 0; s < 4; ++s)
        if (sliderBox(s).hit(px, py)) {
            panel_.heldSlider = s;
            panel_.sliderX = x;
            return true;
        }
    return false;
}

// The zoom and range preset rows, tested at the pointer of the last move.
bool eqscape::clickBottomBar() {
    const float w = viewWidth(), h = viewHeight();
    const int32_t x = pointerX_, y = pointerY_;
    using namespace layout;
    if (!(y > h - bottomRowTop && y < h - bottomRowBottom)) return false;
    // Zoom preset k from the left edge: eight zooms to 4.5 with a pan each,
    // 10 kHz, and the whole plot.
    for (int32_t k = 0; k < presetCount; ++k) {
        const float left = presetLeft + presetPitch * float(k);
        if (!(float(x) > left && float(x) < left + presetWidth)) continue;
        if (k < 8) {
            zoom_.setValue(4.5f);
            pan_.setValue(presetPans[k]);
        } else if (k == 8) {
            zoom_.setValue(5.1f);
            pan_.setValue(0.99778f);
        } else {
            pan_.setValue(0.5f);
            zoom_.setValue(1.0f);
        }
        return true;
    }
    // Range preset k mirrored from the right edge.
    for (int32_t k = 0; k < presetCount; ++k)
        if (x > w - (presetLeft + presetWidth) - presetPitch * float(k) && x < w - presetLeft - presetPitch * float(k)) {
            gainLimit_.setValue(presetRanges[k][0]);
            dbRange_.setValue(presetRanges[k][1]);
            currentRange_ = presetRanges[k][1];  // as an echo of the write would set it
            const double limit = presetRanges[k][0];
            for (int32_t b = 0; b < eq::bandCount; ++b) {
                eq::EqBand& band = bands_[size_t(b)];
                if (!(std::fabs(band.gain) > limit)) continue;
                band.gain = band.gain > 0 ? limit : -limit;
                computeBand(b);
                computeBandCurves(b);
            }
            recomputeTotals();
            return true;
        }
    return false;
}

bool eqscape::clickOptionBar(int32_t x, int32_t y) {
    if (!inTopRow(y)) return false;
    const float m = viewWidth() / 2;
    // Strictly inside an option's box.
    const auto on = [&](layout::Option option) {
        const float c = m + layout::optionCentre(option);
        return x > c - layout::optionHalfWidth && x < c + layout::optionHalfWidth;
    };
    using enum layout::Option;
    if (on(StereoMode)) {
        const int32_t mode = pins::nextOption(stereoMode_.value(), eq::TrueStereo, eq::MidSide);
        stereoMode_.setValue(mode);
        const bool isTrue = mode == eq::TrueStereo;
        if (!isTrue) trueStereo_.setValue(false);
        for (int32_t k = 0; k < eq::bandCount; ++k)
            bandPins_[size_t(k)].routing.setValue(isTrue ? int32_t(eq::BothChannels) : bands_[size_t(k)].routing);
        if (isTrue) trueStereo_.setValue(true);
        recomputeTotals();
    } else if (on(NodeInfo)) {
        nodeInfo_.setValue(nodeInfo_.value() == 0 ? 1 : 0);
    } else if (on(ShowPhase)) {
        const int32_t on = showPhase_.value() == 0 ? 1 : 0;
        showPhase_.setValue(on);
        if (on)
            for (eq::EqBand& band : bands_) eq::computePhaseCurve(band);
        recomputeTotals();
    } else if (on(Analyser)) {
        analyser_.setValue(pins::nextOption(analyser_.value(), 0, 3));
        eq::resetSpectra(spectra_);
    } else if (on(Sampling)) {
        sampling_.setValue(0);
        for (int32_t k = 0; k < eq::bandCount; ++k) {
            eq::EqBand& band = bands_[size_t(k)];
            band.oversampling = 1.0;
            eq::buildFrequencyGrid(band, int32_t(viewWidth()));
            computeBand(k);
            eq::computeMagnitudeCurve(band);
            eq::computePhaseCurve(band);
        }
        recomputeTotals();
    } else {
        return false;
    }
    return true;
}

// A node under the click: selected, put on top, and either changed by a
// gesture (true: the click is done) or taken up for a drag.
bool eqscape::clickNode(int32_t k, int32_t y) {
    auto& order = drawOrder_[1];
    const auto at = std::find(order.begin(), order.end(), k);
    if (at != order.end()) std::rotate(at, at + 1, order.end());
    selectedBand_ = k;
    selBand_.setValue(k + 1);
    publishSelection(k);
    draggedBand_ = k;
    dragMode_ = DragMode::Node;
    eq::EqBand& band = bands_[size_t(k)];
    const bool control = controlHeld(), shift = shiftHeld();
    const auto finish = [&] {
        draggedBand_ = -1;
        dragMode_ = DragMode::None;
        recomputeTotals();
        publishSelection(selectedBand_);
        repaint();
        return true;
    };
    if (control && !shift) {
        band.active = band.active == 1 ? 0 : 1;
        if (band.active == 1) eq::computePhaseCurve(band);
        publishBand(k);
        return finish();
    }
    if (leftAltHeld() && stereoMode_.value() != eq::TrueStereo) {
        band.routing = pins::nextOption(band.routing, 1, 3);
        publishBand(k);
        return finish();
    }
    if (control && shift) {
        cycleType(k);
        dragMode_ = DragMode::None;
        return true;
    }
    if (shift) {
        y0_ = y;
        bandwidth0_ = float(band.bandwidth);
        publishSelection(selectedBand_);
        dragMode_ = DragMode::Bandwidth;
    }
    if (windowHandle() != nullptr) SetCapture(windowHandle());
    return false;
}

// The next type of the cycle LOW PASS 1..3, HIGH PASS 1..3, BAND PASS, NOTCH,
// PEAK, LOW SHELF, HIGH SHELF, and round again.
void eqscape::cycleType(int32_t k) {
    eq::EqBand& band = bands_[size_t(k)];
    const bool leavingLater = band.type >= eq::BandPass;
    int32_t code = pins::lowPass1;
    const int32_t order = std::clamp(band.order, 1, 3);
    switch (band.type) {
    case eq::LowPass: code = pins::lowPass1 + order; break;
    case eq::HighPass: code = pins::highPass1 + order; break;
    case eq::BandPass: code = pins::notchCode; break;
    case eq::Notch: code = pins::peakCode; break;
    case eq::Peak: code = pins::lowShelfCode; break;
    case eq::LowShelf: code = pins::highShelfCode; break;
    default: code = pins::lowPass1; break;
    }
    band.order = 1;
    if (code <= pins::lowPass3) band.type = eq::LowPass, band.order = code - pins::lowPass1 + 1;
    else if (code <= pins::highPass3) band.type = eq::HighPass, band.order = code - pins::highPass1 + 1;
    else band.type = eq::BandPass + (code - pins::bandPassCode);
    if (leavingLater) eq::applyTypeLimits(band);
    if (!eq::typeUsesGain(band.type)) band.gain = 0.5 * double(labelRange());
    eq::setTypeLabels(band);
    computeBand(k);
    computeBandCurves(k);
    publishBand(k);
    publishSelection(selectedBand_);
    draggedBand_ = -1;
    recomputeTotals();
    repaint();
}

// ---- Timer -----------------------------------------------------------------------

void eqscape::startPanelTimer() {
    if (windowHandle() != nullptr) SetTimer(windowHandle(), panelTimer, panelPeriodMs, nullptr);
}

bool eqscape::panelNeedsPaints() const {
    // Moving, or fully open with its contents not yet shown: they appear from
    // the fourth paint once fully open, and without paints it would stay empty
    // until the pointer moved.
    return panel_.speed != 0.0f || (panel_.open && panel_.openness >= 1.0f && panel_.direction > 0 && panel_.page <= 2);
}

int32_t eqscape::onTimer() {
    // One out-of-range selected-band value is repaired per tick.
    const auto repair = [](mp::MpGuiPin<float>& pin, float low, float high) {
        if (within(pin.value(), low, high)) return false;
        pin.setValue(pin.value() < low ? low : high);
        return true;
    };
    if (repair(selBandwidth_, 0.1f, 5.0f) || repair(selGain_, -30.0f, 30.0f) ||
        repair(selFrequency_, 20.0f, 20000.0f)) {
        // A panel still opening or closing keeps the timer (stopped, it would
        // stay half open and take every click).
        if (panelNeedsPaints()) startPanelTimer();
        else KillTimer(windowHandle(), panelTimer);
        return 0;
    }
    panel_.openness += panel_.speed;
    panel_.speed += panel_.acceleration;
    if (panel_.openness < 0.0f) {
        panel_.openness = panel_.speed = 0.0f;
        panel_.open = 0;
        KillTimer(windowHandle(), panelTimer);
    } else if (panel_.openness >= 1.0f) {
        panel_.openness = 1.0f;
        panel_.speed = 0.0f;
        panel_.open = 1;
        if (!panelNeedsPaints()) KillTimer(windowHandle(), panelTimer);
    } else if (panel_.speed == 0.0f) {
        KillTimer(windowHandle(), panelTimer);  // nothing to animate
    }
    repaint();
    return 0;
}
