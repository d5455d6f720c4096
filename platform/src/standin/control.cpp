// The host's control interface on the stand-in (platform/control.h): the
// virtual clock, the key state, pumping and posting messages, the counts of
// what is alive, finished frames, recorded message boxes and injected
// failures, the registry's values and the paths between the two systems. Its
// twin on Windows is ../win32/control.cpp.
#include <algorithm>

#include "platform/control.h"
#include "../frame_rows.h"
#include "platform/windows.h"
#include "state.h"
#include "text.h"

using namespace platform::detail;

namespace platform {

// Each due timer has its due time stepped by whole periods until it passes the new clock, so a
// long jump gives one WM_TIMER, not one per period. With period 100 and due 150, moving the clock
// to 420 leaves due at 450 and posts one message. The pending flag keeps a second message off the
// queue until the first is handled.
void advanceClock(std::uint32_t milliseconds) {
    auto& s = state();
    s.clock += milliseconds;
    for (auto& [id, window] : s.windows) {
        for (auto& [timerId, timer] : window->timers) {
            if (timer.due > s.clock) continue;
            while (timer.due <= s.clock) timer.due += timer.period;
            if (!timer.pending) {
                timer.pending = true;
                s.queue.push_back(makeMessage(handleOf(*window), WM_TIMER, timerId, 0));
            }
        }
    }
}

std::uint32_t clockMilliseconds() { return static_cast<std::uint32_t>(state().clock); }

// The generic code is mapped first, so releasing VK_SHIFT lets go of the left shift key only; a
// right key held down stays down.
void setKeyDown(int key, bool down) {
    // The generic keys stand for their left-hand key.
    switch (key) {
    case VK_SHIFT: key = VK_LSHIFT; break;
    case VK_CONTROL: key = VK_LCONTROL; break;
    case VK_MENU: key = VK_LMENU; break;
    default: break;
    }
    // Pressing a key twice and releasing it once leaves it up.
    if (down) state().keysDown.insert(key);
    else state().keysDown.erase(key);
}

void releaseAllKeys() { state().keysDown.clear(); }

int pumpMessages(int limit) {
    int dispatched = 0;
    MSG message;
    while (dispatched < limit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is taken off the queue but neither dispatched nor counted, so it cannot end the
        // pump early.
        if (message.message == WM_QUIT) continue;
        DispatchMessageW(&message);
        ++dispatched;
    }
    return dispatched;
}

// Returns null, posting nothing, when top is not a known window.
HWND postMouseMessage(HWND top, UINT message, POINT point, WPARAM keyFlags) {
    const Window* topWindow = findWindow(top);
    if (topWindow == nullptr) return nullptr;
    const Window* target = findWindow(GetCapture());
    if (target == nullptr) target = windowUnder(*topWindow, point);
    const POINT topOrigin = originOf(*topWindow);
    const POINT targetOrigin = originOf(*target);
    // Moves the point from top's client coordinates into the target's by way of their origins: top
    // origin (10, 20), target origin (40, 60) and point (50, 70) give (20, 30).
    const LONG x = point.x + topOrigin.x - targetOrigin.x;
    const LONG y = point.y + topOrigin.y - targetOrigin.y;
    const HWND handle = handleOf(*target);
    // Each coordinate keeps its low 16 bits, as MAKELPARAM packs it; -5 arrives as 0xFFFB and
    // reads back as -5 as a signed word.
    PostMessageW(handle, message, keyFlags, MAKELPARAM(static_cast<WORD>(x & 0xFFFF), static_cast<WORD>(y & 0xFFFF)));
    return handle;
}

std::uint64_t windowsCreated() { return state().windowsCreated; }
int liveWindowCount() { return static_cast<int>(state().windows.size()); }

LiveCounts liveCounts() {
    const State& s = state();
    int timers = 0;
    // Timers are summed over every live window.
    for (const auto& [id, window] : s.windows) timers += static_cast<int>(window->timers.size());
    return LiveCounts{static_cast<int>(s.windows.size()), liveContextCount(), static_cast<int>(s.classes.size()),
                      timers};
}

bool isClassRegistered(const std::wstring& className) {
    // Takes the start of the key that classKey builds with a null instance, the name plus one more
    // character, so keys for this name under any instance match.
    const std::wstring prefix = classKey(className.c_str(), nullptr).substr(0, className.size() + 1);
    for (const auto& [key, windowClass] : state().classes)
        if (key.starts_with(prefix)) return true;
    return false;
}

std::optional<Frame> lastFrame(HWND handle) {
    const Window* window = findWindow(handle);
    // There is no frame before the first swap, even though window->frame exists.
    if (window == nullptr || window->framesSwapped == 0) return std::nullopt;
    return window->frame;
}

bool copyLastFrame(HWND handle, void* destination, int pitch, int width, int height) {
    const Window* window = findWindow(handle);
    if (window == nullptr || window->framesSwapped == 0) return false;
    return copyFrameRows(window->frame, destination, pitch, width, height);
}

std::uint64_t framesSwapped(HWND handle) {
    const Window* window = findWindow(handle);
    return window != nullptr ? window->framesSwapped : 0;
}

const std::vector<MessageBoxRecord>& messageBoxes() { return state().messageBoxes; }
void clearMessageBoxes() { state().messageBoxes.clear(); }

void failNext(Failure failure) { state().failures.insert(failure); }
void clearFailures() { state().failures.clear(); }

void setRegistryString(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& data) {
    // A handle that is not one of the roots is ignored silently.
    if (!isRoot(root)) return;
    setValue(createdKey(rootKey(root), keyPath), name, data);
}

void deleteRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
    if (!isRoot(root)) return;
    RegistryKey* key = existingKey(root, keyPath);
    if (key == nullptr) return;
    // Names are compared after folding, so the removal ignores case.
    std::erase_if(key->values, [&](const auto& value) { return folded(value.first) == folded(name); });
}

void deleteRegistryKey(HKEY root, const std::wstring& keyPath) {
    if (!isRoot(root)) return;
    const std::vector<std::wstring> parts = keyParts(keyPath);
    if (parts.empty()) return;
    RegistryKey* current = &rootKey(root);
    // Walks to the parent of the last part; a missing parent leaves everything as it is. Once the
    // parent is found, every open key handle is dropped, not only those under the deleted key,
    // even when the last part does not exist.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto found = current->subKeys.find(parts[i]);
        if (found == current->subKeys.end()) return;
        current = found->second.get();
    }
    // Handles still open on the deleted keys are closed with them.
    state().openKeys.clear();
    current->subKeys.erase(parts.back());
}

std::wstring windowsPath(const std::string& native) {
    std::wstring path = wideOfUtf8(native);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // Only a path starting with '/' gets the drive: "/a/b" gives "Z:\a\b", and "a/b" gives "a\b".
    if (!native.empty() && native.front() == '/') path.insert(0, L"Z:");
    return path;
}

std::string nativePath(const std::wstring& windows) {
    std::wstring path = windows;
    // A drive other than Z (either case) maps to an empty string. "Z:" alone becomes "/" and
    // "Z:\a" becomes "/a"; a path without a drive only has its backslashes turned.
    if (path.size() >= 2 && path[1] == L':') {
        if (path[0] != L'Z' && path[0] != L'z') return {};
        path.erase(0, 2);
        if (path.empty()) path = L"\\";
    }
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return utf8Of(path);
}

}  // namespace platform
