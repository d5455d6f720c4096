// A test-only version-2 library with deliberate faults, for the validator to
// find: its processing object answers opcode 9, which it should ignore, with
// 1; its GUI object writes each changed pin's twin without a guard against
// the host's notice of that write, so the two pins notify each other without
// end.
#include <new>

#include "se/module_entry.h"

namespace {

class Module final : public SEModule_base {
public:
    using SEModule_base::SEModule_base;

    intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) override {
        return opcode == 9 ? 1 : SEModule_base::dispatch(opcode, index, value, ptr, opt);
    }
};

class Gui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void initialise(bool restored) override {
        if (!restored) {
            addPin(DT_FLOAT_VALUE, DR_IN, "A");
            addPin(DT_FLOAT_VALUE, DR_IN, "B");
        }
        GuiModule::initialise(restored);
    }

    void onPinChanged(SEGUIPin pin) override {
        const int32_t twin = pin.getIndex() == 0 ? 1 : 0;
        getPin(twin).setValueFloat(pin.getValueFloat() + 1.0f);
    }
};

}  // namespace

bool se::moduleProperties(int32_t index, SEModuleProperties* properties) {
    if (index != 0) return false;
    properties->name = "broken2";
    properties->id = "broken2";
    properties->about = "broken2";
    properties->sdkVersion = SE_SDK_VERSION;
    return true;
}

SEModule_base* se::makeProcessingModule(seaudioMasterFunction callback, void* hostPointer) {
    return new (std::nothrow) Module(callback, hostPointer);
}

SEGUI_base* se::makeGuiModule(seaudioMasterFunction callback, void* hostPointer) {
    return new (std::nothrow) Gui(callback, hostPointer);
}
