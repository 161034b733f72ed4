/*
 * Checks the engine's Win32 layer against the real operating system: message numbers at compile
 * time, then the key tables, the tick clock, and window creation, input and destruction. The
 * window tests share a fixture that starts the input manager and registers a handler that keeps a
 * copy of the events it gets. A test creates a window, posts or sends it messages, runs one
 * dispatch and compares the resulting events as a single string. Events still pending from an
 * earlier step would end up in that string, so tests dispatch once to drain them before the step
 * they measure. Windows and their classes must be gone at the end of a test, because the fixture
 * checks that no class name is left.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/InputHandler.h"
#include "core/InputManager.h"
#include "core/KeyMap.h"
#include "core/SystemWindow.h"
#include "core/SystemWindowWin32.h"
#include "core/Timer.h"
#include "core/WindowMessage.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

// The translation spells the message numbers out; windows.h is the reference.
static_assert(WINDOW_MESSAGE_DESTROY == WM_DESTROY && WINDOW_MESSAGE_CLOSE == WM_CLOSE && WINDOW_MESSAGE_QUIT == WM_QUIT, "");
static_assert(WINDOW_MESSAGE_KEY_DOWN == WM_KEYDOWN && WINDOW_MESSAGE_KEY_UP == WM_KEYUP && WINDOW_MESSAGE_MOUSE_MOVE == WM_MOUSEMOVE, "");
static_assert(WINDOW_MESSAGE_LEFT_BUTTON_DOWN == WM_LBUTTONDOWN && WINDOW_MESSAGE_LEFT_BUTTON_UP == WM_LBUTTONUP, "");
static_assert(WINDOW_MESSAGE_RIGHT_BUTTON_DOWN == WM_RBUTTONDOWN && WINDOW_MESSAGE_RIGHT_BUTTON_UP == WM_RBUTTONUP, "");
static_assert(WINDOW_MESSAGE_MIDDLE_BUTTON_DOWN == WM_MBUTTONDOWN && WINDOW_MESSAGE_MIDDLE_BUTTON_UP == WM_MBUTTONUP, "");
static_assert(WINDOW_MESSAGE_SYSTEM_KEY_DOWN == WM_SYSKEYDOWN && WINDOW_MESSAGE_SYSTEM_KEY_UP == WM_SYSKEYUP, "");
static_assert(WINDOW_MESSAGE_WHEEL == WM_MOUSEWHEEL && WINDOW_MESSAGE_HORIZONTAL_WHEEL == WM_MOUSEHWHEEL, "");
static_assert(WINDOW_MESSAGE_SIDE_BUTTON_DOWN == WM_XBUTTONDOWN && WINDOW_MESSAGE_SIDE_BUTTON_UP == WM_XBUTTONUP, "");
static_assert(SIDE_BUTTON_BACK == XBUTTON1 && SIDE_BUTTON_FORWARD == XBUTTON2, "");

namespace
{

class RecordingHandler : public InputHandler
{
public:
    int HandleInput(const InputEvent* event) override
    {
        // The event is copied, so the list can be read after the dispatch has ended.
        events.push_back(*event);
        return 0;
    }
    std::vector<InputEvent> events;
};

// Writes an event as device, action, code and value, closed by a semicolon, so an empty list gives
// an empty string. In the expected strings below, "0,1,97,0;" is the space key going down and
// "2,4,0,0;" is a close.
std::string Describe(const std::vector<InputEvent>& events)
{
    std::string text;
    for (const InputEvent& e : events)
    {
        text += std::to_string(e.device) + "," + std::to_string(e.action) + "," + std::to_string(e.code) + "," +
                std::to_string(e.value) + ";";
    }
    return text;
}

// The lookup is tied to the running executable's module and needs no window, so it also finds a
// class whose window is already destroyed.
bool ClassRegistered(const char* name)
{
    WNDCLASSA info;
    return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != 0;
}

DWORD DesktopBits()
{
    DEVMODEA mode = {};
    // Windows requires dmSize to be filled in before the structure is passed to it.
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode.dmBitsPerPel;
}

// Whether the primary display lists a mode of that size and depth.
bool Offered(int32_t width, int32_t height, int32_t bits)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // Mode indices count up from 0, and the call returns zero past the last one, which ends the
    // loop.
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index)
    {
        // Size and depth must match exactly. The refresh rate is ignored, so several entries may
        // fit and the first one decides.
        if (mode.dmPelsWidth == static_cast<DWORD>(width) && mode.dmPelsHeight == static_cast<DWORD>(height) &&
            mode.dmBitsPerPel == static_cast<DWORD>(bits))
            return true;
    }
    return false;
}

class SystemWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running, so tests can rely on a started
        // manager and a registered handler.
        ASSERT_EQ(InputManager::Initialize(), 0);
        handler = new RecordingHandler;
        ASSERT_EQ(InputManager::RegisterInputHandler(handler), 0);
    }
    void TearDown() override
    {
        InputManager::Terminate();
        // This also runs after a failed test, so a class left behind is reported under the test
        // that left it.
        EXPECT_STREQ(GetSystemWindowClassName(), "") << "a test left its window class registered";
    }
    // The events that reach the handlers in the next dispatch.
    std::string Dispatch()
    {
        // Cleared first, so that the returned text covers this one dispatch and nothing earlier.
        handler->events.clear();
        EXPECT_EQ(InputManager::DispatchInput(), 0);
        return Describe(handler->events);
    }
    Pointer<RecordingHandler> handler;
};

}

TEST(KeyMapWin32Test, EngineCodesFollowTheVirtualKeyNames)
{
    // The position in this table is the engine's key code, so the order matters: '0' is 0, 'A' is
    // 10, VK_ESCAPE is 49, VK_F10 is 59, VK_SPACE is 97 and VK_UP is 99. The event strings in the
    // window tests use these numbers.
    const int expected[KEY_CODE_COUNT] = {
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
        'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
        VK_ADD, VK_OEM_7, VK_BACK, VK_OEM_5, VK_CAPITAL, VK_OEM_COMMA, VK_DELETE, VK_DIVIDE, VK_OEM_PERIOD,
        VK_DOWN, VK_END, VK_RETURN, VK_OEM_PLUS, VK_ESCAPE,
        VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
        VK_OEM_3, VK_HOME, VK_INSERT, VK_OEM_4, VK_LCONTROL, VK_LEFT, VK_LMENU, VK_LSHIFT, VK_OEM_MINUS,
        VK_MULTIPLY, VK_NEXT, VK_NUMLOCK,
        VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7,
        VK_NUMPAD8, VK_NUMPAD9,
        VK_DECIMAL, VK_SUBTRACT, VK_PAUSE, VK_PRIOR, VK_SNAPSHOT, VK_OEM_6, VK_RCONTROL, VK_RIGHT, VK_RMENU,
        VK_RSHIFT, VK_SCROLL, VK_OEM_1, VK_OEM_2, VK_SPACE, VK_TAB, VK_UP,
    };
    for (int32_t code = 0; code < KEY_CODE_COUNT; ++code)
    {
        // Both directions are checked. A virtual key entered twice in the table would fail the
        // second check, since KeyMap can give only one code back.
        EXPECT_EQ(KeyVirtualKeys[static_cast<size_t>(code)], expected[code]) << code;
        EXPECT_EQ(KeyMap[static_cast<size_t>(expected[code])], code) << code;
    }
    // The table holds the left and right variants of Shift, Control and Alt, so the generic keys
    // have no engine code.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_F13, VK_LBUTTON})
        EXPECT_EQ(KeyMap[static_cast<size_t>(key)], KEY_NONE) << key;
}

TEST(TickWin32Test, TheClockIsTheSystemTickCount)
{
    // The engine's reading is taken between two system readings and must lie between them. Across
    // a wrap, with 4294967290 before, 4 read and 10 after, the differences are 10 and 16, and the
    // check still holds.
    DWORD before = GetTickCount();
    double ticks = GetTickCountMs();
    DWORD after = GetTickCount();
    // Unsigned differences: a reading before the first one wraps to a huge difference.
    EXPECT_LE(static_cast<uint32_t>(ticks) - before, after - before);
}

TEST_F(SystemWindowTest, WindowedWindowOfItsOwnClass)
{
    QyxTest::ScopedLogCapture log;
    WindowHandle window = nullptr;
    ASSERT_EQ(CreateSystemWindow(&window, String("Заставка"), nullptr, false, 32, 10, 20, 320, 240), 0);
    ASSERT_NE(window, nullptr);
    HWND hwnd = static_cast<HWND>(window);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Создание системного окна [Заставка]."));

    // The class is named after the title, one blank and "Class".
    char className[256] = "";
    GetClassNameA(hwnd, className, sizeof(className));
    EXPECT_STREQ(className, "Заставка Class");
    EXPECT_STREQ(GetSystemWindowClassName(), "Заставка Class");
    // The style is compared as a whole, so an extra class style such as CS_DBLCLKS would fail here
    // too.
    EXPECT_EQ(GetClassLongPtrA(hwnd, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND), reinterpret_cast<ULONG_PTR>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetClassLongPtrA(hwnd, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)));
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&WindowProc));

    char title[64] = "";
    GetWindowTextA(hwnd, title, sizeof(title));
    EXPECT_STREQ(title, "Заставка");
    LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    // WS_OVERLAPPED is zero and cannot be tested as a bit; a top-level overlapped window shows by
    // having neither of these.
    EXPECT_FALSE(style & (WS_CHILD | WS_POPUP));
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_OVERLAPPEDWINDOW, WS_EX_OVERLAPPEDWINDOW);
    // The requested size is that of the client area: 10 + 320 = 330 and 20 + 240 = 260.
    // AdjustWindowRect then turns it into the outer rectangle, which is what GetWindowRect
    // reports.
    RECT expected = {10, 20, 330, 260};
    AdjustWindowRect(&expected, WS_VISIBLE, FALSE);
    RECT placed = {};
    GetWindowRect(hwnd, &placed);
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.right - placed.left, expected.right - expected.left);
    EXPECT_EQ(placed.bottom - placed.top, expected.bottom - expected.top);

    // Takes out the events of the creation, so that the last dispatch of this test shows the
    // destruction alone.
    Dispatch();
    // Drops the creation message, so that the empty log below proves a silent destruction.
    log.Clear();
    EXPECT_EQ(DestroySystemWindow(window), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(ClassRegistered("Заставка Class"));
    EXPECT_TRUE(log.Lines().empty());
    // Destroying the window sent its WM_DESTROY through the window procedure.
    EXPECT_EQ(Dispatch(), "2,4,0,0;");
}

TEST_F(SystemWindowTest, PumpedMessagesReachTheHandlersAsEvents)
{
    WindowHandle window = nullptr;
    ASSERT_EQ(CreateSystemWindow(&window, String("Input"), nullptr, false, 32, 0, 0, 200, 150), 0);
    HWND hwnd = static_cast<HWND>(window);
    Dispatch();

    // The last argument is packed as the keyboard does it: repeat count 1 in the low word, the
    // scan code above it, and the two top bits set for a release.
    PostMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(hwnd, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001));
    PostMessageA(hwnd, WM_KEYDOWN, VK_SHIFT, 0x002A0001);
    // The x coordinate -1 is packed into 16 bits and arrives as 65535: the event carries the word
    // without its sign.
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-1, 7));
    PostMessageA(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    PostMessageA(hwnd, WM_RBUTTONUP, 0, 0);
    PostMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    PostMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    PostMessageA(hwnd, WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 0);
    PostMessageA(hwnd, WM_SYSKEYDOWN, VK_F10, 0x00440001);
    // Ten messages give nine events, in posting order, as the double click yields none. VK_SHIFT
    // has no engine code and arrives as 100, one past VK_UP. The wheel step and the side button
    // both arrive as presses, with codes 5 and 4.
    EXPECT_EQ(Dispatch(), "0,1,97,0;0,2,97,0;0,1,100,0;1,3,65535,7;1,1,1,0;1,2,1,0;1,1,5,0;1,1,4,0;0,1,59,0;");

    // Untranslated messages still get the default processing, and its answer comes back.
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 5);
    EXPECT_EQ(Dispatch(), "");

    EXPECT_EQ(DestroySystemWindow(window), 0);
    Dispatch();
}

namespace
{

// These are globals because a window procedure has a fixed signature with no room for a test's own
// state.
int g_menuLoops = 0;
WNDPROC g_engineProcedure = nullptr;

// In front of the engine's procedure: counts the menu loops that its default processing enters.
LRESULT CALLBACK CountMenuLoops(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERMENULOOP)
        ++g_menuLoops;
    // The engine's procedure must still run. If its default processing entered a menu loop,
    // Windows would send WM_ENTERMENULOOP to the window and so back through this function.
    return CallWindowProcA(g_engineProcedure, window, message, wParam, lParam);
}

// A way out of a menu loop entered by mistake, so that the test fails instead of hanging.
void CALLBACK LeaveMenu(HWND window, UINT, UINT_PTR id, DWORD)
{
    // A window timer repeats until it is killed. A menu loop dispatches timer messages itself, so
    // this callback runs even while the test is stuck inside one.
    KillTimer(window, id);
    EndMenu();
}

}

// The full-screen device gives its window a system menu: Alt and F10 would enter its loop,
// where the screen froze until the menu was left.
TEST_F(SystemWindowTest, AltAndF10NeverEnterTheSystemMenu)
{
    WindowHandle window = nullptr;
    // The desktop's own size and depth are used, so the full-screen window needs no other display
    // mode.
    ASSERT_EQ(CreateSystemWindow(&window, String("Menu"), nullptr, true, static_cast<int32_t>(DesktopBits()), 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)),
              0);
    HWND hwnd = static_cast<HWND>(window);
    // The window gets its system menu here; without one there would be no menu loop to enter and
    // the test would prove nothing.
    SetWindowLongPtrA(hwnd, GWL_STYLE, GetWindowLongPtrA(hwnd, GWL_STYLE) | WS_SYSMENU);
    ASSERT_NE(GetSystemMenu(hwnd, FALSE), nullptr);
    SetForegroundWindow(hwnd);
    Dispatch();
    g_menuLoops = 0;
    // Installed after the dispatch above, so creation messages do not pass through the counter.
    // The call returns the previous procedure, which the next line expects to be the engine's.
    g_engineProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountMenuLoops)));
    ASSERT_EQ(g_engineProcedure, &WindowProc);

    SetTimer(hwnd, 1, 1000, &LeaveMenu);
    // An Escape already waiting in the queue would close a menu loop entered by the two sends
    // below. If none is entered, it stays queued and becomes the first event of the dispatch.
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    // SC_KEYMENU is the command that Alt or F10 leads to; with VK_SPACE it is Alt and Space. The
    // result 0 means that the message was handled.
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE), 0);
    // Alt pressed and let go, then F10, as the keyboard sends them.
    PostMessageA(hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessageA(hwnd, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0380001));
    PostMessageA(hwnd, WM_SYSKEYDOWN, VK_F10, 0x00440001);
    PostMessageA(hwnd, WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0440001));
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    // Alt has no engine code and appears as 100, down and up; F10 is 59. Both Escapes, 49, are
    // still there, so no menu loop has swallowed them.
    EXPECT_EQ(Dispatch(), "0,1,49,0;0,1,100,0;0,2,100,0;0,1,59,0;0,2,59,0;0,1,49,0;");
    KillTimer(hwnd, 1);
    EXPECT_EQ(g_menuLoops, 0);

    EXPECT_EQ(DestroySystemWindow(window), 0);
    Dispatch();
}

TEST_F(SystemWindowTest, ASystemCloseIsNoErrorAtDestruction)
{
    WindowHandle window = nullptr;
    ASSERT_EQ(CreateSystemWindow(&window, String("Closing"), nullptr, false, 32, 0, 0, 200, 150), 0);
    HWND hwnd = static_cast<HWND>(window);
    Dispatch();

    // WM_CLOSE becomes a close event, and its default processing destroys the window, whose
    // WM_DESTROY is a second one.
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(Dispatch(), "2,4,0,0;2,4,0,0;");
    EXPECT_FALSE(IsWindow(hwnd));

    QyxTest::ScopedLogCapture log;
    // The handle no longer names a window, yet the call succeeds, logs nothing and still
    // unregisters the class.
    EXPECT_EQ(DestroySystemWindow(window), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(ClassRegistered("Closing Class"));
}

TEST_F(SystemWindowTest, AQuitMessageIsAClose)
{
    // The message queue belongs to the thread and not to a test, so leftovers are drained first.
    Dispatch();
    PostQuitMessage(3);
    // WM_QUIT belongs to no window and still becomes a close event. The exit code 3 does not
    // appear in it, and the second dispatch shows that the message is used up.
    EXPECT_EQ(Dispatch(), "2,4,0,0;");
    EXPECT_EQ(Dispatch(), "");
}

TEST_F(SystemWindowTest, NullWindowStillUnregistersTheClass)
{
    WindowHandle window = nullptr;
    ASSERT_EQ(CreateSystemWindow(&window, String("Orphan"), nullptr, false, 32, 0, 0, 100, 100), 0);
    // Destroying the window directly leaves its class registered. The window has to go first, as
    // Windows refuses to unregister a class that still has windows.
    DestroyWindow(static_cast<HWND>(window));
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(DestroySystemWindow(nullptr), 0);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на окно равен 0."));
    EXPECT_FALSE(ClassRegistered("Orphan Class"));

    // With no class left, the unregistration fails.
    log.Clear();
    EXPECT_EQ(DestroySystemWindow(nullptr), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно разрегестрировать класс системного окна."));
}

TEST_F(SystemWindowTest, ChildFillsTheHostsClientArea)
{
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 420, 330, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    RECT hostClient = {};
    GetClientRect(host, &hostClient);

    WindowHandle window = nullptr;
    // The requested 640 by 480 has no effect on a child: its client area must match the host's, as
    // checked below.
    ASSERT_EQ(CreateSystemWindow(&window, String("Preview"), host, false, 32, 0, 0, 640, 480), 0);
    HWND hwnd = static_cast<HWND>(window);
    EXPECT_EQ(GetParent(hwnd), host);
    EXPECT_TRUE(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD);
    RECT client = {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, hostClient.right);
    EXPECT_EQ(client.bottom, hostClient.bottom);

    EXPECT_EQ(DestroySystemWindow(window), 0);
    // The host belongs to the caller and must outlive the child.
    EXPECT_TRUE(IsWindow(host));
    DestroyWindow(host);
    Dispatch();
}

TEST_F(SystemWindowTest, FullScreenAtTheDesktopsMode)
{
    int32_t width = GetSystemMetrics(SM_CXSCREEN);
    int32_t height = GetSystemMetrics(SM_CYSCREEN);
    QyxTest::ScopedLogCapture log;
    WindowHandle window = nullptr;
    ASSERT_EQ(CreateSystemWindow(&window, String("Full"), nullptr, true, static_cast<int32_t>(DesktopBits()), 0, 0,
                                 width, height),
              0);
    HWND hwnd = static_cast<HWND>(window);
    LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_OVERLAPPEDWINDOW, 0);
    RECT placed = {};
    GetWindowRect(hwnd, &placed);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, width);
    EXPECT_EQ(placed.bottom, height);

    // Restoring a display that was never changed may be refused; that is not a failure.
    EXPECT_EQ(DestroySystemWindow(window), 0);
    // The one line is the creation message, so the destruction has logged nothing.
    EXPECT_EQ(log->lines.size(), 1u);
    Dispatch();
}

TEST_F(SystemWindowTest, AModeTheDisplayDoesNotOfferMakesNoWindow)
{
    int32_t width = GetSystemMetrics(SM_CXSCREEN);
    int32_t height = GetSystemMetrics(SM_CYSCREEN);
    int32_t bits = static_cast<int32_t>(DesktopBits());
    int32_t missingBits = 0;
    // Takes the first depth that the display does not list at the desktop's size. If all three
    // were listed, the assertion below would stop the test.
    for (int32_t candidate : {24, 15, 4})
    {
        if (!Offered(width, height, candidate))
        {
            missingBits = candidate;
            break;
        }
    }
    ASSERT_NE(missingBits, 0);
    ASSERT_FALSE(Offered(1000, 700, bits));
    // Each case departs from the desktop's mode in one way: the size, the depth, or the width by
    // one pixel. On a 1920x1080x32 desktop lacking 24 bits they are 1000x700x32, 1920x1080x24 and
    // 1921x1080x32.
    const struct
    {
        int32_t bits;
        int32_t width;
        int32_t height;
    } cases[] = {
        {bits, 1000, 700},
        {missingBits, width, height},
        {bits, width + 1, height},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        QyxTest::ScopedLogCapture log;
        WindowHandle window = nullptr;
        EXPECT_EQ(CreateSystemWindow(&window, String("Mode"), nullptr, true, c.bits, 0, 0, c.width, c.height), 1);
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(FindWindowA("Mode Class", nullptr), nullptr);
        EXPECT_FALSE(ClassRegistered("Mode Class"));
        // The clean-up after the failure runs as a destruction without a window.
        EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на окно равен 0."));
    }
}

TEST_F(SystemWindowTest, RefusedArguments)
{
    QyxTest::ScopedLogCapture log;
    // A null output pointer has its own result, 3, and is refused without leaving a class behind;
    // failures further on return 1.
    EXPECT_EQ(CreateSystemWindow(nullptr, String("None"), nullptr, false, 32, 0, 0, 100, 100), 3);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Указатель на окно равен 0."));
    EXPECT_FALSE(ClassRegistered("None Class"));

    // Class names have at most 256 characters.
    std::string longTitle(260, 'x');
    WindowHandle window = nullptr;
    // The title's 260 characters and the 6 of " Class" make 266, so the registration fails and the
    // output stays null.
    EXPECT_EQ(CreateSystemWindow(&window, String(longTitle.c_str()), nullptr, false, 32, 0, 0, 100, 100), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно зарегестрировать класс окна [" + longTitle + " Class]."));
    EXPECT_EQ(window, nullptr);
}

TEST_F(SystemWindowTest, AWindowInOutBecomesTheParentAndStaysThere)
{
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // The variable is both input and output: a handle already in it is taken as the parent and is
    // not overwritten. The new window therefore has to be found by its class and title.
    WindowHandle window = owner;
    ASSERT_EQ(CreateSystemWindow(&window, String("Owned"), nullptr, false, 32, 0, 0, 100, 100), 0);
    EXPECT_EQ(window, owner);
    HWND made = FindWindowA("Owned Class", "Owned");
    ASSERT_NE(made, nullptr);
    // A top-level window created with a parent is owned by it and is not its child, so the
    // relation shows under GW_OWNER.
    EXPECT_EQ(GetWindow(made, GW_OWNER), owner);
    // The owned window goes first, since destroying an owner also destroys the windows it owns.
    EXPECT_EQ(DestroySystemWindow(made), 0);
    DestroyWindow(owner);
    Dispatch();
}
