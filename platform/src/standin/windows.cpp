// Window classes, windows, painting, the message queue, timers, mouse capture,
// key state and message boxes.
#include <algorithm>
#include <cwctype>
#include <iostream>

#include "state.h"
#include "text.h"

namespace platform::detail {

// Never destroyed: like the system, the stand-in outlives every library, whose
// static destructors may still call it (unregistering a window class) when a
// process exits with the library loaded.
State& state() {
    // A function-local static is initialised once, on the first call, so whichever source first
    // touches the state creates it.
    static State* const instance = new State;
    return *instance;
}

// A window's handle is its id cast to HWND. freeTree erases destroyed windows, so their handles
// find nothing afterwards.
Window* findWindow(HWND handle) {
    auto& windows = state().windows;
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second.get();
}

// Erasing from the set means an armed failure fires exactly once, on the next call that checks for
// it.
bool takeFailure(Failure failure) { return state().failures.erase(failure) != 0; }

// Folds the name character by character, then appends '|' and the instance in decimal: "Main" with
// instance 0x400000 gives "main|4194304". The name must not be null, since it is read directly.
std::wstring classKey(LPCWSTR name, HINSTANCE instance) {
    std::wstring key;
    for (const WCHAR* c = name; *c != 0; ++c) key += static_cast<WCHAR>(std::towlower(static_cast<wint_t>(*c)));
    key += L'|';
    key += std::to_wstring(reinterpret_cast<std::uintptr_t>(instance));
    return key;
}

POINT originOf(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    // Adds the window's left and top to those of each ancestor, stopping when a parent id is
    // unknown (0 for a top-level window). A child at (10, 20) inside a parent at (100, 50) gives
    // (110, 70).
    for (const Window* parent = findWindow(reinterpret_cast<HWND>(window.parent)); parent != nullptr;
         parent = findWindow(reinterpret_cast<HWND>(parent->parent))) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
    }
    return origin;
}

const Window* windowUnder(const Window& window, POINT point) {
    // Children are searched last-first, so the most recently added child wins where siblings
    // overlap. Right and bottom edges are exclusive. The recursion moves the point into the
    // child's coordinates: (12, 15) over a child at (10, 10) continues as (2, 5).
    for (auto child = window.children.rbegin(); child != window.children.rend(); ++child) {
        const Window* candidate = findWindow(reinterpret_cast<HWND>(*child));
        if (candidate == nullptr || !candidate->visible()) continue;
        const RECT& r = candidate->rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return windowUnder(*candidate, POINT{point.x - r.left, point.y - r.top});
    }
    return &window;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The time is the shared clock truncated to a DWORD, and the point is always (0, 0).
    return MSG{window, message, wParam, lParam, static_cast<DWORD>(state().clock), POINT{0, 0}};
}

namespace {


// Windows finds a class by name among those of the given instance, then among
// those registered without one; so does the stand-in.
const WNDCLASSEXW* findClass(LPCWSTR name, HINSTANCE instance) {
    auto& classes = state().classes;
    // The exact instance is tried first, so a class of this instance hides a same-named class
    // registered with a null instance.
    if (auto found = classes.find(classKey(name, instance)); found != classes.end()) return &found->second;
    if (auto found = classes.find(classKey(name, nullptr)); found != classes.end()) return &found->second;
    return nullptr;
}



// A null window matches every message, including those posted with a null handle. first and last
// both 0 means no filter; otherwise the range includes both ends.
bool matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window != nullptr && message.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return message.message >= first && message.message <= last;
}


// First of two phases: sends WM_DESTROY parent-first down the tree while every window still
// exists. The destroying flag stops a procedure that calls DestroyWindow again from sending it
// twice.
void destroyTree(std::uintptr_t id) {
    Window* window = findWindow(reinterpret_cast<HWND>(id));
    if (window == nullptr || window->destroying) return;
    window->destroying = true;
    HWND handle = handleOf(*window);
    window->procedure(handle, WM_DESTROY, 0, 0);
    // The procedure may have destroyed children itself; look everything up again.
    window = findWindow(handle);
    if (window == nullptr) return;
    // Copied because the procedures called below may change this window's children list.
    const std::vector<std::uintptr_t> children = window->children;
    for (std::uintptr_t child : children) destroyTree(child);
}

