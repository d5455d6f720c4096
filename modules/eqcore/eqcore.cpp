// eqcore: the ten-band parametric stereo equaliser the EQ editor edits, as a
// plug-in of its own. Its value inputs carry the editor's pin names, so the
// editor's pins connect to them one for one and it plays what the editor
// draws (the shared band design). The audio path is equaliser.h; this file
// takes the pins' values to it.
//
// Pins: eqcore_pins.h. Latency: none at SAMPLING 1x, 74 samples at 4x
// (oversampler.h), sent on the latency pin at the start and when a change of
// sampling takes effect (after its fade).
//
// The host may call activate again (after a change of rate, or to restart):
// everything heard is started afresh then, as in a new instance (the
// equaliser's filters, glides, fades, oversampler and bypass history, and
// the latency told), and the pins' values so far are taken over.
#include <array>

#include "eqcore_pins.h"
#include "equaliser.h"
#include "mp/dsp_base.h"
#include "mp/factory.h"

namespace {

struct BandInputs {
    mp::MpFloatIn frequency, bandwidth, gain;
    mp::MpIntIn type, routing, order, active;

    bool fresh() const {
        return frequency.isFresh() || bandwidth.isFresh() || gain.isFresh() || type.isFresh() || routing.isFresh() ||
               order.isFresh() || active.isFresh();
    }
    eqcore::BandPins values() const {
        return {frequency.value(), bandwidth.value(), gain.value(), type.value(), routing.value(), order.value(),
                active.value()};
    }
};

class eqcore_plugin final : public mp::MpBase {
public:
    explicit eqcore_plugin(mp::IMpUnknown* host) : MpBase(host) {
        namespace pins = eqcore::pins;
        leftIn_.registerPin(this, pins::leftIn);
        rightIn_.registerPin(this, pins::rightIn);
        leftOut_.registerPin(this, pins::leftOut);
        rightOut_.registerPin(this, pins::rightOut);
        stereoMode_.registerPin(this, pins::stereoMode);
        sampling_.registerPin(this, pins::sampling);
        latency_.registerPin(this, pins::latency);
        outputGain_.registerPin(this, pins::outputGain);
        bypass_.registerPin(this, pins::bypass);
        for (int32_t k = 0; k < pins::bandCount; ++k) {
            BandInputs& band = bands_[size_t(k)];
            band.frequency.registerPin(this, pins::band(k, pins::frequency));
            band.bandwidth.registerPin(this, pins::band(k, pins::bandwidth));
            band.gain.registerPin(this, pins::band(k, pins::gain));
            band.type.registerPin(this, pins::band(k, pins::type));
            band.routing.registerPin(this, pins::band(k, pins::routing));
            band.order.registerPin(this, pins::band(k, pins::order));
            band.active.registerPin(this, pins::band(k, pins::active));
        }
    }

    int32_t MP_STDCALL activate() override {
        float rate = 0.0f;
        host()->querySampleRate(&rate);
        equaliser_.activate(rate);
        // The pins' values so far (a module activated again keeps them).
        equaliser_.setStereoMode(stereoMode_.value());
        equaliser_.setSampling(sampling_.value());
        for (int32_t k = 0; k < eqcore::bandCount; ++k) equaliser_.setBand(k, bands_[size_t(k)].values());
        equaliser_.setOutputGain(outputGain_.value());
        equaliser_.setBypass(bypass_.value() != 0);
        // The latency is told again at the next start event, as to a new instance.
        started_ = false;
        latency_.setValue(0.0f);
        setProcessRoutine(&eqcore_plugin::render);
        preventSleep();
        return mp::MP_OK;
    }

    void onStartEvent() override { sendLatency(); }

    void onPinsChanged() override {
        if (stereoMode_.isFresh()) equaliser_.setStereoMode(stereoMode_.value());
        if (sampling_.isFresh()) equaliser_.setSampling(sampling_.value());
        for (int32_t k = 0; k < eqcore::bandCount; ++k)
            if (bands_[size_t(k)].fresh()) equaliser_.setBand(k, bands_[size_t(k)].values());
        if (outputGain_.isFresh()) equaliser_.setOutputGain(outputGain_.value());
        if (bypass_.isFresh()) equaliser_.setBypass(bypass_.value() != 0);
    }

private:
    void sendLatency(int32_t time = mp::MP_CURRENT_EVENT_TIME) {
        started_ = true;
        latency_.setValue(float(equaliser_.latency()));
        latency_.transmitValue(time);
    }

    void render(int32_t offset, int32_t count) {
        const float* inLeft = leftIn_.buffer();
        const float* inRight = rightIn_.buffer();
        float* outLeft = leftOut_.buffer();
        float* outRight = rightOut_.buffer();
        if (!inLeft || !inRight || !outLeft || !outRight || offset < 0 || count <= 0) return;
        equaliser_.process(inLeft + offset, inRight + offset, outLeft + offset, outRight + offset, count);
        // A change of sampling takes effect after its fade: the new delay is told then.
        if (started_ && float(equaliser_.latency()) != latency_.value()) sendLatency(offset);
    }

    mp::AudioInPin leftIn_, rightIn_;
    mp::AudioOutPin leftOut_, rightOut_;
    mp::MpIntIn stereoMode_, sampling_;
    mp::MpFloatOut latency_;
    mp::MpFloatIn outputGain_;
    mp::MpBoolIn bypass_;
    bool started_ = false;  // the latency was sent (the start event came)
    std::array<BandInputs, eqcore::bandCount> bands_;
    eqcore::Equaliser equaliser_;
};

const int32_t registered = mp::registerPlugin<eqcore_plugin>(u"eqcore", mp::MP_KIND_DSP);

}  // namespace
