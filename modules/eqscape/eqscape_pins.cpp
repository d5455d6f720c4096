// The editor's pins and their handlers: the band pins, the global pins, the
// selected-band pins mirrored for a host panel, and the analyser's blob pin.
#include "eqscape.h"
#include "flag_hold.h"
#include "modifier_keys.h"

#include <algorithm>

#include "mp/factory.h"
#include "response.h"

namespace pins = eq::pins;

namespace {

// Timer identifier passed to SetTimer on the view's window; re-arming the same identifier restarts
// one timer instead of adding another, so a burst of out-of-range writes leaves a single pending
// timer.
constexpr UINT_PTR repairTimer = 0;
// Delay before the timer fires after an out-of-range selected-band value arrives.
constexpr UINT repairPeriodMs = 20;

// Both bounds are inclusive, so 20000 Hz passes the frequency rule and 20000.5 fails it.
bool within(float value, float low, float high) { return value >= low && value <= high; }  // NaN is outside

// The selected-band type code of a band; -1 for a type outside the range.
// An order outside 1..3 counts as the nearest, so the code always names a
// type.
int32_t typeCodeOf(const eq::EqBand& band) {
    // Orders outside 1..3 are clamped: the pins' initial order 0 maps like order 1, and order 5
    // like order 3.
    const int32_t order = std::clamp(band.order, 1, 3);
    switch (band.type) {
    // The three orders of a pass filter take consecutive codes, so a second-order low pass gives
    // lowPass1 + 1.
    case eq::LowPass: return pins::lowPass1 + order - 1;
    case eq::HighPass: return pins::highPass1 + order - 1;
    case eq::BandPass: return pins::bandPassCode;
    case eq::Notch: return pins::notchCode;
    case eq::Peak: return pins::peakCode;
    case eq::LowShelf: return pins::lowShelfCode;
    case eq::HighShelf: return pins::highShelfCode;
    // Callers check for -1 and then leave selTypeCode_ at its previous value.
    default: return -1;
    }
}

}  // namespace

eqscape::eqscape(mp::IMpUnknown* host) : VitrelView(host) {
    // The band records start as declared: pi and ln 2 in single precision,
    // oversampling 1, no points, all coefficients 0.
    publishLock_ = 0;
    // -1 means no band is being dragged; onBandPin ignores host updates only for the dragged
    // band's index.
    draggedBand_ = -1;
    dragMode_ = DragMode::None;
    bandCount_ = eq::bandCount;
    // Each draw-order list starts reversed: with ten bands, list[0] is 9 and list[9] is 0.
    // onSelBand later moves the selected band to the end of list 1.
    for (auto& list : drawOrder_)
        for (int32_t k = 0; k < eq::bandCount; ++k) list[size_t(k)] = eq::bandCount - 1 - k;
    // Pins must be registered before the calls below read sampleRate_, stereoMode_, showPhase_,
    // dbRange_ and the band pins.
    registerPins();
    rebuildAnalyserAxis();
    recomputeTotals();
    // Copies dbRange_ into currentRange_ unless rangeEchoSkip_ is set; in both cases the skip flag
    // ends up cleared.
    onDbRange();
    // Every band takes over its pins' current values (all 0 until the host
    // delivers): LOW PASS, order 0, muted, routing 0, 0 Hz.
    for (int32_t k = 0; k < eq::bandCount; ++k)
        for (const pins::BandPin pin :
             {pins::order, pins::routing, pins::active, pins::type, pins::frequency, pins::bandwidth, pins::gain})
            onBandPin(k, pin);
    // Frequencies, in Hz, of the grid lines: 28 values from 20 to 14000.
    gridLineFrequencies_ = {20,   30,   40,   50,   60,   70,   80,   90,   100,  200,   300,  400,  500,   600,
                            700,  800,  900,  1000, 2000, 3000, 4000, 5000, 6000, 7000,  8000, 9000, 10000, 14000};
    // While this count is 0 or below, the type and routing handlers ignore the selected-band pins,
    // and the gain, bandwidth and active handlers write only the band's own pins.
    editLinkCount_ = 0;
}

// Pins --------------------------------------------------------------------