// Second phase, children first: each window leaves its parent's list, drops focus and capture, and
// has its queued messages discarded, so PeekMessageW never hands out a stale handle. The erase
// happens last, which is what makes the handle stale.
void freeTree(std::uintptr_t id) {
    auto& s = state();
    Window* window = findWindow(reinterpret_cast<HWND>(id));
    if (window == nullptr) return;
    const std::vector<std::uintptr_t> children = window->children;
    for (std::uintptr_t child : children) freeTree(child);
    if (Window* parent = findWindow(reinterpret_cast<HWND>(window->parent)))
        std::erase(parent->children, id);
    if (s.focus == id) s.focus = 0;
    if (s.capture == id) s.capture = 0;
    std::erase_if(s.queue, [&](const MSG& m) { return reinterpret_cast<std::uintptr_t>(m.hwnd) == id; });
    forgetWindowInContexts(id);
    s.windows.erase(id);
}

}  // namespace
}  // namespace platform::detail

using namespace platform::detail;

extern "C" {

// Each success takes the next value of a counter that starts at 0xC000. Atoms are not reused after
// UnregisterClassW, and a failure returns 0.
ATOM RegisterClassExW(const WNDCLASSEXW* record) {
    if (record == nullptr || record->cbSize != sizeof(WNDCLASSEXW) || record->lpszClassName == nullptr ||
        record->lpfnWndProc == nullptr)
        return 0;
    const std::wstring key = classKey(record->lpszClassName, record->hInstance);
    auto& classes = state().classes;
    if (classes.contains(key)) return 0;  // Windows: ERROR_CLASS_ALREADY_EXISTS
    classes[key] = *record;
    static ATOM nextAtom = 0xC000;
    return nextAtom++;
}

// Looks up only the exact name and instance key, with no fallback to a null instance as findClass
// has.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
    if (name == nullptr) return FALSE;
    const std::wstring key = classKey(name, instance);
    auto& s = state();
    auto found = s.classes.find(key);
    if (found == s.classes.end()) return FALSE;
    // Windows refuses while windows of the class exist.
    for (const auto& [id, window] : s.windows)
        if (window->instance == instance && classKey(window->className.c_str(), window->instance) == key)
            return FALSE;
    s.classes.erase(found);
    return TRUE;
}

// The window name, menu and creation parameter are ignored. A null class name returns before an
// injected CreateWindow failure is consumed.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU, HINSTANCE instance, LPVOID) {
    auto& s = state();
    if (className == nullptr || takeFailure(platform::Failure::CreateWindow)) return nullptr;
    const WNDCLASSEXW* windowClass = findClass(className, instance);
    if (windowClass == nullptr) return nullptr;
    Window* parentWindow = nullptr;
    if (parent != nullptr) {
        parentWindow = findWindow(parent);
        if (parentWindow == nullptr) return nullptr;
    } else if ((style & WS_CHILD) != 0) {
        return nullptr;  // a child window needs a parent
    }

    auto window = std::make_unique<Window>();
    window->id = s.nextWindowId++;
    window->className = className;
    window->procedure = windowClass->lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    // Negative sizes clamp to 0: x = 10 with width -5 gives right = 10.
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->parent = parentWindow != nullptr ? parentWindow->id : 0;
    window->instance = instance;
    // New windows start invalid, so they paint once they are visible.
    window->invalid = true;
    const std::uintptr_t id = window->id;
    HWND handle = handleOf(*window);
    // The window is stored and linked to its parent before WM_CREATE, so its procedure can already
    // use the handle. The return value of WM_CREATE is ignored, and its lParam is 0, not a
    // CREATESTRUCT.
    s.windows.emplace(id, std::move(window));
    if (parentWindow != nullptr) parentWindow->children.push_back(id);
    ++s.windowsCreated;

    if (Window* created = findWindow(handle)) created->procedure(handle, WM_CREATE, 0, 0);
    // If the procedure destroyed the window during WM_CREATE, the caller gets null.
    return findWindow(handle) != nullptr ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    // A call made during the window's own WM_DESTROY returns TRUE without starting again.
    if (window->destroying) return TRUE;
    const std::uintptr_t id = window->id;
    destroyTree(id);
    freeTree(id);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return findWindow(handle) != nullptr ? TRUE : FALSE; }

HWND GetParent(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr ? reinterpret_cast<HWND>(window->parent) : nullptr;
}

