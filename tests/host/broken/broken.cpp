// A test-only version-3 library with deliberate faults, for the validator to
// find: "allocates" allocates in every processBlock, "strays" sends to a pin
// its description does not have, and "ghost" is described but never
// registered with the factory.
#include <cstring>
#include <memory>

#include "mp/dsp_base.h"
#include "mp/factory.h"

namespace {

class allocates final : public mp::MpBase {
public:
    explicit allocates(mp::IMpUnknown* host) : MpBase(host) {
        in_.registerPin(this, 0);
        setProcessRoutine(&allocates::render);
    }

private:
    void render(int32_t, int32_t count) { scratch_.reset(new float[size_t(count) + 1]); }

    mp::MpFloatIn in_;
    std::unique_ptr<float[]> scratch_;
};

class strays final : public mp::MpBase {
public:
    explicit strays(mp::IMpUnknown* host) : MpBase(host) {
        in_.registerPin(this, 0);
        setProcessRoutine(&strays::render);
    }

private:
    void render(int32_t offset, int32_t) {
        const float value = 1.0f;
        host()->sendPinValue(offset, 7, sizeof value, &value);
    }

    mp::MpFloatIn in_;
};

const int32_t registeredAllocates = mp::registerPlugin<allocates>(u"allocates", mp::MP_KIND_DSP);
const int32_t registeredStrays = mp::registerPlugin<strays>(u"strays", mp::MP_KIND_DSP);

}  // namespace
