// The stand-in's own behaviour where the suite relies on it: windows and
// their messages, virtual-time timers, key state, finished frames, text-mode
// files, module paths and the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <GL/gl.h>

#include "platform/control.h"
#include "platform/windows.h"

namespace {

// Message IDs that recordingProcedure has received, in arrival order, shared by every Windows
// test. SetUp clears it after the creation messages are pumped, so each test sees only the
// messages its own calls cause.
std::vector<UINT> received;

// Window procedure for the suite's class. It records every message before handling it. For
// WM_PAINT it pairs BeginPaint with EndPaint, which validates the window as in Win32, so one
// invalidation yields one paint. Everything else goes to DefWindowProcW.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Fixture that registers the class once for the whole suite, then gives each test a fresh visible
// top window with one child window.
class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &recordingProcedure;
        windowClass.lpszClassName = L"PlatformTest";
        // A failed assertion here returns only from SetUpTestSuite, but it is reported against the
        // suite.
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
    }
    void SetUp() override {
        // The top window is 300 x 200 at the origin. The child below sits at (100, 50) in the top
        // window's pixels and is 80 x 60, so it covers x 100..179 and y 50..109. The mouse and
        // frame tests rely on these numbers.
        top_ = CreateWindowExW(0, L"PlatformTest", nullptr, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
        child_ = CreateWindowExW(0, L"PlatformTest", nullptr, WS_CHILD | WS_VISIBLE, 100, 50, 80, 60, top_, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(child_, nullptr);
        // Drains the creation messages so that clearing `received` afterwards leaves an empty
        // record.
        platform::pumpMessages();
        received.clear();
    }
    void TearDown() override {
        // Destroying the top window also destroys the child, so one call cleans up both.
        DestroyWindow(top_);
        platform::pumpMessages();
    }

    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(Windows, DestroyingAParentDestroysItsChildrenAndStaleHandlesAreRefused) {
    // The count is read before destroying, because other live windows may exist; only the drop of
    // two is checked.
    const int live = platform::liveWindowCount();
    EXPECT_EQ(GetParent(child_), top_);
    EXPECT_TRUE(DestroyWindow(top_));
    // One WM_DESTROY for the parent and one for the child, both sent to recordingProcedure.
    EXPECT_EQ(received, (std::vector<UINT>{WM_DESTROY, WM_DESTROY}));
    EXPECT_EQ(platform::liveWindowCount(), live - 2);
    EXPECT_FALSE(IsWindow(child_));
    // Once destroyed, the child's handle is refused everywhere: DestroyWindow fails, GetDC gives
    // null and SetTimer gives 0.
    EXPECT_FALSE(DestroyWindow(child_));
    EXPECT_EQ(GetDC(child_), nullptr);
    EXPECT_EQ(SetTimer(child_, 1, 10, nullptr), 0u);
    // Cleared so that TearDown does not pass the handle of an already destroyed window.
    top_ = nullptr;
}

// Two invalidations merge into one WM_PAINT. The posted WM_USER is delivered first, because a
// paint is produced only once no posted messages remain.
TEST_F(Windows, AnInvalidatedWindowIsPaintedOnceAfterPostedMessages) {
    InvalidateRgn(child_, nullptr, TRUE);
    InvalidateRgn(child_, nullptr, TRUE);
    PostMessageW(child_, WM_USER, 0, 0);
    platform::pumpMessages();
    EXPECT_EQ(received, (std::vector<UINT>{WM_USER, WM_PAINT}));
}

// The timer runs on the virtual clock, and pumpMessages returns how many messages it handled. At
// 39 ms none is due and at 40 ms one is. After the kill, 100 ms more yields nothing.
TEST_F(Windows, TimersFireOnTheVirtualClockWithOneMessagePendingAtMost) {
    ASSERT_NE(SetTimer(child_, 7, 40, nullptr), 0u);
    platform::advanceClock(39);
    EXPECT_EQ(platform::pumpMessages(), 0);
    platform::advanceClock(1);
    EXPECT_EQ(platform::pumpMessages(), 1);
    platform::advanceClock(200);  // five periods, one message: timers coalesce
    EXPECT_EQ(platform::pumpMessages(), 1);
    EXPECT_TRUE(KillTimer(child_, 7));
    platform::advanceClock(100);
    EXPECT_EQ(platform::pumpMessages(), 0);
    EXPECT_EQ(received, (std::vector<UINT>{WM_TIMER, WM_TIMER}));
}

// Each case says whether the child holds the capture, where the point lies in the top window,
// which window should get the message, and the point in that window's own pixels.
TEST_F(Windows, MouseMessagesGoToTheWindowUnderThePointOrTheCapture) {
    struct Case {
        bool captured;
        POINT point;  // in the top window's pixels
        HWND target;
        int x, y;  // in the target's pixels
    };
    // Case one: (110, 60) lies inside the child, which starts at (100, 50), giving (10, 10). Case
    // two: (20, 20) hits only the top window, so the point is unchanged. Case three: (97, 45) is
    // outside the child, but the capture sends it there as (-3, -5).
    const Case cases[] = {
        {false, {110, 60}, child_, 10, 10},
        {false, {20, 20}, top_, 20, 20},
        {true, {97, 45}, child_, -3, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captured ? "captured" : "not captured");
        if (c.captured) SetCapture(child_);
        // postMouseMessage both chooses the target and posts the message, so the next PeekMessageW
        // finds it.
        const HWND target = platform::postMouseMessage(top_, WM_MOUSEMOVE, c.point, MK_SHIFT);
        EXPECT_EQ(target, c.target);
        MSG message{};
        ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.wParam, MK_SHIFT);
        // x is stored in the low word of lParam and y in the high word. Casting to SHORT turns
        // 0xFFFD back into -3.
        EXPECT_EQ(static_cast<SHORT>(LOWORD(message.lParam)), c.x);
        EXPECT_EQ(static_cast<SHORT>(HIWORD(message.lParam)), c.y);
        // Released after every case, so the capture set in the last case does not reach later
        // tests.
        ReleaseCapture();
    }
}

// A frame drawn in a context of the window: a dark red clear with a green
// 10 x 5 block at the top-left corner. The drawing leaves pixel-pack
// settings of its own behind, as a module may.
TEST_F(Windows, FinishedFramesAreReadUprightWhateverPackStateIsLeftAndCopiedIntoABuffer) {
    // The frame must be drawn in a GL context on the child's DC, because lastFrame and
    // copyLastFrame are keyed by window.
    HDC dc = GetDC(child_);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClearColor(0.5f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The child is 60 rows high, so rows 55..59 counted from the bottom are the top five rows.
    glScissor(0, 60 - 5, 10, 5);  // GL counts rows from the bottom
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Deliberately odd pack settings. If SwapBuffers read the frame with them, the rows would be
    // misplaced.
    glPixelStorei(GL_PACK_ROW_LENGTH, 1000);
    glPixelStorei(GL_PACK_SKIP_ROWS, 7);
    ASSERT_TRUE(SwapBuffers(dc));

    // After the swap, the pack state the drawing left behind must be back in place.
    GLint rowLength = 0;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 1000) << "the module's pack state is given back";
    const auto frame = platform::lastFrame(child_);
    ASSERT_TRUE(frame.has_value());
    // The child's frame is 80 * 60 pixels of 4 bytes each, 19200 bytes. at(x, y) counts rows from
    // the top.
    ASSERT_EQ(frame->rgba.size(), size_t(80 * 60 * 4));
    const platform::Frame::Pixel green{0, 255, 0, 255}, red{128, 0, 0, 255};
    // (9, 4) is the block's last pixel. (10, 4) is just to its right and (0, 5) just below it.
    // (79, 59) is the frame's far corner. The clear value 0.5 comes out as 128.
    EXPECT_EQ(frame->at(0, 0), green);
    EXPECT_EQ(frame->at(9, 4), green);
    EXPECT_EQ(frame->at(10, 4), red);
    EXPECT_EQ(frame->at(0, 5), red);
    EXPECT_EQ(frame->at(79, 59), red);

    // Into a buffer of 12 x 6 pixels with rows of 64 bytes: the common
    // rectangle, nothing beyond each row's 48 bytes.
    std::vector<uint8_t> buffer(64 * 6, 0xAB);
    // The copy covers the 12 x 6 overlap of the 80 x 60 frame and the buffer. Each row writes 12 *
    // 4 = 48 bytes, leaving bytes 48..63 of each 64-byte row untouched.
    ASSERT_TRUE(platform::copyLastFrame(child_, buffer.data(), 64, 12, 6));
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &buffer[size_t(y * 64 + x * 4)];
        return platform::Frame::Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(9, 4), green);
    EXPECT_EQ(pixel(11, 5), red);
    // Byte 48 is the first padding byte of row 0, and 5 * 64 + 63 is the last byte of the buffer.
    // Both keep the 0xAB fill.
    EXPECT_EQ(buffer[48], 0xAB);
    EXPECT_EQ(buffer[5 * 64 + 63], 0xAB);
    // Nothing to copy into, a pitch shorter than a row, a window without frames.
    EXPECT_FALSE(platform::copyLastFrame(child_, nullptr, 64, 12, 6));
    // A pitch of 40 bytes cannot hold a 48-byte row, so the copy is refused. A width of 0 is
    // refused as well.
    EXPECT_FALSE(platform::copyLastFrame(child_, buffer.data(), 40, 12, 6));
    EXPECT_FALSE(platform::copyLastFrame(child_, buffer.data(), 64, 0, 6));
    // Only the child swapped buffers, so the top window has no frame to copy.
    EXPECT_FALSE(platform::copyLastFrame(top_, buffer.data(), 64, 12, 6));

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(child_, dc);
}

