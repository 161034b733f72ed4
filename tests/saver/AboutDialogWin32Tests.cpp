/*
 * Runs the real About dialog under a script and paints InterfacePicture into plain windows, then
 * checks texts, results and pixels. RunAbout gives the driver two callbacks: About, which searches
 * the thread's windows and passes its match through g_about, and the test's script, which works on
 * the box found. The scripts copy what they see into the test's locals, because the box is gone
 * when the checks run, and they finish by posting IDOK. The picture tests follow one temporary
 * file from the first Paint to the end of its owner.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>
#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/ModuleManager.h"
#include "saver/InterfacePicture.h"
#include "saver/ScreensaverProcedures.h"
#include "tests/saver/DialogDriver.h"
#include "tests/saver/InterfaceArchiveTest.h"
#include "tests/saver/TestScreensaver.h"

using namespace Qyx;
using QyxTest::DialogDriver;
using QyxTest::TestScreensaver;

namespace
{

// The enumeration callback can only say go on or stop, so the window it finds travels through this
// variable.
HWND g_about = nullptr;

// The About box has no handle of its own in the application: the thread's visible dialog
// with the About box's picture frame and last line.
BOOL CALLBACK FindAbout(HWND window, LPARAM)
{
    char name[32] = {0};
    GetClassNameA(window, name, sizeof(name));
    // "#32770" is the class Windows gives to its standard dialogs, so the two control checks are
    // what tell this box from another dialog.
    if (std::string(name) == "#32770" && IsWindowVisible(window) && GetDlgItem(window, ABOUT_PICTURE)
        && GetDlgItem(window, ABOUT_FIRST_LINE + ABOUT_LINE_COUNT - 1))
    {
        g_about = window;
        // Stopping here keeps the first match.
        return FALSE;
    }
    return TRUE;
}

HWND About()
{
    // Without the reset, a search that finds nothing would return the handle of an earlier box.
    g_about = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindAbout, 0);
    return g_about;
}

INT_PTR RunAbout(std::function<void(HWND)> script)
{
    return DialogDriver::Run(DIALOG_ABOUT, nullptr, &AboutDialogProc, &About, std::move(script));
}

using PictureTest = QyxTest::InterfaceArchiveTest;

}

TEST(AboutDialog, TheTextsComeFromTheInterfaceTexts)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    ASSERT_EQ(saver->LoadLocalData(), 0);
    std::vector<std::string> texts;
    INT_PTR result = RunAbout([&](HWND about) {
        texts.push_back(DialogDriver::Text(about));
        texts.push_back(DialogDriver::ItemText(about, IDOK));
        for (int i = 0; i < ABOUT_LINE_COUNT; ++i)
            texts.push_back(DialogDriver::ItemText(about, ABOUT_FIRST_LINE + i));
        // Posted, not sent: the command waits in the queue, so the box does not close inside this
        // call.
        PostMessageA(about, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 1);
    // Title, OK button and eight lines make ten texts, so line n stands at index n + 2 and
    // texts[3] is the second line.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "About");
    EXPECT_EQ(texts[1], "OK");
    EXPECT_EQ(texts[2], "Vellmora 3D Screensaver");
    EXPECT_EQ(texts[3], "");
    for (size_t i = 4; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i].empty()) << i;
}

TEST(AboutDialog, AMissingLineKeepsTheTemplateText)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Only the first line gets a text. The second has no entry, so its control still shows the
    // template's "Static".
    saver->UiTexts.Insert(String("Mes_About_String1"), String("Line one"));
    std::vector<std::string> texts;
    RunAbout([&](HWND about) {
        texts = {DialogDriver::Text(about), DialogDriver::ItemText(about, ABOUT_FIRST_LINE),
                 DialogDriver::ItemText(about, ABOUT_FIRST_LINE + 1)};
        PostMessageA(about, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"About", "Line one", "Static"}));
}

TEST(AboutDialog, OnlyOkClosesIt)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    bool openAfterEscape = false;
    bool openAfterClose = false;
    RECT rect = {};
    INT_PTR result = RunAbout([&](HWND about) {
        GetWindowRect(about, &rect);
        // IDCANCEL is the command a dialog gets for Escape. SendMessage returns once it is
        // handled, and Pump then works off what it may have queued before the box is looked at.
        SendMessageA(about, WM_COMMAND, IDCANCEL, 0);
        DialogDriver::Pump();
        openAfterEscape = IsWindowVisible(about) != FALSE;
        SendMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
        DialogDriver::Pump();
        openAfterClose = IsWindowVisible(about) != FALSE;
        PostMessageA(about, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterClose);
    // Without a configuration dialog the box stays where its template puts it.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
}

TEST_F(PictureTest, APictureGoesThroughOneTemporaryFileThatGoesWithIt)
{
    std::string path;
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 155, 115, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(target, nullptr);
    {
        InterfacePicture picture("preview.bmp");
        EXPECT_STREQ(picture.GetPath(), "");
        HDC dc = GetDC(target);
        picture.Paint(target, dc);
        // Copied into a string, because the file is looked for again after the picture and its own
        // path are gone.
        path = picture.GetPath();
        picture.Paint(target, dc);
        // A second Paint reuses the file of the first.
        EXPECT_EQ(path, picture.GetPath());
        ReleaseDC(target, dc);

        char folder[MAX_PATH] = {0};
        GetTempPathA(MAX_PATH, folder);
        EXPECT_EQ(path.find(folder), 0u);
        EXPECT_EQ(path.substr(std::string(folder).size(), 3), "NEW");
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
        // The BMP headers take 14 + 40 = 54 bytes. A row of 155 pixels at 3 bytes is 465, padded
        // to 468, and 115 rows make 53820.
        EXPECT_EQ(data.nFileSizeLow, 54u + 53820u);
        // The band across the bottom of the generated picture.
        EXPECT_EQ(PixelOf(target, 10, 105), RGB(0x30, 0x40, 0x60));
    }
    // The block above ended the picture's life, and its file went with it.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    DestroyWindow(target);
}

TEST_F(PictureTest, AMissingPictureDrawsNothing)
{
    // Filled beforehand, to show that the failing call empties the buffer.
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(InterfacePicture::WriteTemporaryFile("missing.bmp", path));
    EXPECT_STREQ(path, "");
    InterfacePicture picture("missing.bmp");
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HDC dc = GetDC(target);
    picture.Paint(target, dc);
    ReleaseDC(target, dc);
    EXPECT_STREQ(picture.GetPath(), "");
    DestroyWindow(target);
}

TEST_F(PictureTest, TheAboutBoxPaintsTheLogoIntoItsFrame)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Black differs from the expected colour, so the test also fails if the script never reads a
    // pixel.
    COLORREF band = 0;
    RunAbout([&](HWND about) {
        HWND frame = GetDlgItem(about, ABOUT_PICTURE);
        InvalidateRect(about, nullptr, TRUE);
        UpdateWindow(about);
        DialogDriver::Pump();
        RECT client = {};
        // The sampled row scales with the frame: a client height of 85 gives 85 * 135 / 170 = 67,
        // inside the band's 60 to 75.
        GetClientRect(frame, &client);
        // The logo's band lies between 120 and 150 of its 170 rows, whatever the stretch.
        band = PixelOf(frame, client.right / 2, client.bottom * 135 / 170);
        PostMessageA(about, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(band, RGB(0x30, 0x40, 0x60));
}
