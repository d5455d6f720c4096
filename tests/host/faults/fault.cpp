// A test-only version-3 library with one deliberate fault, named by FAULT_KIND
// (the table of kinds is in tests/CMakeLists.txt): a crash on loading, in the
// factory's createModule, in activate, in processBlock, in a GUI pin's value or
// in opening the view; processing that never returns; an allocation in
// processing by one route (each form of operator new, each of the C library's
// allocation functions); a view that leaves a child window or a GL context
// behind; a read one element past a buffer of its own (seen by the
// sanitizers only); a value that is not a finite number; a value sent to a pin the
// description does not have. Everything else it does soundly; only the
// libraries of view faults describe a view (which paints no frame).
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "mp/dsp_base.h"
#include "mp/factory.h"
#include "mp/gui_pins.h"
#include "mp/gui_windows_gfx_base.h"

namespace {

constexpr std::string_view fault = FAULT_KIND;
constexpr bool is(std::string_view kind) { return fault == kind; }

// A write through a null pointer, as a careless plug-in makes one.
[[gnu::noinline]] void crash() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] void hang() {
    volatile unsigned spin = 0;
    for (;;) spin = spin + 1;
}

// What an allocation is kept in, so the compiler cannot leave it out.
void* volatile kept = nullptr;

// Allocates by the fault's route and gives the memory back at once.
void allocate() {
    if constexpr (is("alloc_new")) {
        int* p = new int(1);
        kept = p;
        delete p;
    } else if constexpr (is("alloc_new_array")) {
        int* p = new int[4];
        kept = p;
        delete[] p;
    } else if constexpr (is("alloc_aligned_new")) {
        struct alignas(64) Wide {
            float lanes[16];
        };
        Wide* p = new Wide;
        kept = p;
        delete p;
    } else if constexpr (is("alloc_nothrow_new")) {
        int* p = new (std::nothrow) int(1);
        kept = p;
        delete p;
    } else if constexpr (is("alloc_malloc")) {
        kept = std::malloc(16);
        std::free(kept);
    } else if constexpr (is("alloc_calloc")) {
        kept = std::calloc(4, 4);
        std::free(kept);
    } else if constexpr (is("alloc_realloc")) {
        kept = std::realloc(nullptr, 16);
        std::free(kept);
    } else if constexpr (is("alloc_aligned_alloc")) {
        kept = std::aligned_alloc(64, 64);
        std::free(kept);
    } else if constexpr (is("alloc_posix_memalign")) {
        void* p = nullptr;
        if (posix_memalign(&p, 64, 64) == 0) kept = p;
        std::free(p);
    }
}

// Loading the library runs this.
const bool loaded = [] {
    if constexpr (is("crash_load")) crash();
    return true;
}();

class FaultDsp final : public mp::MpBase {
public:
    explicit FaultDsp(mp::IMpUnknown* host) : MpBase(host) {
        if constexpr (is("crash_create")) crash();
        in_.registerPin(this, 0);
        out_.registerPin(this, 1);
        setProcessRoutine(&FaultDsp::render);
        preventSleep();
    }

    int32_t MP_STDCALL activate() override {
        if constexpr (is("crash_activate")) crash();
        return MpBase::activate();
    }

private:
    void render(int32_t offset, int32_t) {
        if constexpr (is("crash_process")) crash();
        if constexpr (is("hang_process")) hang();
        if constexpr (fault.starts_with("alloc_")) allocate();
        if constexpr (is("read_past_buffer")) {
            readPastEnd_ = table_.data()[table_.size()];  // one past the end
        }
        if constexpr (is("non_finite")) {
            const float value = std::numeric_limits<float>::quiet_NaN();
            host()->sendPinValue(offset, 1, sizeof value, &value);
        }
        if constexpr (is("undescribed_pin")) {
            const float value = 1.0f;
            host()->sendPinValue(offset, 7, sizeof value, &value);
        }
    }

    mp::MpFloatIn in_;
    mp::MpFloatOut out_;
    std::vector<float> table_ = std::vector<float>(16, 0.0f);
    volatile float readPastEnd_ = 0.0f;
};

class FaultGui final : public mp::MpGuiWindowsGfxBase {
public:
    explicit FaultGui(mp::IMpUnknown* host) : MpGuiWindowsGfxBase(host) {
        option_.registerPin(this, 0, &FaultGui::onOption);
    }

    int32_t MP_STDCALL createChildWindow(void* parentWindow, void** window) override {
        if constexpr (is("crash_view")) crash();
        const int32_t status = MpGuiWindowsGfxBase::createChildWindow(parentWindow, window);
        if constexpr (is("leak_child_window")) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.lpszClassName = L"faultLeak";
            RegisterClassExW(&windowClass);  // fails harmlessly once registered
            CreateWindowExW(0, L"faultLeak", nullptr, WS_CHILD, 0, 0, 1, 1, static_cast<HWND>(parentWindow), nullptr,
                            nullptr, nullptr);
        }
        if constexpr (is("leak_context")) {
            PIXELFORMATDESCRIPTOR format{};
            format.nSize = sizeof format;
            format.nVersion = 1;
            format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
            format.iPixelType = PFD_TYPE_RGBA;
            format.cColorBits = 32;
            HDC dc = GetDC(static_cast<HWND>(parentWindow));
            SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
            wglCreateContext(dc);
        }
        return status;
    }

private:
    void onOption() {
        if constexpr (is("crash_pin")) crash();
    }

    mp::MpGuiPin<int32_t> option_;
};

const int32_t registeredDsp = mp::registerPlugin<FaultDsp>(u"fault", mp::MP_KIND_DSP);
const int32_t registeredGui = mp::registerPlugin<FaultGui>(u"fault", mp::MP_KIND_GUI);

}  // namespace