template <int32_t K>
void eqscape::registerBand() {
    BandPins& p = bandPins_[size_t(K)];
    p.frequency.registerPin(this, pins::band(K, pins::frequency), &eqscape::bandHandler<K, pins::frequency>);
    p.bandwidth.registerPin(this, pins::band(K, pins::bandwidth), &eqscape::bandHandler<K, pins::bandwidth>);
    p.gain.registerPin(this, pins::band(K, pins::gain), &eqscape::bandHandler<K, pins::gain>);
    p.type.registerPin(this, pins::band(K, pins::type), &eqscape::bandHandler<K, pins::type>);
    // All five spare pins share the spareFirst handler, so onBandPin cannot tell which one changed
    // and rereads every discrete setting.
    for (int32_t i = 0; i < 5; ++i)
        p.spare[size_t(i)].registerPin(this, pins::band(K, pins::spareFirst) + i,
                                       &eqscape::bandHandler<K, pins::spareFirst>);
    p.routing.registerPin(this, pins::band(K, pins::routing), &eqscape::bandHandler<K, pins::routing>);
    p.order.registerPin(this, pins::band(K, pins::order), &eqscape::bandHandler<K, pins::order>);
    p.active.registerPin(this, pins::band(K, pins::active), &eqscape::bandHandler<K, pins::active>);
}

// The fold expression calls registerBand<0>() through registerBand<bandCount - 1>() in order,
// giving each band its own handler instantiations.
template <size_t... K>
void eqscape::registerBandPins(std::index_sequence<K...>) {
    (registerBand<int32_t(K)>(), ...);
}

void eqscape::registerPins() {
    sampleRate_.registerPin(this, pins::sampleRate, &eqscape::onSampleRate);
    stereoMode_.registerPin(this, pins::stereoMode, &eqscape::onStereoMode);
    registerBandPins(std::make_index_sequence<eq::bandCount>{});
    dbRange_.registerPin(this, pins::dbRange, &eqscape::onDbRange);
    zoom_.registerPin(this, pins::zoom, &eqscape::onZoom);
    pan_.registerPin(this, pins::pan, &eqscape::onRepaintOnly);
    // These pins only trigger a repaint; no value of theirs is read here.
    for (int32_t i = 0; i < 5; ++i) unused125_[size_t(i)].registerPin(this, pins::unusedFirst + i, &eqscape::onRepaintOnly);
    hue_.registerPin(this, pins::hue, &eqscape::onRepaintOnly);
    saturation_.registerPin(this, pins::saturation, &eqscape::onRepaintOnly);
    lightness_.registerPin(this, pins::lightness, &eqscape::onRepaintOnly);
    nodeInfo_.registerPin(this, pins::nodeInfo, &eqscape::onRepaintOnly);
    showPhase_.registerPin(this, pins::showPhase, &eqscape::onShowPhase);
    selFrequency_.registerPin(this, pins::selFrequency, &eqscape::onSelFrequency);
    selBandwidth_.registerPin(this, pins::selBandwidth, &eqscape::onSelBandwidth);
    selGain_.registerPin(this, pins::selGain, &eqscape::onSelGain);
    selTypeCode_.registerPin(this, pins::selTypeCode, &eqscape::onSelTypeCode);
    selRouting_.registerPin(this, pins::selRouting, &eqscape::onSelRouting);
    selActive_.registerPin(this, pins::selActive, &eqscape::onSelActive);
    selBand_.registerPin(this, pins::selBand, &eqscape::onSelBand);
    viewOpen_.registerPin(this, pins::viewOpen, &eqscape::onNothing);
    viewWidthOut_.registerPin(this, pins::viewWidthOut, &eqscape::onNothing);
    spectrum_.registerPin(this, pins::spectrum, &eqscape::onSpectrum);
    editLink_.registerPin(this, pins::editLink, &eqscape::onEditLink);
    analyser_.registerPin(this, pins::analyser, &eqscape::onRepaintOnly);
    titleFade_.registerPin(this, pins::titleFade, &eqscape::onRepaintOnly);
    unused148_.registerPin(this, pins::unused148, &eqscape::onRepaintOnly);
    sampling_.registerPin(this, pins::sampling, &eqscape::onSampling);
    readout_.registerPin(this, pins::readout, &eqscape::onRepaintOnly);
    // Changes to these pins are ignored; noGain_, fixedBandwidth_ and trueStereo_ are written by
    // publishSelection and onSelTypeCode.
    noGain_.registerPin(this, pins::noGain, &eqscape::onNothing);
    fixedBandwidth_.registerPin(this, pins::fixedBandwidth, &eqscape::onNothing);
    trueStereo_.registerPin(this, pins::trueStereo, &eqscape::onNothing);
    gainLimit_.registerPin(this, pins::gainLimit, &eqscape::onNothing);
    fillAlpha_.registerPin(this, pins::fillAlpha, &eqscape::onRepaintOnly);
    multi_.registerPin(this, pins::multi, &eqscape::onRepaintOnly);
    blend_.registerPin(this, pins::blend, &eqscape::onRepaintOnly);
    analyserHold_.registerPin(this, pins::analyserHold, &eqscape::onNothing);
}

