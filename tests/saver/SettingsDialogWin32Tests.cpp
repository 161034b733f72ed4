/*
 * Drives the real settings dialog through its window messages and checks three things: what the
 * controls show, what reaches the saver's settings, and what reaches the registry. Each fixture
 * installs a recording renderer with a fixed mode list, creates a screensaver and redirects its
 * registry path to a test key. Tests prepare `saver->settings` first and then call Run, whose
 * script works on the open dialog and ends by posting IDOK or IDCANCEL. The final tests need no
 * settings fixture or use the scene screensaver, with its archive picture and temporary bitmap
 * file. The global renderer and the dialog's centring flag are shared by the whole process, so
 * every fixture SetUp sets both again.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>
#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/ModuleManager.h"
#include "render/Renderer.h"
#include "saver/SceneScreensaver.h"
#include "saver/ScreensaverProcedures.h"
#include "saver/SettingsDialog.h"
#include "tests/saver/DialogDriver.h"
#include "tests/saver/InterfaceArchiveTest.h"
#include "tests/saver/TestScreensaver.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::DialogDriver;
using QyxTest::TestScreensaver;

namespace
{

// Lies under HKEY_CURRENT_USER. The first fixture deletes it before and after each test, so a
// value found there was saved by that test.
const char* const TestKeyPath = "Software\\VASMOREL Studio\\Dialog Tests";

VideoMode Mode(int32_t width, int32_t height, bool fullScreen, int32_t colorBits, int32_t depthBits)
{
    VideoMode mode;
    mode.width = width;
    mode.height = height;
    mode.fullScreen = fullScreen;
    mode.colorBits = colorBits;
    mode.depthBits = depthBits;
    return mode;
}

// The settings dialog of the given application, found once its window is shown.
INT_PTR RunSettings(ScreensaverApplication* application, std::function<void(HWND)> script)
{
    // The finder gives null until `previewWindow` holds a visible window, so the script never
    // meets a dialog that is still being built. It keeps a raw pointer, so the caller must hold
    // the application until Run returns.
    return DialogDriver::Run(DIALOG_SETTINGS, nullptr, &SettingsDialogProc,
                             [application] {
                                 HWND dialog = static_cast<HWND>(application->previewWindow);
                                 return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
                             },
                             std::move(script));
}

// A control that does not exist also reads as unchecked, so a false answer alone does not prove
// that the control is there.
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id)
{
    // IsWindowEnabled gives FALSE for a null handle, so a wrong id looks the same as a disabled
    // control.
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

int32_t Position(HWND dialog, int id)
{
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

void Click(HWND dialog, int id)
{
    // Sends the dialog the notification a button would send, without touching the button itself.
    // That is enough for push buttons; the check boxes and radio buttons get BM_CLICK instead,
    // which also changes their own state. The call returns only when the dialog has handled the
    // command.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// What a user's drag leaves: the trackbar at its new place and its notification.
void Slide(HWND dialog, int id, int32_t position)
{
    HWND trackbar = GetDlgItem(dialog, id);
    // TBM_SETPOS moves the knob but tells the parent nothing, so the release notification below
    // has to be sent by hand for the dialog to take over the new value.
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    NMHDR header = {trackbar, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_RELEASEDCAPTURE)};
    // Sent and not posted: `header` lives on this stack frame and must outlast the handling.
    SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// Reads the combo box in list order. The buffer holds 255 characters and CB_GETLBTEXT takes no
// size, so longer entries must not be read through this helper; the mode texts have about fifteen.
std::vector<std::string> Items(HWND dialog)
{
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, SETTINGS_MODE_LIST);
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
        char text[256] = {0};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

std::string Selected(HWND dialog)
{
    HWND list = GetDlgItem(dialog, SETTINGS_MODE_LIST);
    LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // No selection becomes an empty string, which no mode text equals. CB_ERR is -1 and must not
    // reach the index below.
    if (index == CB_ERR)
        return std::string();
    return Items(dialog)[static_cast<size_t>(index)];
}

// Fails alike for a missing key and a missing value, which is how tests show that nothing was
// saved. `value` means something only after a true result. The stored type is not checked.
bool ReadDword(const char* name, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, TestKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = sizeof(value);
    bool ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Gives each test a screensaver on known defaults, a fixed list of seven modes and an empty
// registry key.
class SettingsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an aborted earlier run may have left; the result is ignored because the key
        // is normally absent.
        RegDeleteKeyA(HKEY_CURRENT_USER, TestKeyPath);
        renderer = new QyxTest::RecordingRenderer();
        // A windowed entry, one too small, two 640x480x32 that differ in depth only, and the
        // desktop's 1024x768x32 behind the others.
        renderer->AddMode(Mode(0, 0, false, 32, 24));
        renderer->AddMode(Mode(320, 240, true, 32, 24));
        renderer->AddMode(Mode(640, 480, true, 32, 24));
        renderer->AddMode(Mode(640, 480, true, 32, 16));
        renderer->AddMode(Mode(800, 600, true, 32, 24));
        renderer->AddMode(Mode(800, 600, true, 16, 24));
        renderer->AddMode(Mode(1024, 768, true, 32, 24));
        // An index into the modes added above, counted from 0, so 6 is the 1024x768x32 entry.
        // Adding or moving a mode means changing this number and the expected lists.
        renderer->SetDesktopMode(6);
        GlobalRenderer = renderer;

        saver = new TestScreensaver();
        ASSERT_EQ(saver->LoadLocalData(), 0);
        // Set after LoadLocalData so that the test key is the path in force when a test saves.
        saver->RegistryPath = String(TestKeyPath);
        saver->defaultSettings = ScreensaverSettings();
        // Volume 50 and gamma 0 are the values the restore test expects back, and gamma 0 is what
        // the label shows as "100%".
        saver->defaultSettings.Volume = 50;
        saver->defaultSettings.Gamma = 0;
        saver->ApplyDefaults();
        // Leaves the dialog uncentred, except in the one test that sets the flag itself.
        SettingsDialog::centringPending = false;
    }

    void TearDown() override
    {
        // The saver is released while the global renderer is still set; the fixture's own
        // reference to the renderer goes last.
        saver = nullptr;
        GlobalRenderer = nullptr;
        renderer = nullptr;
        RegDeleteKeyA(HKEY_CURRENT_USER, TestKeyPath);
    }

    INT_PTR Run(std::function<void(HWND)> script) { return RunSettings(saver, std::move(script)); }

    Pointer<QyxTest::RecordingRenderer> renderer;
    Pointer<TestScreensaver> saver;
};

}

TEST_F(SettingsDialogTest, EveryTextComesFromTheInterfaceTexts)
{
    // Pairs a control with its text. The id is also printed on failure, since the loop would not
    // otherwise tell which control was wrong.
    struct Expected
    {
        int id;
        const char* text;
    };
    const Expected expected[] = {
        {SETTINGS_MODE_BOX, "Video Mode"},
        {SETTINGS_USE_DESKTOP, "Use Desktop Settings"},
        {SETTINGS_SOUND_BOX, "Sound Control"},
        {SETTINGS_VOLUME_LABEL, "Volume"},
        {SETTINGS_MUSIC, "Enable Music"},
        {SETTINGS_SFX, "Enable SFX"},
        {SETTINGS_GRAPHICS_BOX, "Graphics"},
        {SETTINGS_GAMMA_LABEL, "Gamma Control:"},
        {SETTINGS_GAMMA_PERCENT, "100%"},
        {SETTINGS_MISC_BOX, "Misc Options"},
        {SETTINGS_SHOW_FPS, "Show FPS"},
        {SETTINGS_EXIT_ON_MOUSE, "Exit on Mouse Move"},
        {SETTINGS_SHOW_TIME, "Show Time"},
        {SETTINGS_HOUR24, "24h format"},
        {SETTINGS_HOUR12, "12h format"},
        {SETTINGS_PRODUCTS_BOX, "Products"},
        {SETTINGS_PRODUCTS, "Visit our official web-site for more great 3D screensavers"},
        {SETTINGS_VISIT, "Visit..."},
        {SETTINGS_ABOUT, "About..."},
        {SETTINGS_RESTORE_DEFAULTS, "Restore Defaults"},
        {IDOK, "OK"},
        {IDCANCEL, "Cancel"},
    };
    std::string caption;
    std::vector<std::string> texts;
    INT_PTR result = Run([&](HWND dialog) {
        caption = DialogDriver::Text(dialog);
        for (const Expected& item : expected)
            texts.push_back(DialogDriver::ItemText(dialog, item.id));
        // Posted and not sent, so the dialog ends only after the script has returned and the
        // window stays valid for the script's whole length.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The dialog's result is 2 after Cancel and 1 after OK, the same numbers as IDCANCEL and IDOK.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(caption, "Vellmora 3D Screensaver Configuration");
    ASSERT_EQ(texts.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], expected[i].text) << "control " << expected[i].id;
    // The dialog's handle goes with the dialog.
    EXPECT_EQ(saver->previewWindow, nullptr);
}

TEST_F(SettingsDialogTest, AMissingKeyKeepsTheTemplatesText)
{
    // With every text gone and only one put back, "Frames" must come from the table and the rest
    // from the template. "Settings" and "Video Mode Selection" differ from the interface texts, so
    // they show which source was used; "OK" is the same in both.
    saver->UiTexts.RemoveAll();
    saver->UiTexts.Insert(String("Mes_Settings_ShowFPS"), String("Frames"));
    std::vector<std::string> texts;
    Run([&](HWND dialog) {
        texts = {DialogDriver::Text(dialog), DialogDriver::ItemText(dialog, SETTINGS_MODE_BOX),
                 DialogDriver::ItemText(dialog, SETTINGS_GAMMA_LABEL), DialogDriver::ItemText(dialog, SETTINGS_SHOW_FPS),
                 DialogDriver::ItemText(dialog, IDOK)};
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"Settings", "Video Mode Selection", "Gamma Control : ", "Frames", "OK"}));
}

TEST_F(SettingsDialogTest, TheControlsShowTheCurrentSettingsInTheFinalLayout)
{
    // These values are set before the dialog opens, because it fills its controls from the
    // settings as it starts.
    saver->settings.ShowFPS = true;
    saver->settings.ExitOnMouseMove = false;
    saver->settings.ShowTime = false;
    saver->settings.UseDesktopSettings = false;
    saver->settings.Music = false;
    saver->settings.SFX = true;
    saver->settings.Hour24 = false;
    saver->settings.Volume = 35;
    saver->settings.Gamma = -40;
    saver->settings.Width = 800;
    saver->settings.Height = 600;
    saver->settings.ColorDepth = 16;
    Run([&](HWND dialog) {
        DialogDriver::Pump();
        EXPECT_TRUE(Checked(dialog, SETTINGS_SHOW_FPS));
        EXPECT_FALSE(Checked(dialog, SETTINGS_EXIT_ON_MOUSE));
        EXPECT_FALSE(Checked(dialog, SETTINGS_SHOW_TIME));
        // Both hour buttons are disabled because the time is off, yet they still show the stored
        // 12-hour choice.
        EXPECT_FALSE(Enabled(dialog, SETTINGS_HOUR12));
        EXPECT_FALSE(Enabled(dialog, SETTINGS_HOUR24));
        EXPECT_TRUE(Checked(dialog, SETTINGS_HOUR12));
        EXPECT_FALSE(Checked(dialog, SETTINGS_HOUR24));
        EXPECT_FALSE(Checked(dialog, SETTINGS_MUSIC));
        EXPECT_TRUE(Checked(dialog, SETTINGS_SFX));
        // Music is off here, but sound effects alone keep the volume usable.
        EXPECT_TRUE(Enabled(dialog, SETTINGS_VOLUME));
        EXPECT_FALSE(Checked(dialog, SETTINGS_USE_DESKTOP));
        EXPECT_TRUE(Enabled(dialog, SETTINGS_MODE_LIST));
        EXPECT_EQ(Position(dialog, SETTINGS_VOLUME), 35);
        EXPECT_EQ(Position(dialog, SETTINGS_GAMMA), -40);
        EXPECT_EQ(SendDlgItemMessageA(dialog, SETTINGS_GAMMA, TBM_GETRANGEMIN, 0, 0), -100);
        EXPECT_EQ(SendDlgItemMessageA(dialog, SETTINGS_GAMMA, TBM_GETRANGEMAX, 0, 0), 100);
        // The label is gamma plus 100, so -40 reads as 60%.
        EXPECT_EQ(DialogDriver::ItemText(dialog, SETTINGS_GAMMA_PERCENT), "60%");
        // Found from width, height and colour depth together: the list also has 800x600x32bits,
        // which differs in depth only.
        EXPECT_EQ(Selected(dialog), "800x600x16bits");

        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

namespace
{

// Gives a control's rectangle in the dialog's client coordinates. GetWindowRect answers in screen
// coordinates, and a RECT is laid out as two POINTs, so one call with a count of 2 converts both
// corners.
RECT InDialog(HWND dialog, HWND control)
{
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// EnumChildWindows passes its last argument through unchanged, here the address of the vector.
// Returning TRUE keeps the enumeration going; FALSE would end it at the first control.
BOOL CALLBACK CollectControl(HWND control, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
    return TRUE;
}

}

// Under Wine's dialog font a dialog unit is wider than the 1.5 pixels the fixed window size
// was made for: the window grows to the template's own size instead of cutting off the
// picture frame and the About button.
TEST_F(SettingsDialogTest, EveryControlLiesInsideTheFinalLayout)
{
    Run([&](HWND dialog) {
        RECT client = {};
        GetClientRect(dialog, &client);
        std::vector<HWND> controls;
        EnumChildWindows(dialog, &CollectControl, reinterpret_cast<LPARAM>(&controls));
        // The 22 controls of the text table above, the mode list, the two trackbars and the
        // picture frame. The count also keeps the loop below from passing on an empty list, and it
        // must follow the template when a control is added.
        EXPECT_EQ(controls.size(), 26u);
        for (HWND control : controls)
        {
            RECT rect = InDialog(dialog, control);
            const int id = GetDlgCtrlID(control);
            EXPECT_GE(rect.left, client.left) << id;
            EXPECT_GE(rect.top, client.top) << id;
            EXPECT_LE(rect.right, client.right) << id;
            EXPECT_LE(rect.bottom, client.bottom) << id;
        }
        RECT window = {};
        GetWindowRect(dialog, &window);
        // Lower bounds only, since the font may make the window larger than 590 by 425.
        EXPECT_GE(window.right - window.left, 590);
        EXPECT_GE(window.bottom - window.top, 425);

        // The lower row: one line below the products box, each button in its column above.
        RECT products = InDialog(dialog, GetDlgItem(dialog, SETTINGS_PRODUCTS_BOX));
        RECT restore = InDialog(dialog, GetDlgItem(dialog, SETTINGS_RESTORE_DEFAULTS));
        RECT ok = InDialog(dialog, GetDlgItem(dialog, IDOK));
        RECT cancel = InDialog(dialog, GetDlgItem(dialog, IDCANCEL));
        EXPECT_GT(restore.top, products.bottom);
        EXPECT_EQ(ok.top, restore.top);
        EXPECT_EQ(cancel.top, restore.top);
        EXPECT_EQ(ok.left, InDialog(dialog, GetDlgItem(dialog, SETTINGS_VISIT)).left);
        EXPECT_EQ(cancel.left, InDialog(dialog, GetDlgItem(dialog, SETTINGS_ABOUT)).left);
        EXPECT_LT(restore.left, InDialog(dialog, GetDlgItem(dialog, SETTINGS_PRODUCTS)).left);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

TEST_F(SettingsDialogTest, TheModeListHoldsEachFullScreenTextOnce)
{
    std::vector<std::string> items;
    std::string selected;
    Run([&](HWND dialog) {
        items = Items(dialog);
        selected = Selected(dialog);
        // The list is disabled while the desktop's mode is in use, but it still shows that mode as
        // selected.
        EXPECT_FALSE(Enabled(dialog, SETTINGS_MODE_LIST));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Seven modes leave four texts: the windowed entry and 320x240 are dropped, and the two
    // 640x480x32 modes share one text because the depth buffer is not part of it. The order is the
    // renderer's.
    EXPECT_EQ(items, (std::vector<std::string>{"640x480x32bits", "800x600x32bits", "800x600x16bits", "1024x768x32bits"}));
    EXPECT_EQ(selected, "1024x768x32bits");
}

TEST_F(SettingsDialogTest, OkWithDesktopSettingsStoresTheDesktopModeAndSaves)
{
    // 640x480x16 is neither the desktop's mode nor in the list, so the values checked below can
    // only come from OK storing the desktop mode.
    saver->settings.Width = 640;
    saver->settings.Height = 480;
    saver->settings.ColorDepth = 16;
    INT_PTR result = Run([&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(saver->settings.Width, 1024);
    EXPECT_EQ(saver->settings.Height, 768);
    EXPECT_EQ(saver->settings.ColorDepth, 32);
    // The same numbers must have reached the registry and not only the settings in memory.
    DWORD value = 0;
    ASSERT_TRUE(ReadDword("Width", value));
    EXPECT_EQ(value, 1024u);
    ASSERT_TRUE(ReadDword("ColorDepth", value));
    EXPECT_EQ(value, 32u);
}

TEST_F(SettingsDialogTest, OkWithoutASelectedModeKeepsTheSize)
{
    saver->settings.UseDesktopSettings = false;
    // No mode in the list is 1280x1024, so nothing is selected and OK has no mode to take a size
    // from. The stored size must survive that.
    saver->settings.Width = 1280;
    saver->settings.Height = 1024;
    INT_PTR result = Run([&](HWND dialog) {
        EXPECT_EQ(Selected(dialog), "");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(saver->settings.Width, 1280);
    EXPECT_EQ(saver->settings.Height, 1024);
}

// Each control writes to `saver->settings` at once, so after Cancel the changes are still in
// memory. What Cancel leaves out is the write to the registry.
TEST_F(SettingsDialogTest, ChangesGoIntoTheSettingsAndCancelSavesNothing)
{
    INT_PTR result = Run([&](HWND dialog) {
        SendDlgItemMessageA(dialog, SETTINGS_SHOW_FPS, BM_CLICK, 0, 0);
        SendDlgItemMessageA(dialog, SETTINGS_EXIT_ON_MOUSE, BM_CLICK, 0, 0);
        // Clicked before the time is switched off, because that disables both hour buttons.
        SendDlgItemMessageA(dialog, SETTINGS_HOUR12, BM_CLICK, 0, 0);
        SendDlgItemMessageA(dialog, SETTINGS_SHOW_TIME, BM_CLICK, 0, 0);
        EXPECT_FALSE(Enabled(dialog, SETTINGS_HOUR12));
        SendDlgItemMessageA(dialog, SETTINGS_USE_DESKTOP, BM_CLICK, 0, 0);
        EXPECT_TRUE(Enabled(dialog, SETTINGS_MODE_LIST));
        Slide(dialog, SETTINGS_VOLUME, 70);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(saver->settings.ShowFPS);
    EXPECT_FALSE(saver->settings.ExitOnMouseMove);
    EXPECT_FALSE(saver->settings.Hour24);
    EXPECT_FALSE(saver->settings.ShowTime);
    EXPECT_FALSE(saver->settings.UseDesktopSettings);
    EXPECT_EQ(saver->settings.Volume, 70);
    DWORD value = 0;
    EXPECT_FALSE(ReadDword("ShowFPS", value));
}

TEST_F(SettingsDialogTest, TheVolumeIsEnabledWhileMusicOrSoundIsOn)
{
    Run([&](HWND dialog) {
        // Music and sound effects both start on. Music off leaves the volume enabled, both off
        // disables it with its label, and sound effects back on enables both again.
        SendDlgItemMessageA(dialog, SETTINGS_MUSIC, BM_CLICK, 0, 0);
        EXPECT_TRUE(Enabled(dialog, SETTINGS_VOLUME));
        SendDlgItemMessageA(dialog, SETTINGS_SFX, BM_CLICK, 0, 0);
        EXPECT_FALSE(Enabled(dialog, SETTINGS_VOLUME));
        EXPECT_FALSE(Enabled(dialog, SETTINGS_VOLUME_LABEL));
        SendDlgItemMessageA(dialog, SETTINGS_SFX, BM_CLICK, 0, 0);
        EXPECT_TRUE(Enabled(dialog, SETTINGS_VOLUME));
        EXPECT_TRUE(Enabled(dialog, SETTINGS_VOLUME_LABEL));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(saver->settings.Music);
    EXPECT_TRUE(saver->settings.SFX);
}

TEST_F(SettingsDialogTest, GammaShowsAsAPercentage)
{
    // Pairs of gamma and shown percentage, including both ends of the range: -100 gives 0% and 100
    // gives 200%.
    const int32_t cases[][2] = {{-100, 0}, {0, 100}, {100, 200}, {25, 125}};
    std::vector<std::string> shown;
    std::vector<int32_t> stored;
    Run([&](HWND dialog) {
        DialogDriver::Pump();
        for (const auto& c : cases)
        {
            Slide(dialog, SETTINGS_GAMMA, c[0]);
            shown.push_back(DialogDriver::ItemText(dialog, SETTINGS_GAMMA_PERCENT));
            // Read inside the loop because each slide replaces the setting; after the run only the
            // last value would be left.
            stored.push_back(saver->settings.Gamma);
        }
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(shown[i], std::to_string(cases[i][1]) + "%");
        EXPECT_EQ(stored[i], cases[i][0]);
    }
}

namespace
{

// Where a horizontal trackbar's knob is drawn on the screen: the middle of the pixels on a
// row through the knob above the channel that are not the background's.
int DrawnKnobCentre(HWND trackbar)
{
    RECT channel = {};
    RECT thumb = {};
    SendMessageA(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT client = {};
    GetClientRect(trackbar, &client);
    // Halfway between the top of the knob and the top of the channel. The knob reaches above the
    // channel, so this row crosses the knob without touching the channel's line.
    const int row = (thumb.top + channel.top) / 2;
    HDC dc = GetDC(trackbar);
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    int first = -1;
    int last = -1;
    // Leaves out the outermost pixel column on each side, so something drawn on the edge does not
    // widen the span.
    for (int x = client.left + 1; x < client.right - 1; ++x)
    {
        if (GetPixel(dc, x, row) != background)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ReleaseDC(trackbar, dc);
    return first < 0 ? -1 : (first + last) / 2;
}

// Where the knob of that position belongs: its share of the channel, less half a knob at
// each end.
int ExpectedKnobCentre(HWND trackbar, int32_t position)
{
    RECT channel = {};
    RECT thumb = {};
    SendMessageA(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const LRESULT minimum = SendMessageA(trackbar, TBM_GETRANGEMIN, 0, 0);
    const LRESULT maximum = SendMessageA(trackbar, TBM_GETRANGEMAX, 0, 0);
    const int half = (thumb.right - thumb.left) / 2;
    const int travel = channel.right - channel.left - 2 * half;
    return channel.left + half + static_cast<int>(travel * (position - minimum) / (maximum - minimum));
}

}

// The label reads the setting; the knob must be drawn at the same place, also for the
// default of 0, whose position is the trackbar's own before the range is set.
TEST_F(SettingsDialogTest, TheGammaKnobIsDrawnWhereItsLabelSays)
{
    for (int32_t gamma : {0, -40, 60})
    {
        saver->settings.Gamma = gamma;
        int drawn = -1;
        int expected = -2;
        int width = 0;
        std::string label;
        Run([&](HWND dialog) {
            // The knob is read from the screen, so waiting messages and painting have to be dealt
            // with before any pixel is taken.
            DialogDriver::Pump();
            UpdateWindow(dialog);
            HWND trackbar = GetDlgItem(dialog, SETTINGS_GAMMA);
            RECT thumb = {};
            SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
            width = thumb.right - thumb.left;
            drawn = DrawnKnobCentre(trackbar);
            expected = ExpectedKnobCentre(trackbar, gamma);
            label = DialogDriver::ItemText(dialog, SETTINGS_GAMMA_PERCENT);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(label, std::to_string(gamma + 100) + "%");
        // The width stays 0 if the script never ran. Without this check the starting values -1 and
        // -2 would pass the tolerance below.
        EXPECT_GT(width, 0) << gamma;
        // Three pixels allow for the whole-number divisions in both helpers and for the knob's
        // shape.
        EXPECT_NEAR(drawn, expected, 3) << "gamma " << gamma;
    }
}

TEST_F(SettingsDialogTest, RestoreDefaultsRefillsWithoutSavingAndOkSavesThem)
{
    // All four values differ from the defaults, so each check after the click shows a real change.
    saver->settings.ShowFPS = true;
    saver->settings.Music = false;
    saver->settings.Volume = 10;
    saver->settings.Gamma = 60;
    INT_PTR result = Run([&](HWND dialog) {
        Click(dialog, SETTINGS_RESTORE_DEFAULTS);
        DialogDriver::Pump();
        EXPECT_FALSE(Checked(dialog, SETTINGS_SHOW_FPS));
        EXPECT_TRUE(Checked(dialog, SETTINGS_MUSIC));
        EXPECT_EQ(Position(dialog, SETTINGS_VOLUME), 50);
        EXPECT_EQ(Position(dialog, SETTINGS_GAMMA), 0);
        EXPECT_EQ(DialogDriver::ItemText(dialog, SETTINGS_GAMMA_PERCENT), "100%");
        EXPECT_EQ(Selected(dialog), "1024x768x32bits");
        DWORD value = 0;
        // The fixture deleted the key, so a value here would mean that restoring had saved by
        // itself.
        EXPECT_FALSE(ReadDword("Volume", value));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 1);
    DWORD value = 0;
    ASSERT_TRUE(ReadDword("Volume", value));
    EXPECT_EQ(value, 50u);
    // ShowFPS was true before the restore, so a stored 0 shows that OK saved the restored settings
    // and not the earlier ones.
    ASSERT_TRUE(ReadDword("ShowFPS", value));
    EXPECT_EQ(value, 0u);
}

TEST_F(SettingsDialogTest, TheDialogCentresOnTheDesktopOncePerProcess)
{
    SettingsDialog::centringPending = true;
    RECT first = {};
    RECT afterRestore = {};
    Run([&](HWND dialog) {
        GetWindowRect(dialog, &first);
        // Moves the window off the centre so that a second centring would show. The two zeros are
        // ignored because of SWP_NOSIZE.
        SetWindowPos(dialog, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Click(dialog, SETTINGS_RESTORE_DEFAULTS);
        GetWindowRect(dialog, &afterRestore);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The window it really has, whatever the font made of the template.
    const LONG left = (1024 - (first.right - first.left)) / 2;
    const LONG top = (768 - (first.bottom - first.top)) / 2;
    EXPECT_EQ(first.left, left);
    EXPECT_EQ(first.top, top);
    EXPECT_EQ(afterRestore.left, 10);
    EXPECT_EQ(afterRestore.top, 20);
    // Opening the dialog used the flag up, which is why the second run below must come up
    // somewhere else.
    EXPECT_FALSE(SettingsDialog::centringPending);

    RECT second = {};
    Run([&](HWND dialog) {
        GetWindowRect(dialog, &second);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_NE(second.left, left);
}

TEST_F(SettingsDialogTest, AboutOpensOwnedByTheDialogAndCentredOnIt)
{
    // Static because the timer procedure has to be a plain function pointer, and a lambda converts
    // to one only if it captures nothing.
    static HWND settingsDialog = nullptr;
    static HWND about = nullptr;
    static RECT aboutRect = {};
    static std::string aboutCaption;
    Run([&](HWND dialog) {
        settingsDialog = dialog;
        about = nullptr;
        // The click below does not return while the About box is open, so the box has to be
        // examined from a timer. A timer without a window is served by whatever message loop runs
        // on this thread, including the box's own.
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Timers repeat, and this one must act only once.
            KillTimer(nullptr, id);
            about = GetLastActivePopup(settingsDialog);
            // GetLastActivePopup gives back the window it was asked about when that window owns no
            // open popup. The check after the click then reports that nothing opened.
            if (about == settingsDialog)
                return;
            GetWindowRect(about, &aboutRect);
            aboutCaption = DialogDriver::Text(about);
            PostMessageA(about, WM_COMMAND, IDOK, 0);
        });
        Click(dialog, SETTINGS_ABOUT);
        RECT rect = {};
        GetWindowRect(dialog, &rect);
        EXPECT_NE(about, settingsDialog);
        // The box is 363 by 232 pixels. For a dialog 590 wide at left 100 it starts at 100 + (590
        // - 363) / 2 = 213.
        EXPECT_EQ(aboutRect.left, rect.left + (rect.right - rect.left - 363) / 2);
        EXPECT_EQ(aboutRect.top, rect.top + (rect.bottom - rect.top - 232) / 2);
        // By the time the click returns the box has been closed and destroyed, so its place and
        // caption had to be copied in the timer.
        EXPECT_FALSE(IsWindow(about));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(aboutCaption, "About");
}

TEST(SettingsDialogItems, TheSelectedModeAndTheTextLookup)
{
    // A combo box without a parent or a dialog is enough here, as both functions under test take
    // only the list's handle.
    HWND list = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SettingsDialog::GetSelectedMode(list), nullptr);
    VideoMode mode = Mode(800, 600, true, 32, 24);
    LRESULT item = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("800x600x32bits"));
    // The item carries the address of `mode`, and the same address is expected back below, so
    // `mode` must outlive its use in the list.
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&mode));
    // Adding an item does not select it, so there is still no selected mode.
    EXPECT_EQ(SettingsDialog::GetSelectedMode(list), nullptr);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    EXPECT_EQ(SettingsDialog::GetSelectedMode(list), &mode);
    EXPECT_TRUE(SettingsDialog::HasItem(list, "800x600x32bits"));
    EXPECT_FALSE(SettingsDialog::HasItem(list, "800x600x16bits"));
    // Texts of 200 characters or more are never compared.
    std::string longText(200, 'x');
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    // The text is in the list, so only the length limit can make this false.
    EXPECT_FALSE(SettingsDialog::HasItem(list, longText.c_str()));
    DestroyWindow(list);
}

TEST(SettingsDialogItems, OpenUrlGivesTheShellsAnswer)
{
    // The shell's answers up to 32 are errors: a missing file is "file not found".
    EXPECT_EQ(SettingsDialog::OpenUrl("C:\\no such folder\\nothing.none"), SE_ERR_FNF);
    // A batch file that does nothing opens: an answer above 32.
    const std::string script = QyxTest::MakeTempDir("open-url") + "\\nothing.bat";
    const std::string text = "@exit\r\n";
    ASSERT_TRUE(QyxTest::WriteFileBytes(script, std::vector<unsigned char>(text.begin(), text.end())));
    EXPECT_GT(SettingsDialog::OpenUrl(script.c_str()), 32);
}

TEST(SettingsDialogItems, ADialogThatCannotBeMadeIsAFailedRun)
{
    // No dialog 113 in that module: the system answers -1.
    Pointer<TestScreensaver> saver = new TestScreensaver();
    saver->mode = MODE_CONFIGURATION;
    // The handle of a module that is present in every Windows process, so the failure comes from
    // the missing template and not from a bad handle.
    saver->instance = GetModuleHandleA("kernel32.dll");
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(saver->RunSaver(), 1);
    // Shows that the run got into the configuration mode, so the 1 above is that mode's answer to
    // the failed dialog.
    EXPECT_TRUE(log->ContainsText("Запущен режим конфигурирования."));
}

// The shipped screensaver's hook, on the engine as the configuration mode starts it: the
// interface archive attached, so that its picture is found.
class SceneSettingsDialogTest : public QyxTest::InterfaceArchiveTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the macro makes this
        // one stop as well.
        ASSERT_NO_FATAL_FAILURE(InterfaceArchiveTest::SetUp());
        renderer = new QyxTest::RecordingRenderer();
        renderer->AddMode(Mode(1024, 768, true, 32, 24));
        renderer->SetDesktopMode(0);
        GlobalRenderer = renderer;
        saver = new SceneScreensaver();
        ASSERT_EQ(saver->LoadLocalData(), 0);
        saver->RegistryPath = String(TestKeyPath);
        SettingsDialog::centringPending = false;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the interface archive is still attached when
        // the screensaver goes.
        saver = nullptr;
        GlobalRenderer = nullptr;
        renderer = nullptr;
        InterfaceArchiveTest::TearDown();
    }

    INT_PTR Run(std::function<void(HWND)> script) { return RunSettings(saver, std::move(script)); }

    Pointer<QyxTest::RecordingRenderer> renderer;
    Pointer<SceneScreensaver> saver;
};

TEST_F(SceneSettingsDialogTest, TheHookAnswersTrueOnlyToTheInitialisation)
{
    const struct
    {
        UINT message;
        bool answer;
    } cases[] = {{WM_INITDIALOG, true}, {WM_PAINT, false}, {WM_NCPAINT, false}, {WM_SETFOCUS, false},
                 {WM_NOTIFY, false}, {WM_COMMAND, false}, {WM_TIMER, false}};
    for (const auto& c : cases)
        EXPECT_EQ(saver->OnSettingsDialogMessage(nullptr, c.message, 0, 0), c.answer) << c.message;
    // Without a dialog nothing was painted, so no picture file was written.
    EXPECT_STREQ(saver->settingsBitmapPath, "");
}

TEST_F(SceneSettingsDialogTest, TheFocusGoesToTheFirstControlNotToCancel)
{
    // The mode list is the first tab stop; while the desktop's mode is used it is disabled,
    // and the box after it is.
    for (bool desktop : {false, true})
    {
        saver->settings.UseDesktopSettings = desktop;
        HWND focus = nullptr;
        HWND expected = nullptr;
        LRESULT defaultId = 0;
        Run([&](HWND dialog) {
            // Should the dialog have lost the activation to a window of an earlier test,
            // activating it again restores the focus it had. The system activates in its own
            // time, so the focus is waited for.
            if (!GetFocus())
            {
                SetForegroundWindow(dialog);
                SetActiveWindow(dialog);
                DialogDriver::PumpUntil([] { return GetFocus() != nullptr; });
            }
            focus = GetFocus();
            // With `desktop` false the mode list is enabled and takes the focus; with it true the
            // list is disabled and the desktop box is next.
            expected = GetDlgItem(dialog, desktop ? SETTINGS_USE_DESKTOP : SETTINGS_MODE_LIST);
            defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // Without this a missing control and a missing focus would both be null and compare as
        // equal.
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(focus, expected) << desktop;
        // DM_GETDEFID puts the default button's id in the low word and a flag in the high word, so
        // the whole result would not equal IDOK.
        EXPECT_EQ(LOWORD(defaultId), IDOK);
    }
}

TEST_F(SceneSettingsDialogTest, ThePictureIsPaintedIntoItsFrameThroughOneTemporaryFile)
{
    COLORREF band = 0;
    COLORREF circle = 0;
    COLORREF outside = 0;
    std::string path;
    bool fileDuringRun = false;
    Run([&](HWND dialog) {
        // Makes the whole dialog repaint, so that the pixels read below come from a completed
        // painting.
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
        DialogDriver::Pump();
        HWND frame = GetDlgItem(dialog, SETTINGS_PICTURE);
        RECT client = {};
        GetClientRect(frame, &client);
        // The picture (255 x 273) has a light circle about (128, 120) and a band from row 200
        // down, whatever the stretch.
        band = PixelOf(frame, client.right / 2, client.bottom * 240 / 273);
        circle = PixelOf(frame, client.right * 128 / 255, client.bottom * 120 / 273);
        // A point near the dialog's corner, outside the frame, to show that the picture does not
        // spill over the dialog.
        outside = PixelOf(dialog, 2, 2);
        path = saver->settingsBitmapPath;
        fileDuringRun = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(band, RGB(0x30, 0x40, 0x60));
    EXPECT_EQ(circle, RGB(0xe0, 0xe0, 0xff));
    EXPECT_NE(outside, band);
    char folder[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, folder);
    ASSERT_EQ(path.find(folder), 0u);
    // GetTempPathA ends its answer with a backslash, so the three characters after the folder are
    // the start of the file's name.
    EXPECT_EQ(path.substr(std::string(folder).size(), 3), "NEW");
    EXPECT_TRUE(fileDuringRun);
    // The path stays for the rest of the run; the file goes with the screensaver.
    EXPECT_EQ(path, saver->settingsBitmapPath);
    // Drops the fixture's reference, which destroys the screensaver and its file with it. `path`
    // is a copy of its own, so it can still be used for the check afterwards.
    saver = nullptr;
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}
