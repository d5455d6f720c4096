// The bridge's state: each kept GUI pin value as one property
// (lv2bridge::stateKey), typed as its pin is (atom:Float, atom:Int, atom:Bool).
#include <cstring>

#include "bridge_instance.h"

namespace lv2bridge {

namespace {

LV2_URID typeOf(const Urids& urids, host::PinType type) {
    switch (type) {
        case host::PinType::Float: return urids.atomFloat;
        case host::PinType::Bool: return urids.atomBool;
        default: return urids.atomInt;
    }
}

}  // namespace

LV2_State_Status BridgeInstance::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    for (size_t slot = 0; slot < kept_.size(); ++slot) {
        uint8_t bytes[8];
        const size_t size = kept_.get(slot, bytes);
        if (size == 0) continue;
        const host::PinType type = kept_.info(slot).pin.type;
        int32_t body = 0;  // an atom:Bool's body is an int32_t; a float's and an int's are their four bytes
        if (type == host::PinType::Bool)
            body = bytes[0] != 0 ? 1 : 0;
        else
            std::memcpy(&body, bytes, sizeof body);
        const LV2_State_Status status = store(handle, stateKeys_[slot], &body, sizeof body, typeOf(urids_, type),
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (status != LV2_STATE_SUCCESS) return status;
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status BridgeInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    for (size_t slot = 0; slot < kept_.size(); ++slot) {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* value = retrieve(handle, stateKeys_[slot], &size, &type, &flags);
        const host::PinType pinType = kept_.info(slot).pin.type;
        // A value of another type or size (an older or a foreign session) is left out.
        if (value == nullptr || size != sizeof(int32_t) || type != typeOf(urids_, pinType)) continue;
        int32_t body = 0;
        std::memcpy(&body, value, sizeof body);
        uint8_t bytes[4];
        size_t length = 4;
        if (pinType == host::PinType::Bool) {
            bytes[0] = body != 0 ? 1 : 0;
            length = 1;
        } else {
            std::memcpy(bytes, &body, 4);
        }
        const std::span<const uint8_t> restored(bytes, length);
        if (pinType == host::PinType::Float) {
            float f = 0.0f;
            std::memcpy(&f, bytes, 4);
            if (!std::isfinite(f)) continue;
        }
        kept_.set(slot, restored);
        graph_->forwardGuiValue(kept_.info(slot).block, kept_.info(slot).pin.index, restored);
    }
    sendFrom_.store(0, std::memory_order_release);  // the UI learns them at the next run
    return LV2_STATE_SUCCESS;
}

}  // namespace lv2bridge