// Band pins ---------------------------------------------------------------

void eqscape::onBandPin(int32_t k, pins::BandPin pin) {
    eq::EqBand& band = bands_[size_t(k)];
    const BandPins& p = bandPins_[size_t(k)];
    // The spare path copies type, routing, order and active without the drag or lock checks, and
    // without recomputing coefficients, labels or curves.
    if (pin == pins::spareFirst) {  // any of the five spare pins
        band.type = p.type.value();
        band.routing = p.routing.value();
        band.order = p.order.value();
        band.active = p.active.value();
        repaint();
        return;
    }
    // Host updates are dropped during a range-zoom drag, for the band being dragged, and while
    // publishLock_ is set, so the editor's own pin writes cannot come back and overwrite the band.
    if (dragMode_ == DragMode::RangeZoom || draggedBand_ == k || publishLock_) return;
    switch (pin) {
    case pins::frequency: band.frequency = p.frequency.value(); computeBand(k); break;
    case pins::bandwidth: band.bandwidth = p.bandwidth.value(); computeBand(k); break;
    case pins::gain: band.gain = p.gain.value(); computeBand(k); break;
    // Labels and type limits are applied before computeBand, so the coefficients are built from
    // the band after those adjustments.
    case pins::type:
        band.type = p.type.value();
        eq::setTypeLabels(band);
        eq::applyTypeLimits(band);
        computeBand(k);
        break;
    // Routing, order and active need no new coefficients but still go through refreshBand for
    // curves and totals.
    case pins::routing: band.routing = p.routing.value(); break;
    case pins::order: band.order = p.order.value(); break;
    case pins::active: band.active = p.active.value(); break;
    default: return;
    }
    refreshBand(k);
}

void eqscape::computeBand(int32_t k) {
    eq::EqBand& band = bands_[size_t(k)];
    // The band stores frequency, bandwidth and gain as double; they are narrowed to float for the
    // coefficient calculation.
    eq::computeCoefficients(band, sampleRate_.value(), float(band.frequency), float(band.bandwidth), float(band.gain));
}

void eqscape::computeBandCurves(int32_t k) {
    eq::computeMagnitudeCurve(bands_[size_t(k)]);
    // Phase curves are only kept up to date while showPhase_ is 1; onShowPhase recomputes all of
    // them when the phase is switched on.
    if (showPhase_.value() == 1) eq::computePhaseCurve(bands_[size_t(k)]);
}

void eqscape::refreshBand(int32_t k) {
    computeBandCurves(k);
    if (viewIsOpen()) publishSelection(k);  // a band changed from the host becomes the selected band
    recomputeTotals();
    repaint();
}

void eqscape::publishBand(int32_t k) {
    // Unless the lock is held, the currently selected band, which may differ from k, is published
    // first; the callers that hold the lock skip this step.
    if (!publishLock_) publishSelection(selectedBand_);
    const eq::EqBand& band = bands_[size_t(k)];
    BandPins& p = bandPins_[size_t(k)];
    p.frequency.setValue(float(band.frequency));
    p.gain.setValue(float(band.gain));
    p.bandwidth.setValue(float(band.bandwidth));
    p.type.setValue(band.type);
    p.active.setValue(band.active);
    p.routing.setValue(band.routing);
    p.order.setValue(band.order);
}