// The key state is global. Pressing generic Shift also reports left Shift down, and pressing right
// Control reports generic Control down. A negative value means the key is down. releaseAllKeys
// resets the state so later tests start clear.
TEST(KeyState, GenericKeysFollowTheirLeftAndRightKeys) {
    platform::setKeyDown(VK_SHIFT, true);
    platform::setKeyDown(VK_RCONTROL, true);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LMENU), 0);
    platform::releaseAllKeys();
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
}

// The file is written in binary, so it holds exactly 11 bytes. Text-mode reading replaces only
// each CR LF pair with LF. "b\r\r\n" therefore keeps its first CR, and lone CRs stay, giving 9
// bytes.
TEST(Files, TextModeReadsCarriageReturnLineFeedAsLineFeed) {
    const auto path = std::filesystem::temp_directory_path() / "platform_text_mode.txt";
    std::ofstream(path, std::ios::binary) << "a\r\nb\r\r\nc\rd\r";
    // _wfopen takes the file's drive-Z form from windowsPath.
    FILE* file = _wfopen(platform::windowsPath(path.string()).c_str(), L"r");
    ASSERT_NE(file, nullptr);
    // Zero-filled, so the 9 bytes read are followed by a terminator for EXPECT_STREQ.
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 9u);
    EXPECT_STREQ(text, "a\nb\r\nc\rd\r");
    std::fclose(file);
    std::filesystem::remove(path);
}