// Every command except SW_HIDE shows the window. The result is the earlier visibility. A hidden
// window that becomes visible is marked invalid so it gets painted.
BOOL ShowWindow(HWND handle, int command) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    const BOOL wasVisible = window->visible() ? TRUE : FALSE;
    if (command == SW_HIDE) {
        window->style &= ~WS_VISIBLE;
    } else {
        if (!window->visible()) window->invalid = true;
        window->style |= WS_VISIBLE;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->visible() ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    // WM_PAINT is sent synchronously and only when needed. Validation is left to the procedure,
    // through BeginPaint, ValidateRect or DefWindowProcW.
    if (window->invalid && window->visible()) window->procedure(handle, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetForegroundWindow(HWND handle) { return findWindow(handle) != nullptr ? TRUE : FALSE; }

// Only the focus id changes; no focus messages are sent. Null clears the focus, and an unknown
// handle returns null and leaves the focus as it was.
HWND SetFocus(HWND handle) {
    auto& s = state();
    const HWND previous = reinterpret_cast<HWND>(s.focus);
    if (handle == nullptr) {
        s.focus = 0;
        return previous;
    }
    if (findWindow(handle) == nullptr) return nullptr;
    s.focus = reinterpret_cast<std::uintptr_t>(handle);
    return previous;
}

HWND GetFocus() { return reinterpret_cast<HWND>(state().focus); }

// Only these three indexes are kept. Any other index, and an unknown window, both return 0.
LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    default: return 0;
    }
}

// An unknown index returns 0 and changes nothing.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(window->style);
        window->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        break;
    default: return 0;
    }
    return previous;
}

// The 32-bit forms keep 32 bits, as on 64-bit Windows; pointers need the Ptr forms.
LONG GetWindowLongW(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrW(handle, index)); }
LONG SetWindowLongW(HWND handle, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(handle, index, value));
}

// There is no non-client area: the client rectangle is the whole window's size.
BOOL GetClientRect(HWND handle, RECT* rect) {
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, window->width(), window->height()};
    return TRUE;
}

// The stored rect is returned as it is, in the parent's client coordinates, with no move to screen
// coordinates.
BOOL GetWindowRect(HWND handle, RECT* rect) {
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr) return FALSE;
    *rect = window->rect;
    return TRUE;
}

// WM_SIZE is sent on every call, even for a pure move. Its sizes are the passed values cut to 16
// bits: 800 by 600 gives lParam 0x02580320. The stored rect is clamped to zero size, but lParam is
// not.
BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (repaint) window->invalid = true;
    window->procedure(handle, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    return TRUE;
}

// Z-order and every flag other than SWP_NOMOVE and SWP_NOSIZE are ignored, and the window is
// always marked for repaint.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    if ((flags & SWP_NOMOVE) != 0) {
        x = window->rect.left;
        y = window->rect.top;
    }
    if ((flags & SWP_NOSIZE) != 0) {
        width = window->width();
        height = window->height();
    }
    return MoveWindow(handle, x, y, width, height, TRUE);
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(handle); return 0;
    // Validating is what stops PeekMessageW from handing out WM_PAINT for this window again.
    case WM_PAINT: ValidateRect(handle, nullptr); return 0;
    default: return 0;
    }
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    // Only the system cursors exist; their handles are their resource ids.
    const auto id = reinterpret_cast<UINT_PTR>(name);
    // Values from 1 to 0xFFFF are accepted as resource ids. A string name is a pointer above that
    // range, so it yields null; the instance is ignored.
    return id != 0 && id < 0x10000 ? reinterpret_cast<HCURSOR>(id) : nullptr;
}

BOOL InvalidateRgn(HWND handle, HRGN, BOOL) { return InvalidateRect(handle, nullptr, TRUE); }

// The rectangle and the erase flag are ignored; the whole window becomes invalid.
BOOL InvalidateRect(HWND handle, const RECT*, BOOL) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    window->invalid = true;
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT*) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    window->invalid = false;
    return TRUE;
}

// The paint rectangle is always the whole client area. Marking the window valid here means a
// procedure that calls BeginPaint stops further WM_PAINT messages.
HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    Window* window = findWindow(handle);
    if (window == nullptr || paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = GetDC(handle);
    paint->fErase = TRUE;
    paint->rcPaint = RECT{0, 0, window->width(), window->height()};
    window->invalid = false;
    return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT*) { return findWindow(handle) != nullptr ? TRUE : FALSE; }