void eqscape::publishSelection(int32_t k) {
    // While left Alt is held or a range drag is active, nothing is published and selectedBand_
    // stays unchanged.
    if (eq::keys::leftAltHeld() || rangeDragActive_) return;
    if (k < 0 || k >= eq::bandCount) return;
    const eq::EqBand& band = bands_[size_t(k)];
    trueStereo_.setValue(stereoMode_.value() == eq::TrueStereo);
    // selBand_ is one-based and written before the lock is taken; every later write happens with
    // publishLock_ held for the rest of the function.
    selBand_.setValue(k + 1);
    FlagHold hold(publishLock_);
    selFrequency_.setValue(float(band.frequency));
    selBandwidth_.setValue(float(band.bandwidth));
    selGain_.setValue(float(band.gain));
    selActive_.setValue(band.active);
    selRouting_.setValue(band.routing);
    selectedBand_ = k;
    noGain_.setValue(false);
    fixedBandwidth_.setValue(false);
    const int32_t code = typeCodeOf(band);
    if (code >= 0) selTypeCode_.setValue(code);
    // Only the pins change: a gainless filter shows gain 0 and a shelf shows bandwidth 1.5, while
    // the band keeps its own values.
    if (eq::isFilterType(band.type) && !eq::typeUsesGain(band.type)) {
        noGain_.setValue(true);
        selGain_.setValue(0.0f);
    } else if (eq::isShelf(band.type)) {
        fixedBandwidth_.setValue(true);
        selBandwidth_.setValue(1.5f);
    }
}

void eqscape::recomputeTotals() {
    eq::recomputeTotals(bands_, stereoMode_.value(), showPhase_.value(), viewWidth(), totals_);
}

// Global pins -------------------------------------------------------------

void eqscape::onSampleRate() {
    rebuildAnalyserAxis();
    repaint();
}

void eqscape::onStereoMode() {
    recomputeTotals();
    repaint();
}

void eqscape::onDbRange() {
    // rangeEchoSkip_ is a one-shot flag: when set, the next dbRange change is ignored and the flag
    // is cleared.
    if (!rangeEchoSkip_) {
        currentRange_ = dbRange_.value();
        repaint();
    }
    rangeEchoSkip_ = 0;
}

void eqscape::onZoom() {
    if (!publishLock_) repaint();
}

void eqscape::onShowPhase() {
    if (showPhase_.value() == 1)
        for (eq::EqBand& band : bands_) eq::computePhaseCurve(band);
    recomputeTotals();  // the total phase is summed only while the phase is shown
    repaint();
}

void eqscape::onSampling() {
    // Only the value 1 selects fourfold oversampling; every other value, 0 included, gives 1.
    const double factor = sampling_.value() == 1 ? 4.0 : 1.0;
    for (eq::EqBand& band : bands_) band.oversampling = factor;
    repaint();
}

// Counts true writes up and false writes down, so it can drop below zero; onSelBand resets it to 0
// once it reaches 1 or more.
void eqscape::onEditLink() { editLinkCount_ += editLink_.value() ? 1 : -1; }

// Selected-band pins ------------------------------------------------------

int32_t eqscape::selBandIndex() const {
    const int32_t value = selBand_.value();
    // One-based to index: 3 gives 2, while 0 or bandCount + 1 gives -1.
    return value >= 1 && value <= eq::bandCount ? value - 1 : -1;
}