// A native absolute path maps to drive Z with backslashes, and nativePath maps it back. A path on
// drive C has no native counterpart and gives an empty string.
TEST(Paths, MachinePathsAreShownOnDriveZ) {
    EXPECT_EQ(platform::windowsPath("/usr/lib/x.so"), L"Z:\\usr\\lib\\x.so");
    EXPECT_EQ(platform::nativePath(L"Z:\\usr\\lib\\x.so"), "/usr/lib/x.so");
    EXPECT_EQ(platform::nativePath(L"C:\\Windows\\Fonts\\arial.ttf"), "");
    WCHAR directory[MAX_PATH];
    // 10 is the length of "C:\Windows" without its terminator.
    EXPECT_EQ(GetWindowsDirectoryW(directory, MAX_PATH), 10u);
    EXPECT_STREQ(directory, L"C:\\Windows");
    WCHAR tiny[4];
    // With room for only 4 WCHARs, 3 characters and a terminator are written and the buffer size,
    // 4, is returned.
    EXPECT_EQ(GetModuleFileNameW(nullptr, tiny, 4), 4u);  // truncated, still terminated
    EXPECT_EQ(tiny[3], 0);
}

TEST(Registry, ValuesOfAKeyEnumerateInOrderWithTheirLongestSizes) {
    const std::wstring key = L"Software\\Suite\\Test";
    platform::setRegistryString(HKEY_LOCAL_MACHINE, key, L"First Value", L"one");
    platform::setRegistryString(HKEY_LOCAL_MACHINE, key, L"B", L"a longer text");
    HKEY opened = nullptr;
    // Key names match regardless of case: a differently cased path opens the key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\SUITE\\test", 0, KEY_READ, &opened), ERROR_SUCCESS);
    DWORD values = 0, longestName = 0, longestData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                               &longestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u);
    // The longest name, "First Value", is 11 characters counted without a terminator. The longest
    // data, "a longer text", is 13 characters plus its terminator, giving 14 WCHARs, reported in
    // bytes.
    EXPECT_EQ(longestName, 11u);
    EXPECT_EQ(longestData, 14 * sizeof(WCHAR));

    WCHAR name[12];
    WCHAR data[14];
    // name and data are sized exactly for the longest name plus a terminator and the longest data.
    DWORD nameLength = 12, dataLength = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueW(opened, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, L"First Value");
    EXPECT_STREQ(data, L"one");
    EXPECT_EQ(type, REG_SZ);
    nameLength = 1;  // too small for "B" and its terminator
    // "B" needs 2 WCHARs with its terminator, so a length of 1 gives ERROR_MORE_DATA.
    EXPECT_EQ(RegEnumValueW(opened, 1, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
    nameLength = 12;
    EXPECT_EQ(RegEnumValueW(opened, 2, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
    // After RegCloseKey the same handle value is refused.
    EXPECT_EQ(RegEnumValueW(opened, 0, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_INVALID_HANDLE);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);

    // A value deleted (its name in any case) leaves the others in their order.
    platform::setRegistryString(HKEY_LOCAL_MACHINE, key, L"Third", L"three");
    // The name differs from "First Value" only in case, yet it still deletes that value.
    platform::deleteRegistryValue(HKEY_LOCAL_MACHINE, key, L"first value");
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        // Reset on every pass because RegEnumValueW overwrites it with the length it wrote.
        nameLength = 12;
        if (RegEnumValueW(opened, index, name, &nameLength, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"Third"}));
    RegCloseKey(opened);
    // The registry outlives the test, so the key is removed to leave nothing behind.
    platform::deleteRegistryKey(HKEY_LOCAL_MACHINE, key);
}

// MB_OK is 0, so MB_OK | MB_ICONWARNING is recorded as MB_ICONWARNING. The records are cleared
// before and after so that boxes shown elsewhere are not counted.
TEST(MessageBoxes, AreRecordedAndAnsweredOk) {
    platform::clearMessageBoxes();
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK | MB_ICONWARNING), IDOK);
    ASSERT_EQ(platform::messageBoxes().size(), 1u);
    EXPECT_EQ(platform::messageBoxes()[0].text, L"text");
    EXPECT_EQ(platform::messageBoxes()[0].caption, L"caption");
    EXPECT_EQ(platform::messageBoxes()[0].type, MB_ICONWARNING);
    platform::clearMessageBoxes();
}

}  // namespace
