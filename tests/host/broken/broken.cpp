// A test-only version-3 library with deliberate faults, for the validator to
// find: "allocates" allocates in every processBlock, "strays" sends to a pin
// its description does not have, and "ghost" is described but never
// registered with the factory; "leaks" is a GUI half whose view leaves a
// window of its own behind each time it opens.
#include <cstring>
#include <memory>

#include "mp/dsp_base.h"
#include "mp/factory.h"
#include "mp/gui_windows_gfx_base.h"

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

class leaks final : public mp::MpGuiWindowsGfxBase {
public:
    explicit leaks(mp::IMpUnknown* host) : MpGuiWindowsGfxBase(host) {}

    int32_t MP_STDCALL createChildWindow(void* parentWindow, void** window) override {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = L"brokenStray";
        RegisterClassExW(&windowClass);  // fails harmlessly once registered
        CreateWindowExW(0, L"brokenStray", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        return MpGuiWindowsGfxBase::createChildWindow(parentWindow, window);
    }
};

const int32_t registeredAllocates = mp::registerPlugin<allocates>(u"allocates", mp::MP_KIND_DSP);
const int32_t registeredStrays = mp::registerPlugin<strays>(u"strays", mp::MP_KIND_DSP);
const int32_t registeredLeaks = mp::registerPlugin<leaks>(u"leaks", mp::MP_KIND_GUI);

}  // namespace