void eqscape::onSelBand() {
    if (publishLock_) return;
    FlagHold hold(publishLock_);
    const int32_t s = selBandIndex();  // 0 or below, or above 10: selects nothing
    if (s >= 0) {
        selectedBand_ = s;
        auto& order = drawOrder_[1];
        // The selected band moves to the end of draw-order list 1, and the other bands keep their
        // order: starting from 9..0, choosing 5 gives 9,8,7,6,4,3,2,1,0,5.
        std::rotate(std::find(order.begin(), order.end(), s), std::find(order.begin(), order.end(), s) + 1, order.end());
        publishSelection(s);
    }
    // With the link active, the selected band's values are written again directly, which also
    // covers the case where publishSelection returned early because Alt was held. After that the
    // count is reset to 0.
    if (editLinkCount_ >= 1) {
        if (s >= 0) {
            const eq::EqBand& band = bands_[size_t(s)];
            selFrequency_.setValue(float(band.frequency));
            selBandwidth_.setValue(float(band.bandwidth));
            selGain_.setValue(float(band.gain));
            if (const int32_t code = typeCodeOf(band); code >= 0) selTypeCode_.setValue(code);
            selRouting_.setValue(band.routing);
            selActive_.setValue(band.active);
        }
        editLinkCount_ = 0;
    }
}

void eqscape::onSelFrequency() { onSelParameter(SelParameter::Frequency); }
void eqscape::onSelBandwidth() { onSelParameter(SelParameter::Bandwidth); }
void eqscape::onSelGain() { onSelParameter(SelParameter::Gain); }

void eqscape::onSelParameter(SelParameter parameter) {
    struct Rule {
        const mp::MpGuiPin<float>& pin;
        float low, high;
        pins::BandPin bandPin;
    };
    // Each parameter names its selected-band pin, its accepted range (20..20000 Hz, bandwidth
    // 0.1..5, gain -30..30) and the band pin it feeds.
    const Rule rule = parameter == SelParameter::Frequency   ? Rule{selFrequency_, 20.0f, 20000.0f, pins::frequency}
                      : parameter == SelParameter::Bandwidth ? Rule{selBandwidth_, 0.1f, 5.0f, pins::bandwidth}
                                                             : Rule{selGain_, -30.0f, 30.0f, pins::gain};
    const float value = rule.pin.value();
    if (!within(value, rule.low, rule.high)) {
        startRepairTimer();  // the timer writes the nearer limit back
        return;
    }
    const int32_t s = selBandIndex();
    if (s < 0) return;
    eq::EqBand& band = bands_[size_t(s)];
    // Shelves keep the fixed bandwidth that publishSelection shows, so bandwidth writes to them
    // are ignored.
    if (parameter == SelParameter::Bandwidth && eq::isShelf(band.type)) return;
    const bool linked = editLinkCount_ > 0;
    // When linked, writes are ignored during a drag or under the lock; when unlinked, only
    // frequency gets through while the lock is held.
    if (linked && (draggedBand_ != -1 || publishLock_)) return;
    if (!linked && parameter != SelParameter::Frequency && publishLock_) return;

    switch (parameter) {
    case SelParameter::Frequency: band.frequency = value; break;
    case SelParameter::Bandwidth: band.bandwidth = value; break;
    case SelParameter::Gain: band.gain = value; break;
    }
    // Unlike onBandPin, coefficients and curves are computed here before the type labels and
    // limits are applied.
    computeBand(s);
    computeBandCurves(s);
    eq::setTypeLabels(band);
    eq::applyTypeLimits(band);
    if (linked) {
        FlagHold hold(publishLock_);
        // Because the lock is held, publishBand skips publishSelection and writes all seven band
        // pins.
        publishBand(s);
    }
    recomputeTotals();
    repaint();
    // When unlinked, only the one matching band pin is written, with the value as it arrived.
    if (!linked) {
        BandPins& p = bandPins_[size_t(s)];
        mp::MpGuiPin<float>& target = rule.bandPin == pins::frequency   ? p.frequency
                                      : rule.bandPin == pins::bandwidth ? p.bandwidth
                                                                        : p.gain;
        target.setValue(value);
    }
}

