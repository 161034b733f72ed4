/*
 * Checks the saver's preview mode against a plain window that plays the host: creating and
 * destroying the child window, running its message loop, and painting its picture. PreviewIn
 * passes the host's handle through the command line, CreateWindows then makes the child, and
 * DestroyWindows takes it away before the host goes. RunSaver blocks the test's thread, so the
 * loop tests first set timers on the preview whose callbacks close it, destroy the host or sample
 * processor time from inside that loop. The callbacks and tests share the host handle and the two
 * time samples through globals.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/ModuleManager.h"
#include "saver/ScreensaverApplication.h"
#include "tests/saver/InterfaceArchiveTest.h"
#include "tests/saver/TestScreensaver.h"

using namespace Qyx;
using QyxTest::TestScreensaver;

namespace
{

// Global because a timer callback has no parameter for user data. It is set to null once the host
// is destroyed, so that a later tick does not use a dead handle.
HWND g_host = nullptr;

// Stands in for the display control panel, which owns the preview's parent.
HWND MakeHost()
{
    // The window starts hidden, as WS_VISIBLE is not given. 300 x 200 is the outer size, so the
    // client area is smaller.
    return CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Destroying the host also destroys its child, the preview, and with that the timer that called
// this.
void CALLBACK DestroyHost(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_host)
        DestroyWindow(g_host);
    g_host = nullptr;
}

void CALLBACK CloseTarget(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    // Posted rather than sent, so that the close reaches the preview through the loop under test.
    PostMessageA(window, WM_CLOSE, 0, 0);
}

Pointer<TestScreensaver> PreviewIn(HWND host)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // The handle travels as a decimal number after /p; a null host gives "/p 0".
    std::string line = "vellmora.scr /p " + std::to_string(reinterpret_cast<intptr_t>(host));
    saver->ParseCommandLineText(line.c_str());
    return saver;
}

}

TEST(PreviewWindow, FillsTheHostsClientArea)
{
    g_host = MakeHost();
    ASSERT_NE(g_host, nullptr);
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->mode, MODE_PREVIEW);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(GetParent(preview), g_host);
    RECT host = {};
    RECT child = {};
    GetClientRect(g_host, &host);
    GetWindowRect(preview, &child);
    // One rectangle is in client and the other in screen coordinates, so only the sizes can be
    // compared.
    EXPECT_EQ(child.right - child.left, host.right - host.left);
    EXPECT_EQ(child.bottom - child.top, host.bottom - host.top);
    char name[128] = {0};
    GetClassNameA(preview, name, sizeof(name));
    EXPECT_STREQ(name, "VASMORELSTUDIO 3D SCREENSAVER APPLICATION");

    EXPECT_EQ(saver->DestroyWindows(), 0);
    EXPECT_FALSE(IsWindow(preview));
    WNDCLASSA windowClass = {};
    // DestroyWindows must unregister the class as well as destroy the window.
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "VASMORELSTUDIO 3D SCREENSAVER APPLICATION", &windowClass));
    DestroyWindow(g_host);
    g_host = nullptr;
}

TEST(PreviewWindow, TheClassIsNamedByTheAppNameText)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    saver->UiTexts.Insert(String("AppName"), String("Preview Test Saver"));
    ASSERT_EQ(saver->CreateWindows(), 0);
    char name[128] = {0};
    GetClassNameA(static_cast<HWND>(saver->previewWindow), name, sizeof(name));
    EXPECT_STREQ(name, "Preview Test Saver");
    saver->DestroyWindows();
    DestroyWindow(g_host);
    g_host = nullptr;
}

TEST(PreviewWindow, WithoutAHostNoChildIsMade)
{
    Pointer<TestScreensaver> saver = PreviewIn(nullptr);
    // Cleared by hand, so that the test does not rest on how "/p 0" is parsed.
    saver->hostWindow = nullptr;
    EXPECT_EQ(saver->CreateWindows(), 1);
    EXPECT_EQ(saver->previewWindow, nullptr);
    EXPECT_EQ(saver->DestroyWindows(), 0);
}

TEST(PreviewLoop, EndsOnCloseAfterTheStartWait)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    saver->running = true;
    SetTimer(preview, 2, 800, &CloseTarget);
    DWORD start = GetTickCount();
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_FALSE(saver->running);
    EXPECT_EQ(PreviewStartPending, 0);
    // The close comes at 800 ms; the 100 ms below that are slack for coarse ticks. The unsigned
    // difference stays right even if the tick count wraps.
    EXPECT_GE(GetTickCount() - start, 700u);
    // The close only ended the run; the window goes with DestroyWindows.
    EXPECT_TRUE(IsWindow(preview));
    saver->DestroyWindows();
    DestroyWindow(g_host);
    g_host = nullptr;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(PreviewLoop, AHostThatDestroysThePreviewEarlyEndsTheWait)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    saver->running = true;
    // Before the preview's own 500 ms timer.
    SetTimer(preview, 2, 100, &DestroyHost);
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_FALSE(saver->running);
    EXPECT_FALSE(IsWindow(preview));
    // Cleaning up must still succeed when the window is already gone.
    EXPECT_EQ(saver->DestroyWindows(), 0);
    // The flag is global: clearing it keeps a wait that was cut short from reaching into later
    // tests.
    PreviewStartPending = 0;
    // The tests share this thread, so its priority is put back to normal for those that follow.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

namespace
{

// The preview thread's processor time in milliseconds.
double ThreadProcessorMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        // A FILETIME counts units of 100 ns in two 32-bit halves, so 10000 units make a
        // millisecond: 156250 becomes 15.625.
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

double g_idleFrom = 0.0;
double g_idleTo = 0.0;

void CALLBACK StartMeasuring(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    g_idleFrom = ThreadProcessorMs();
}

void CALLBACK StopMeasuringAndClose(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    g_idleTo = ThreadProcessorMs();
    PostMessageA(window, WM_CLOSE, 0, 0);
}

}

// The control panel shows the preview for as long as it is open: between messages the loop
// sleeps, where it once polled a whole core away.
TEST(PreviewLoop, AnIdlePreviewTakesNoProcessorTime)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    saver->running = true;
    // A second without messages, after the start's 500 ms wait.
    SetTimer(preview, 2, 700, &StartMeasuring);
    // The id must differ from the first timer's, as a second timer with the same window and id
    // would replace it.
    SetTimer(preview, 3, 1700, &StopMeasuringAndClose);
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_FALSE(saver->running);
    // Shows that the closing callback took its sample; with both samples still 0 the next check
    // would pass without measuring anything.
    EXPECT_GT(g_idleTo, 0.0);
    // At most a tenth of the second between the samples, which leaves room for coarse accounting
    // yet fails a loop that polls.
    EXPECT_LT(g_idleTo - g_idleFrom, 100.0);
    saver->DestroyWindows();
    DestroyWindow(g_host);
    g_host = nullptr;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(PreviewLoop, AHostThatDestroysThePreviewLaterEndsTheRun)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    saver->running = true;
    // After the start's wait, while the loop sleeps.
    SetTimer(preview, 2, 800, &DestroyHost);
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_FALSE(saver->running);
    EXPECT_FALSE(IsWindow(preview));
    EXPECT_EQ(saver->DestroyWindows(), 0);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(PreviewLoop, SystemCommandsEndTheRunButAScreenSaveIsSwallowed)
{
    g_host = MakeHost();
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    saver->running = true;
    // Sent on the window's own thread, the message goes straight to its procedure, so no loop has
    // to run and running is set by hand above.
    EXPECT_EQ(SendMessageA(preview, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_TRUE(saver->running);
    EXPECT_EQ(SendMessageA(preview, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
    EXPECT_FALSE(saver->running);
    saver->DestroyWindows();
    DestroyWindow(g_host);
    g_host = nullptr;
}

namespace
{

using PreviewPictureTest = QyxTest::InterfaceArchiveTest;

}

// Needs the fixture's engine and attached archive, as the preview has to find a picture to paint.
TEST_F(PreviewPictureTest, ThePictureFillsTheClientArea)
{
    g_host = MakeHost();
    // A child of a hidden host is not visible either, and would have no pixels to read back.
    ShowWindow(g_host, SW_SHOW);
    Pointer<TestScreensaver> saver = PreviewIn(g_host);
    ASSERT_EQ(saver->CreateWindows(), 0);
    HWND preview = static_cast<HWND>(saver->previewWindow);
    InvalidateRect(preview, nullptr, FALSE);
    // Paints at once, since no message loop runs here to deliver the paint.
    UpdateWindow(preview);
    RECT client = {};
    GetClientRect(preview, &client);
    HDC dc = GetDC(preview);
    // The generated picture's band covers rows 85 to 115 of its 115, its sky the rows above.
    COLORREF band = GetPixel(dc, client.right / 2, client.bottom * 100 / 115);
    // Near the top left, so in the sky. The band's point is row 100 of 115 scaled to the client
    // height: at a height of 161 that is y 140, inside the band's 119 to 160.
    COLORREF corner = GetPixel(dc, 2, 2);
    ReleaseDC(preview, dc);
    EXPECT_EQ(band, RGB(0x30, 0x40, 0x60));
    EXPECT_NE(corner, RGB(0x30, 0x40, 0x60));
    // GetPixel returns CLR_INVALID for a point it cannot read, which would satisfy the check above
    // by itself.
    EXPECT_NE(corner, CLR_INVALID);
    saver->DestroyWindows();
    DestroyWindow(g_host);
    g_host = nullptr;
}
