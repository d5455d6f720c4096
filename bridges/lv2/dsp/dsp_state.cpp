// The bridge's state: each kept GUI pin value as one property
// (lv2bridge::stateKey), typed as its pin is (atom:Float, atom:Int, atom:Bool,
// each a 32-bit body).
#include <bit>
#include <cstring>

#include "dsp_plugin.h"
#include "lv2bridge/pin_values.h"

namespace lv2bridge {

namespace {

LV2_URID typeOf(const Urids& urids, host::PinType type) {
    switch (type) {
        case host::PinType::Float: return urids.atomFloat;
        case host::PinType::Bool: return urids.atomBool;
        default: return urids.atomInt;
    }
}

// A value as its property's body: a float's bits, else the whole number (a bool's 0 or 1).
int32_t bodyOf(const host::PinDescription& pin, double value) {
    return pin.type == host::PinType::Float ? std::bit_cast<int32_t>(float(value)) : int32_t(value);
}

double valueOf(const host::PinDescription& pin, int32_t body) {
    return pin.type == host::PinType::Float ? double(std::bit_cast<float>(body)) : double(body);
}

}  // namespace

LV2_State_Status DspPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    for (size_t slot = 0; slot < kept_.size(); ++slot) {
        uint8_t bytes[8];
        const size_t size = kept_.get(slot, bytes);
        const host::PinDescription& pin = kept_.info(slot).pin;
        const auto value = numberOf(pin, std::span<const uint8_t>(bytes, size));
        if (!value) continue;  // nothing kept yet
        const int32_t body = bodyOf(pin, *value);
        const LV2_State_Status status = store(handle, stateKeys_[slot], &body, sizeof body, typeOf(urids_, pin.type),
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (status != LV2_STATE_SUCCESS) return status;
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status DspPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    for (size_t slot = 0; slot < kept_.size(); ++slot) {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* stored = retrieve(handle, stateKeys_[slot], &size, &type, &flags);
        const host::PinDescription& pin = kept_.info(slot).pin;
        // A value of another type or size (an older or a foreign session) is left out.
        if (stored == nullptr || size != sizeof(int32_t) || type != typeOf(urids_, pin.type)) continue;
        int32_t body = 0;
        std::memcpy(&body, stored, sizeof body);
        const double value = valueOf(pin, body);
        if (!std::isfinite(value)) continue;
        uint8_t bytes[pinValueBytes];
        const std::span<const uint8_t> restored(bytes, pinBytes(pin, value, bytes));
        kept_.set(slot, restored);
        graph_->forwardGuiValue(kept_.info(slot).block, pin.index, restored);
    }
    sendFrom_.store(0, std::memory_order_release);  // the UI learns them at the next run
    return LV2_STATE_SUCCESS;
}

}  // namespace lv2bridge
