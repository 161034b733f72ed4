#ifndef QYX_SETTINGSDIALOG_H
#define QYX_SETTINGSDIALOG_H

#include <cstdint>
#include <windows.h>

namespace Qyx
{

class ScreensaverApplication;
struct VideoMode;

// Controls of the configuration dialog (resource 113).
enum SettingsControl : int32_t
{
    SETTINGS_MODE_BOX = 1016,
    SETTINGS_MODE_LIST = 1011,
    SETTINGS_USE_DESKTOP = 11012,
    SETTINGS_SOUND_BOX = 11017,
    SETTINGS_VOLUME_LABEL = 11023,
    SETTINGS_VOLUME = 1020,
    SETTINGS_MUSIC = 1021,
    SETTINGS_SFX = 11022,
    SETTINGS_GRAPHICS_BOX = 21018,
    SETTINGS_GAMMA_LABEL = 11106,
    SETTINGS_GAMMA_PERCENT = 11118,
    SETTINGS_GAMMA = 1046,
    SETTINGS_MISC_BOX = 11019,
    SETTINGS_SHOW_FPS = 1044,
    SETTINGS_EXIT_ON_MOUSE = 1045,
    SETTINGS_SHOW_TIME = 1119,
    SETTINGS_HOUR24 = 1112,
    SETTINGS_HOUR12 = 1111,
    SETTINGS_PICTURE = 1036,
    SETTINGS_PRODUCTS_BOX = 1022,
    SETTINGS_PRODUCTS = 1025,
    SETTINGS_VISIT = 1061,
    SETTINGS_ABOUT = 1062,
    SETTINGS_RESTORE_DEFAULTS = 1063
};

// The configuration dialog over the application's current settings: every control is set
// from them, each change goes straight back into them, and OK saves them.
class SettingsDialog
{
public:
    explicit SettingsDialog(ScreensaverApplication& application);

    // The dialog procedure; a message it does not end itself goes on to the application's
    // OnSettingsDialogMessage, whose answer it returns.
    int SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Sets every control from the current settings (also after Restore Defaults).
    int FillSettingsDialog(HWND dialog);

    // The mode of the selected item, or null when none is selected.
    static const VideoMode* GetSelectedMode(HWND list);
    // Whether the list has an item of exactly that text.
    static bool HasItem(HWND list, const char* text);
    // Opens text with the shell's "open" verb.
    static INT_PTR OpenUrl(const char* text);

    // Set until the dialog first centres itself on the desktop; once per process.
    static bool centringPending;

private:
    void SetTexts(HWND dialog);
    void LayOut(HWND dialog);
    void FillModeList(HWND dialog);
    void ShowGamma(HWND dialog);
    void EnableVolume(HWND dialog);

    ScreensaverApplication& m_application;
};

}

#endif
