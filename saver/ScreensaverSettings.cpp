/*
 * Ties the name of each setting to its field, so that code can walk the settings by index and
 * apply text values to them. The name tables and the two accessors share one index order, which
 * ApplySettingText relies on when it finds a name and writes to the field at the same index.
 * Parsing does not check ranges; ClampSettings does that as a separate step.
 */
#include "saver/ScreensaverSettings.h"

#include <cstdio>

namespace Qyx
{

const char* const SettingsBoolNames[SETTINGS_BOOL_COUNT] = {
    "ShowFPS", "ExitOnMouseMove", "ShowTime", "UseDesktopSettings", "Music", "SFX", "Hour24"};

const char* const SettingsIntNames[SETTINGS_INT_COUNT] = {
    "Volume", "Width", "Height", "ColorDepth", "AntiAliasing", "Gamma"};

const char* const BuiltInRegistryPath = "Software\\VASMOREL Studio\\Test Screensaver";
const char* const BuiltInWebSiteUrl = "https://www.vasmorel.example/";

// The order must match SettingsBoolNames: index 2 is ShowTime in both. An index outside the table
// gives null.
bool* GetSettingsBool(ScreensaverSettings& settings, int32_t index)
{
    bool* fields[SETTINGS_BOOL_COUNT] = {&settings.ShowFPS, &settings.ExitOnMouseMove, &settings.ShowTime,
                                         &settings.UseDesktopSettings, &settings.Music, &settings.SFX,
                                         &settings.Hour24};
    return (index >= 0 && index < SETTINGS_BOOL_COUNT) ? fields[index] : nullptr;
}

// Works like GetSettingsBool, in step with SettingsIntNames: index 3 is ColorDepth in both.
int32_t* GetSettingsInt(ScreensaverSettings& settings, int32_t index)
{
    int32_t* fields[SETTINGS_INT_COUNT] = {&settings.Volume, &settings.Width, &settings.Height,
                                           &settings.ColorDepth, &settings.AntiAliasing, &settings.Gamma};
    return (index >= 0 && index < SETTINGS_INT_COUNT) ? fields[index] : nullptr;
}

void ApplySettingText(ScreensaverSettings& settings, String& registryPath, String& webSiteUrl,
                      const String& key, const String& value)
{
    // Every comparison runs; a key listed twice would be applied twice.
    if (key == "RegistryPath")
        registryPath = value;
    if (key == "main_web_site_url")
        webSiteUrl = value;

    for (int32_t i = 0; i < SETTINGS_BOOL_COUNT; ++i)
    {
        if (key == SettingsBoolNames[i])
        {
            // Starts at 0, so text without a leading number gives false, while "1", "2" and "-1"
            // all give true.
            int parsed = 0;
            std::sscanf(value.GetText(), "%d", &parsed);
            *GetSettingsBool(settings, i) = (parsed != 0);
        }
    }
    for (int32_t i = 0; i < SETTINGS_INT_COUNT; ++i)
    {
        if (key == SettingsIntNames[i])
        {
            int parsed = 0;
            // Reading stops at the first character that is not part of the number, so "80abc"
            // gives 80.
            if (std::sscanf(value.GetText(), "%d", &parsed) == 1)
                *GetSettingsInt(settings, i) = static_cast<int32_t>(parsed);
        }
    }
}

// A Volume of 150 becomes 100 and a Gamma of -250 becomes -100; the display size, colour depth and
// anti-aliasing are left as they are.
void ClampSettings(ScreensaverSettings& settings)
{
    if (settings.Volume < 0)
        settings.Volume = 0;
    else if (settings.Volume > 100)
        settings.Volume = 100;
    if (settings.Gamma < -100)
        settings.Gamma = -100;
    else if (settings.Gamma > 100)
        settings.Gamma = 100;
}

}