void eqscape::onSelTypeCode() {
    const int32_t s = selBandIndex();
    const int32_t code = selTypeCode_.value();
    // Acts only when the link is active, no band is being dragged, the lock is clear and a band is
    // selected.
    if (editLinkCount_ <= 0 || draggedBand_ != -1 || publishLock_ || s < 0) return;
    if (code < pins::lowPass1 || code > pins::highShelfCode) return;  // names no type
    {
        FlagHold hold(publishLock_);
        eq::EqBand& band = bands_[size_t(s)];
        // The order defaults to 1 and is only replaced for pass filters: code lowPass1 + 2 gives
        // LowPass with order 3. The branches rely on the code order of pass filters, then band
        // pass and notch, then peak, then shelves.
        band.order = 1;
        if (code <= pins::notchCode) {
            if (code <= pins::lowPass3) band.type = eq::LowPass, band.order = code - pins::lowPass1 + 1;
            else if (code <= pins::highPass3) band.type = eq::HighPass, band.order = code - pins::highPass1 + 1;
            else band.type = code == pins::bandPassCode ? eq::BandPass : eq::Notch;
            noGain_.setValue(true);
            fixedBandwidth_.setValue(false);
            selGain_.setValue(0.0f);
        } else if (code == pins::peakCode) {
            band.type = eq::Peak;
            noGain_.setValue(false);
            fixedBandwidth_.setValue(false);
        } else {
            band.type = code == pins::lowShelfCode ? eq::LowShelf : eq::HighShelf;
            // Shelves are forced to bandwidth 1.5, which matches what the pin shows.
            band.bandwidth = 1.5;
            fixedBandwidth_.setValue(true);
            selBandwidth_.setValue(1.5f);
            noGain_.setValue(false);
        }
        // Types that do not use gain are given half the dB range as their gain: a range of 24
        // gives 12.
        if (!eq::typeUsesGain(band.type)) band.gain = 0.5 * double(dbRange_.value());
        computeBand(s);
        computeBandCurves(s);
        eq::setTypeLabels(band);
        eq::applyTypeLimits(band);
        publishBand(s);  // under the lock: the selection is not published again
    }
    recomputeTotals();
    repaint();
}

void eqscape::onSelRouting() {
    const int32_t s = selBandIndex();
    if (editLinkCount_ <= 0 || s < 0) return;
    // Routing changes need no coefficient or curve recomputation; publishBand runs without the
    // lock, so the selection is published first.
    bands_[size_t(s)].routing = selRouting_.value();
    publishBand(s);
    recomputeTotals();
    repaint();
}

void eqscape::onSelActive() {
    const int32_t s = selBandIndex();
    if (s < 0) return;
    // The active flag is stored even when unlinked; curves and band pins are only updated when the
    // link is active.
    bands_[size_t(s)].active = selActive_.value();
    if (editLinkCount_ > 0) {
        computeBandCurves(s);
        publishBand(s);
    }
    recomputeTotals();
    repaint();
}

// Analyser ----------------------------------------------------------------

void eqscape::rebuildAnalyserAxis() { eq::rebuildAnalyserAxis(spectra_, sampleRate_.value()); }

void eqscape::onSpectrum() {
    // While the analyser is off, incoming blobs are dropped without being parsed.
    if (analyser_.value() <= 0) return;
    const auto* bytes = static_cast<const uint8_t*>(spectrum_.valueBytes());
    // A blob that fails to apply causes no repaint and leaves lastSpectrumChannel_ unchanged.
    if (!eq::applySpectrumBlob(spectra_, bytes, spectrum_.valueSize(), analyserHold_.value())) return;
    // The source analyses its input, then 25 ms later its output, of the
    // same stretch of audio: the pair is one new spectrum, painted once,
    // when its second half has arrived. A source that sends its first
    // channel alone, twice running, is painted at each.
    const int32_t channel = spectrum_blob::readWord(bytes + spectrum_blob::channelOffset);
    // For the sequence 0 then 1, the repaint comes at 1; for 0 then 0, it comes at the second 0.
    if (channel != 0 || lastSpectrumChannel_ == 0) repaint();
    lastSpectrumChannel_ = channel;
}

// Window ------------------------------------------------------------------

void eqscape::startRepairTimer() {
    // With no window yet, no timer is started, and the out-of-range value stays on the pin.
    if (windowHandle() != nullptr) SetTimer(windowHandle(), repairTimer, repairPeriodMs, nullptr);
}

namespace {
// The call runs during static initialisation; its result is stored only so that the call is made.
const int32_t registered = mp::registerPlugin<eqscape>(u"MY_eqscape", mp::MP_KIND_GUI);
}  // namespace
