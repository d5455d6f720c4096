// A test-only version-3 library with deliberate faults, for the validator to
// find: "allocates" allocates in every processBlock, "strays" sends to a pin
// its description does not have, and "ghost" is described but never
// registered with the factory; "burns" never sleeps and takes 4 ms over every
// block, however short; "leaks" is a GUI half whose view leaves a window of its own behind
// each time it opens, with a timer and a GL context.
#include <chrono>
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

class burns final : public mp::MpBase {
public:
    explicit burns(mp::IMpUnknown* host) : MpBase(host) {
        in_.registerPin(this, 0);
        setProcessRoutine(&burns::render);
        preventSleep();
    }

private:
    void render(int32_t, int32_t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
        while (std::chrono::steady_clock::now() < until) {
        }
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
        HWND stray =
            CreateWindowExW(0, L"brokenStray", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetTimer(stray, 1, 100, nullptr);
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 32;
        HDC dc = GetDC(stray);
        SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
        wglCreateContext(dc);
        return MpGuiWindowsGfxBase::createChildWindow(parentWindow, window);
    }
};

const int32_t registeredAllocates = mp::registerPlugin<allocates>(u"allocates", mp::MP_KIND_DSP);
const int32_t registeredStrays = mp::registerPlugin<strays>(u"strays", mp::MP_KIND_DSP);
const int32_t registeredBurns = mp::registerPlugin<burns>(u"burns", mp::MP_KIND_DSP);
const int32_t registeredLeaks = mp::registerPlugin<leaks>(u"leaks", mp::MP_KIND_GUI);

}  // namespace
