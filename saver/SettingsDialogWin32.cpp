/*
 * Runs the settings window of the screensaver. WM_INITDIALOG sets the texts, lays the window out
 * and fills the controls from m_application.settings; after that, control messages write straight
 * back into that same object, so edits are in memory before OK is pressed. OK adds the selected
 * display mode and calls SaveSettings. FillSettingsDialog is the one path from settings to
 * controls, used at opening and after the defaults are restored. The mode list carries VideoMode
 * pointers from the global renderer as item data, so filling the list and reading the selection
 * depend on each other.
 */
#include "saver/SettingsDialog.h"

#include <commctrl.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "render/Renderer.h"
#include "saver/ScreensaverApplication.h"
#include "saver/ScreensaverProcedures.h"

namespace Qyx
{

// Static, so it outlives a single dialog: the first fill that finds the desktop's mode centres the
// window and clears it, and later fills leave the window where the user dragged it.
bool SettingsDialog::centringPending = true;

namespace
{

// The trackbars are common controls: their class must exist before the dialog is made.
bool RegisterCommonControls()
{
    INITCOMMONCONTROLSEX controls = {};
    // The size must be set before the call, because the library uses it to recognise the
    // structure's version.
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES;
    return InitCommonControlsEx(&controls) != FALSE;
}

// Initialised with the module's other globals, before WinMain can open a dialog. Nothing reads the
// value; it exists for the call's effect.
[[maybe_unused]] const bool g_commonControls = RegisterCommonControls();

// Ties a control to the key of its text. SetTexts walks the table, so a new control with a
// translated text needs only a row here.
struct ControlText
{
    int32_t id;
    const char* key;
};

const ControlText ControlTexts[] = {
    {SETTINGS_MODE_BOX, "Mes_Settings_Box_Mode"},
    {SETTINGS_USE_DESKTOP, "Mes_Settings_UseDesktop"},
    {SETTINGS_SOUND_BOX, "Mes_Settings_Box_Sound"},
    {SETTINGS_VOLUME_LABEL, "Mes_Settings_MusicVolume"},
    {SETTINGS_MUSIC, "Mes_Settings_EnableMusic"},
    {SETTINGS_SFX, "Mes_Settings_EnableSound"},
    {SETTINGS_GRAPHICS_BOX, "Mes_Settings_Box_Graphics"},
    {SETTINGS_GAMMA_LABEL, "Mes_Settings_Gamma"},
    {SETTINGS_MISC_BOX, "Mes_Settings_Box_Misc"},
    {SETTINGS_SHOW_FPS, "Mes_Settings_ShowFPS"},
    {SETTINGS_EXIT_ON_MOUSE, "Mes_Settings_ExitOnMouse"},
    {SETTINGS_SHOW_TIME, "Mes_Settings_ShowTime"},
    {SETTINGS_HOUR24, "Mes_Settings_24h"},
    {SETTINGS_HOUR12, "Mes_Settings_12h"},
    {SETTINGS_PRODUCTS_BOX, "Mes_Settings_Box_Products"},
    {SETTINGS_PRODUCTS, "Mes_Settings_Products"},
    {SETTINGS_VISIT, "Mes_Settings_Button_Visit"},
    {SETTINGS_ABOUT, "Mes_Settings_Button_About"},
    {SETTINGS_RESTORE_DEFAULTS, "Mes_Settings_Button_RestoreDefs"},
    {IDOK, "Mes_Button_OK"},
    {IDCANCEL, "Mes_Button_Cancel"},
};

// Item texts this long or longer are not compared.
const LRESULT LongestComparedText = 200;

// The lower row's top in dialog units, and the window's size in pixels where the template
// needs no more.
const LONG LowerRowTop = 238;
const int FixedWidth = 590;
const int FixedHeight = 425;

// A box in the indeterminate state counts as not checked.
bool IsChecked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int32_t id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, int32_t id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// The position is signed: the gamma trackbar runs from -100 to 100, so a negative result is a
// valid value and no error.
int32_t TrackbarPosition(HWND dialog, int32_t id)
{
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

// The z order stays: it is the tab order, and the first tab stop takes the focus.
void MoveControl(HWND dialog, int32_t id, int x, int y)
{
    // x and y are pixels in the dialog's client area. The two zeros are ignored because of
    // SWP_NOSIZE.
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}

SettingsDialog::SettingsDialog(ScreensaverApplication& application) : m_application(application)
{
}

// OK and Cancel answer TRUE at once. Every other message, handled here or not, goes on to
// OnSettingsDialogMessage, and its answer becomes the result; for WM_INITDIALOG that answer also
// decides whether Windows sets the default focus.
int SettingsDialog::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverSettings& settings = m_application.settings;
    switch (message)
    {
    case WM_INITDIALOG:
        SetTexts(dialog);
        m_application.previewWindow = dialog;
        // Must come before the fill, which centres the window by its measured size; a later resize
        // would leave it off centre.
        LayOut(dialog);
        FillSettingsDialog(dialog);
        break;
    case WM_DESTROY:
        // The About box centres itself on this handle; a closed dialog leaves none.
        if (m_application.previewWindow == dialog)
            m_application.previewWindow = nullptr;
        break;
    case WM_COMMAND:
        // The low word is the control's id. The notification code in the high word is not looked
        // at, so the check box cases read the box's state instead of flipping a flag, and a
        // repeated notification does no harm.
        switch (LOWORD(wParam))
        {
        case IDOK:
            // With nothing selected, as when the list is empty, the size and colour depth in the
            // settings stay as they were.
            if (const VideoMode* mode = GetSelectedMode(GetDlgItem(dialog, SETTINGS_MODE_LIST)))
            {
                settings.Width = mode->width;
                settings.Height = mode->height;
                settings.ColorDepth = mode->colorBits;
            }
            // A failed save is logged by SaveSettings.
            m_application.SaveSettings();
            // The dialog's result is 1 for OK and 2 for Cancel.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        case SETTINGS_MUSIC:
            settings.Music = IsChecked(dialog, SETTINGS_MUSIC);
            Check(dialog, SETTINGS_MUSIC, settings.Music);
            // EnableVolume looks at the settings, not at the boxes, so the new value has to be
            // stored first.
            EnableVolume(dialog);
            break;
        case SETTINGS_SFX:
            settings.SFX = IsChecked(dialog, SETTINGS_SFX);
            Check(dialog, SETTINGS_SFX, settings.SFX);
            EnableVolume(dialog);
            break;
        case SETTINGS_SHOW_FPS:
            settings.ShowFPS = IsChecked(dialog, SETTINGS_SHOW_FPS);
            break;
        case SETTINGS_EXIT_ON_MOUSE:
            settings.ExitOnMouseMove = IsChecked(dialog, SETTINGS_EXIT_ON_MOUSE);
            break;
        case SETTINGS_SHOW_TIME:
            settings.ShowTime = IsChecked(dialog, SETTINGS_SHOW_TIME);
            // The two hour buttons mean something only while the time is shown. Greying them
            // leaves Hour24 unchanged, so the choice is still there when the time is switched on
            // again.
            Enable(dialog, SETTINGS_HOUR12, settings.ShowTime);
            Enable(dialog, SETTINGS_HOUR24, settings.ShowTime);
            break;
        case SETTINGS_HOUR12:
            // Both hour buttons write the one flag Hour24, this one inverted: 12 checked gives
            // false, 24 checked gives true.
            settings.Hour24 = !IsChecked(dialog, SETTINGS_HOUR12);
            break;
        case SETTINGS_HOUR24:
            settings.Hour24 = IsChecked(dialog, SETTINGS_HOUR24);
            break;
        case SETTINGS_USE_DESKTOP:
            settings.UseDesktopSettings = IsChecked(dialog, SETTINGS_USE_DESKTOP);
            Check(dialog, SETTINGS_USE_DESKTOP, settings.UseDesktopSettings);
            Enable(dialog, SETTINGS_MODE_LIST, !settings.UseDesktopSettings);
            break;
        case SETTINGS_VOLUME:
            settings.Volume = TrackbarPosition(dialog, SETTINGS_VOLUME);
            break;
        case SETTINGS_VISIT:
            OpenUrl(m_application.main_web_site_url.GetText());
            break;
        case SETTINGS_ABOUT:
            // The template is looked up in the application's instance or, when that is null, in
            // the executable. The box is modal with this dialog as its owner, so the settings
            // cannot be used until it closes.
            DialogBoxParamA(static_cast<HINSTANCE>(m_application.instance ? m_application.instance
                                                                           : GetModuleHandleA(nullptr)),
                            MAKEINTRESOURCEA(DIALOG_ABOUT), dialog, &AboutDialogProc, 0);
            break;
        case SETTINGS_RESTORE_DEFAULTS:
            m_application.ApplyDefaults();
            // ApplyDefaults changes only the settings side here; this refill is what carries the
            // new values to the controls, so it has to follow.
            FillSettingsDialog(dialog);
            break;
        default:
            break;
        }
        break;
    case WM_NOTIFY:
        // Trackbars notify on every redraw, so each notification reads the position again.
        if (const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam))
        {
            if (header->idFrom == SETTINGS_VOLUME)
                settings.Volume = TrackbarPosition(dialog, SETTINGS_VOLUME);
            else if (header->idFrom == SETTINGS_GAMMA)
            {
                // Stored before ShowGamma, which formats the setting and does not ask the
                // trackbar.
                settings.Gamma = TrackbarPosition(dialog, SETTINGS_GAMMA);
                ShowGamma(dialog);
            }
        }
        break;
    default:
        break;
    }
    return m_application.OnSettingsDialogMessage(dialog, message, static_cast<uintptr_t>(wParam),
                                                 static_cast<intptr_t>(lParam))
        ? TRUE
        : FALSE;
}

int SettingsDialog::FillSettingsDialog(HWND dialog)
{
    const ScreensaverSettings& settings = m_application.settings;

    HWND gamma = GetDlgItem(dialog, SETTINGS_GAMMA);
    // The gamma messages are posted, not sent: they run in this order, but only once the message
    // loop gets to them after this function has returned. Code that follows here cannot yet read
    // the new position from the trackbar.
    PostMessageA(gamma, TBM_SETRANGEMAX, TRUE, 100);
    PostMessageA(gamma, TBM_SETRANGEMIN, TRUE, -100);
    // A trackbar whose position is the same across a range change keeps its knob where the
    // old range put it (0 at the left end of 0 to 100): another position first, not drawn.
    PostMessageA(gamma, TBM_SETPOS, FALSE, settings.Gamma < 100 ? settings.Gamma + 1 : settings.Gamma - 1);
    // With Gamma 0 the trackbar gets 1 undrawn and then 0 drawn. At 100 the detour is 99, because
    // 101 would be clamped to 100 and the position would again not change.
    PostMessageA(gamma, TBM_SETPOS, TRUE, settings.Gamma);
    ShowGamma(dialog);

    // The range is set before the position, because a trackbar clamps a position to the range it
    // has at that moment.
    SendDlgItemMessageA(dialog, SETTINGS_VOLUME, TBM_SETRANGEMIN, TRUE, 0);
    SendDlgItemMessageA(dialog, SETTINGS_VOLUME, TBM_SETRANGEMAX, TRUE, 100);
    SendDlgItemMessageA(dialog, SETTINGS_VOLUME, TBM_SETPOS, TRUE, settings.Volume);

    Check(dialog, SETTINGS_HOUR24, settings.Hour24);
    Check(dialog, SETTINGS_HOUR12, !settings.Hour24);
    Check(dialog, SETTINGS_SHOW_TIME, settings.ShowTime);
    Enable(dialog, SETTINGS_HOUR12, settings.ShowTime);
    Enable(dialog, SETTINGS_HOUR24, settings.ShowTime);

    Check(dialog, SETTINGS_MUSIC, settings.Music);
    Check(dialog, SETTINGS_SFX, settings.SFX);
    EnableVolume(dialog);

    Check(dialog, SETTINGS_SHOW_FPS, settings.ShowFPS);
    Check(dialog, SETTINGS_EXIT_ON_MOUSE, settings.ExitOnMouseMove);
    Check(dialog, SETTINGS_USE_DESKTOP, settings.UseDesktopSettings);
    Enable(dialog, SETTINGS_MODE_LIST, !settings.UseDesktopSettings);

    Renderer* renderer = GlobalRenderer;
    // Without a renderer or a known desktop mode the window stays put and the flag stays set, so a
    // later fill tries again.
    if (renderer && centringPending)
    {
        int32_t index = renderer->GetDesktopModeIndex();
        const VideoMode* desktop = index >= 0 ? renderer->GetVideoMode(index) : nullptr;
        if (desktop)
        {
            // The window as laid out, which the font may have made larger than the template.
            RECT window = {};
            GetWindowRect(dialog, &window);
            // A desktop of 1920 x 1080 and a window of 590 x 425 give the corner (665, 327); the
            // odd half pixel is dropped.
            SetWindowPos(dialog, nullptr, (desktop->width - (window.right - window.left)) / 2,
                         (desktop->height - (window.bottom - window.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            centringPending = false;
        }
    }

    // The list is filled after the centring, and the application is told last, when the controls
    // other than the posted gamma trackbar hold their values.
    FillModeList(dialog);
    m_application.OnSettingsDialogFilled();
    return 0;
}

// Returns the pointer that FillModeList stored with the selected item, or null when nothing is
// selected. It came from the renderer's GetVideoMode and is not the caller's to delete; it has to
// be still valid when OK reads it.
const VideoMode* SettingsDialog::GetSelectedMode(HWND list)
{
    LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return nullptr;
    LRESULT data = SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (data == CB_ERR)
        return nullptr;
    return reinterpret_cast<const VideoMode*>(data);
}

// Compares whole texts, case included, by walking the list, so filling n distinct modes costs
// about n * n / 2 comparisons.
bool SettingsDialog::HasItem(HWND list, const char* text)
{
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
        LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The length leaves out the terminator: 199 characters and the zero just fill the 200-byte
        // buffer, while 200 would run past it.
        if (length == CB_ERR || length >= LongestComparedText)
            continue;
        char item[LongestComparedText] = {0};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (std::strcmp(item, text) == 0)
            return true;
    }
    return false;
}

// ShellExecute's result is not a real handle: a value above 32 means success, a lower one is an
// error code.
INT_PTR SettingsDialog::OpenUrl(const char* text)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", text, nullptr, nullptr, SW_SHOWNORMAL));
}

// A key without a text leaves the wording of the dialog template in place, for the title as for
// the controls.
void SettingsDialog::SetTexts(HWND dialog)
{
    if (const String* title = m_application.FindUiText("Mes_Settings_Title"))
        SetWindowTextA(dialog, title->GetText());
    for (const ControlText& control : ControlTexts)
    {
        if (const String* text = m_application.FindUiText(control.key))
            SetDlgItemTextA(dialog, control.id, text->GetText());
    }
}

void SettingsDialog::LayOut(HWND dialog)
{
    // The lower row moves up to 238 dialog units, each button in its template column. Where
    // a dialog unit is 1.5 pixels that is (18, 357), (378, 357) and (474, 357), and the
    // window of 590 x 425 pixels holds the template; elsewhere (Wine's dialog font) the units
    // are larger, and the window keeps the template's own size so that nothing is cut off.
    const int32_t lowerRow[] = {SETTINGS_RESTORE_DEFAULTS, IDOK, IDCANCEL};
    for (int32_t id : lowerRow)
    {
        HWND control = GetDlgItem(dialog, id);
        RECT place = {};
        GetWindowRect(control, &place);
        // GetWindowRect gives screen coordinates, while a child is placed in its parent's client
        // area. The rectangle is converted as two points, hence the 2.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        RECT row = {0, LowerRowTop, 0, LowerRowTop};
        MapDialogRect(dialog, &row);
        // place.left is already in pixels and keeps the button's column; only the row had to be
        // converted from dialog units.
        MoveControl(dialog, id, place.left, row.top);
    }
    RECT window = {};
    GetWindowRect(dialog, &window);
    // The window only ever grows here: a template 580 pixels wide becomes 590, one 620 wide stays
    // 620. The type is spelled out because the arguments mix int and LONG.
    const int width = std::max<int>(FixedWidth, window.right - window.left);
    const int height = std::max<int>(FixedHeight, window.bottom - window.top);
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void SettingsDialog::FillModeList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, SETTINGS_MODE_LIST);
    // Emptied first, since the list is filled again after the defaults are restored. If there is
    // no renderer it stays empty, and OK then keeps the stored mode.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return;
    const ScreensaverSettings& settings = m_application.settings;
    int32_t desktop = renderer->GetDesktopModeIndex();
    for (int32_t i = 0; i < renderer->GetVideoModeCount(); ++i)
    {
        const VideoMode* mode = renderer->GetVideoMode(i);
        if (!mode || !mode->fullScreen || mode->width < 640 || mode->height < 480)
            continue;
        char text[64];
        // Gives texts such as "1920x1080x32bits". Three 32-bit numbers take at most 33 characters
        // and the fixed parts 6, so the buffer cannot be too short.
        std::snprintf(text, sizeof(text), "%dx%dx%dbits", static_cast<int>(mode->width),
                      static_cast<int>(mode->height), static_cast<int>(mode->colorBits));
        // The first mode of each text stands for the others.
        if (HasItem(list, text))
            continue;
        LRESULT item = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (item == CB_ERR || item == CB_ERRSPACE)
            continue;
        // The item's own index is used, not i: skipped modes make the two differ.
        SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(mode));
        // The desktop's mode is found by its index, so a desktop index of -1 selects nothing; a
        // mode of the user's own must match in width, height and colour depth.
        bool chosen = settings.UseDesktopSettings
            ? i == desktop
            : mode->width == settings.Width && mode->height == settings.Height
                && mode->colorBits == settings.ColorDepth;
        if (chosen)
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
}

void SettingsDialog::ShowGamma(HWND dialog)
{
    char text[32];
    // The setting runs from -100 to 100 and is shown as 0% to 200%: 0 reads "100%", -25 reads
    // "75%". The percent sign is passed as an argument, so it needs no escaping in the format.
    std::snprintf(text, sizeof(text), "%d%s", static_cast<int>(m_application.settings.Gamma + 100), "%");
    SetDlgItemTextA(dialog, SETTINGS_GAMMA_PERCENT, text);
}

// One volume serves music and effects, so the trackbar and its label are greyed only when both are
// off. Callers store a changed flag before the call.
void SettingsDialog::EnableVolume(HWND dialog)
{
    bool sound = m_application.settings.Music || m_application.settings.SFX;
    Enable(dialog, SETTINGS_VOLUME, sound);
    Enable(dialog, SETTINGS_VOLUME_LABEL, sound);
}

}
