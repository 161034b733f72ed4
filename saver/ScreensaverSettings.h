#ifndef QYX_SCREENSAVERSETTINGS_H
#define QYX_SCREENSAVERSETTINGS_H

#include <cstdint>
#include "core/String.h"

namespace Qyx
{

// The thirteen user settings, in the order the registry and the log list them. The member
// initialisers are the built-in defaults, which the defaults resource may override.
struct ScreensaverSettings
{
    bool ShowFPS = false;
    bool ExitOnMouseMove = true;
    bool ShowTime = true;
    bool UseDesktopSettings = true;
    bool Music = true;
    bool SFX = true;
    bool Hour24 = true;
    int32_t Volume = 80;
    int32_t Width = 800;
    int32_t Height = 600;
    int32_t ColorDepth = 32;
    int32_t AntiAliasing = 0;
    int32_t Gamma = 100;
};

const int32_t SETTINGS_BOOL_COUNT = 7;
const int32_t SETTINGS_INT_COUNT = 6;

// The value names, in record order.
extern const char* const SettingsBoolNames[SETTINGS_BOOL_COUNT];
extern const char* const SettingsIntNames[SETTINGS_INT_COUNT];

bool* GetSettingsBool(ScreensaverSettings& settings, int32_t index);
int32_t* GetSettingsInt(ScreensaverSettings& settings, int32_t index);

// The key path under HKEY_CURRENT_USER and the Visit button's address before the defaults
// resource names its own.
extern const char* const BuiltInRegistryPath;
extern const char* const BuiltInWebSiteUrl;

// One "key = value" pair of the defaults resource: every known key that equals key exactly
// takes the value (a bool through "%d", non-numeric being false; an int through "%d", a
// non-numeric value leaving it unchanged). Unknown keys change nothing.
void ApplySettingText(ScreensaverSettings& settings, String& registryPath, String& webSiteUrl,
                      const String& key, const String& value);


// Brings the two ranged values into the ranges the dialog and the sound and gamma calls
// expect (Volume 0..100, Gamma -100..100), whatever the registry held.
void ClampSettings(ScreensaverSettings& settings);

}

#endif