// Calls the procedure directly and synchronously. An unknown or null handle gives 0.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    return window != nullptr ? window->procedure(handle, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is allowed, for a message to the thread. DispatchMessageW later drops it with
    // 0.
    if (handle != nullptr && findWindow(handle) == nullptr) return FALSE;
    state().queue.push_back(makeMessage(handle, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    state().queue.push_back(makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}

// The queue is searched in FIFO order, and the first match is returned. With PM_REMOVE it is
// erased and, for WM_TIMER, its timer's pending flag is cleared. Without PM_REMOVE it is only
// copied.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    auto& s = state();
    if (message == nullptr) return FALSE;
    for (auto queued = s.queue.begin(); queued != s.queue.end(); ++queued) {
        if (!matches(*queued, window, first, last)) continue;
        *message = *queued;
        if ((remove & PM_REMOVE) != 0) {
            if (queued->message == WM_TIMER)
                if (Window* target = findWindow(queued->hwnd))
                    if (auto timer = target->timers.find(queued->wParam); timer != target->timers.end())
                        timer->second.pending = false;
            s.queue.erase(queued);
        }
        return TRUE;
    }
    // Paints come last, as on Windows, and are not queued: a window stays
    // invalid until it is painted (or validated).
    for (const auto& [id, candidate] : s.windows) {
        if (!candidate->invalid || !candidate->visible()) continue;
        const MSG paint = makeMessage(handleOf(*candidate), WM_PAINT, 0, 0);
        if (!matches(paint, window, first, last)) continue;
        *message = paint;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
    // When nothing is left, the result is -1, so a loop that continues while the result is above 0
    // ends cleanly.
    if (!PeekMessageW(message, window, first, last, PM_REMOVE)) return -1;  // Windows would wait
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard messages exist here

// Delivered through SendMessageW, so a message for a destroyed window or a null handle yields 0.
LRESULT DispatchMessageW(const MSG* message) {
    if (message == nullptr) return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

// Only window timers without a callback are supported. Setting an existing id replaces its period
// and due time but keeps its pending flag. At clock 1000, 5 ms becomes a period of 10 with due
// time 1010.
UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    Window* window = findWindow(handle);
    if (window == nullptr || procedure != nullptr) return 0;
    // Windows raises periods below 10 ms to 10 ms.
    const std::uint32_t period = std::max<UINT>(milliseconds, 10);
    Timer& timer = window->timers[id];
    timer.period = period;
    timer.due = state().clock + period;
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND handle, UINT_PTR id) {
    Window* window = findWindow(handle);
    // Queued WM_TIMER messages for this timer are removed as well, so none arrives after it has
    // been killed.
    if (window == nullptr || window->timers.erase(id) == 0) return FALSE;
    std::erase_if(state().queue, [&](const MSG& m) { return m.hwnd == handle && m.message == WM_TIMER && m.wParam == id; });
    return TRUE;
}

// The DWORD cast wraps the shared clock every 2^32 ms, like GetTickCount.
DWORD GetTickCount() { return static_cast<DWORD>(state().clock); }

HWND SetCapture(HWND handle) {
    auto& s = state();
    const HWND previous = reinterpret_cast<HWND>(s.capture);
    // An unknown handle leaves the capture unchanged, but the earlier capture is still returned.
    if (findWindow(handle) != nullptr) s.capture = reinterpret_cast<std::uintptr_t>(handle);
    return previous;
}

BOOL ReleaseCapture() {
    state().capture = 0;
    return TRUE;
}

HWND GetCapture() { return reinterpret_cast<HWND>(state().capture); }

// The generic Shift, Control and Alt codes count either side's key. Only the high "down" bit
// 0x8000 is ever set, never the low bit.
SHORT GetAsyncKeyState(int key) {
    const auto& down = state().keysDown;
    auto isDown = [&](std::initializer_list<int> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](int k) { return down.contains(k); });
    };
    bool pressed = false;
    switch (key) {
    case VK_SHIFT: pressed = isDown({VK_LSHIFT, VK_RSHIFT}); break;
    case VK_CONTROL: pressed = isDown({VK_LCONTROL, VK_RCONTROL}); break;
    case VK_MENU: pressed = isDown({VK_LMENU, VK_RMENU}); break;
    default: pressed = down.contains(key); break;
    }
    return pressed ? static_cast<SHORT>(0x8000) : 0;
}

// No box is shown. The box is logged to stderr as UTF-8 and recorded, and the result is IDOK
// whatever the type. A null caption is recorded as "Error".
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    platform::MessageBoxRecord record{text != nullptr ? text : L"", caption != nullptr ? caption : L"Error", type};
    std::cerr << "message box \"" << utf8Of(record.caption) << "\": " << utf8Of(record.text) << '\n';
    state().messageBoxes.push_back(std::move(record));
    return IDOK;
}

}  // extern "C"
