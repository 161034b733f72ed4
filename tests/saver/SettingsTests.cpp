/*
 * Checks how key and value texts turn into screensaver settings, and how out-of-range numbers are
 * clamped. Most tests send pairs through the Applied helper, which hands its settings and two
 * strings to ApplySettingText, and then read the fields back. Parsing and clamping are separate
 * steps: a parsed Volume of -5 stays -5 until ClampSettings runs. Table-driven tests build a fresh
 * object for each case, so no value carries over from the case before.
 */
#include <gtest/gtest.h>

#include "saver/ScreensaverSettings.h"

using namespace Qyx;

namespace
{

struct Applied
{
    ScreensaverSettings settings;
    // The two strings start out non-empty, so a test can tell a value that was left alone from one
    // that was overwritten.
    String registryPath{"path"};
    String webSiteUrl{"url"};
    void Apply(const char* key, const char* value)
    {
        ApplySettingText(settings, registryPath, webSiteUrl, String(key), String(value));
    }
};

}

TEST(ScreensaverSettings, BuiltInDefaults)
{
    ScreensaverSettings s;
    EXPECT_FALSE(s.ShowFPS);
    EXPECT_TRUE(s.ExitOnMouseMove);
    EXPECT_TRUE(s.ShowTime);
    EXPECT_TRUE(s.UseDesktopSettings);
    EXPECT_TRUE(s.Music);
    EXPECT_TRUE(s.SFX);
    EXPECT_TRUE(s.Hour24);
    EXPECT_EQ(s.Volume, 80);
    EXPECT_EQ(s.Width, 800);
    EXPECT_EQ(s.Height, 600);
    EXPECT_EQ(s.ColorDepth, 32);
    EXPECT_EQ(s.AntiAliasing, 0);
    EXPECT_EQ(s.Gamma, 100);
    EXPECT_STREQ(BuiltInRegistryPath, "Software\\VASMOREL Studio\\Test Screensaver");
}

TEST(ScreensaverSettings, NumbersParseLikePercentD)
{
    struct Case
    {
        const char* value;
        int32_t volume;
    };
    // Leading spaces are skipped and parsing stops at the first character that is no part of an
    // integer, so "12.9" gives 12. Text without a number leaves the default 80 in place.
    const Case cases[] = {{"70 ", 70}, {"  42", 42}, {"-5x", -5}, {"loud", 80}, {"", 80}, {"12.9", 12}};
    for (const Case& c : cases)
    {
        Applied a;
        a.Apply("Volume", c.value);
        EXPECT_EQ(a.settings.Volume, c.volume) << c.value;
    }
}

TEST(ScreensaverSettings, BoolsAreNonZeroNumbers)
{
    struct Case
    {
        const char* value;
        bool showFps;
    };
    const Case cases[] = {{"1", true}, {"0 ", false}, {"2", true}, {"-1", true}, {"yes", false}, {"", false}};
    for (const Case& c : cases)
    {
        Applied a;
        // Starting from the opposite value proves that the call writes the field. "yes" and ""
        // therefore store false here, while unreadable text leaves Volume unchanged.
        a.settings.ShowFPS = !c.showFps;
        a.Apply("ShowFPS", c.value);
        EXPECT_EQ(a.settings.ShowFPS, c.showFps) << c.value;
    }
}

TEST(ScreensaverSettings, EveryKeyReachesItsField)
{
    Applied a;
    a.Apply("ShowFPS", "1");
    a.Apply("ExitOnMouseMove", "0");
    a.Apply("ShowTime", "0");
    a.Apply("UseDesktopSettings", "0");
    a.Apply("Music", "0");
    a.Apply("SFX", "0");
    a.Apply("Hour24", "0");
    // Each number differs from the others, so two swapped fields would fail the checks below.
    a.Apply("Volume", "1");
    a.Apply("Width", "2");
    a.Apply("Height", "3");
    a.Apply("ColorDepth", "4");
    a.Apply("AntiAliasing", "5");
    a.Apply("Gamma", "6");
    a.Apply("RegistryPath", "Software\\\\A\\\\B");
    a.Apply("main_web_site_url", "http://x/");
    const ScreensaverSettings& s = a.settings;
    EXPECT_TRUE(s.ShowFPS);
    EXPECT_FALSE(s.ExitOnMouseMove || s.ShowTime || s.UseDesktopSettings || s.Music || s.SFX || s.Hour24);
    EXPECT_EQ(s.Volume, 1);
    EXPECT_EQ(s.Width, 2);
    EXPECT_EQ(s.Height, 3);
    EXPECT_EQ(s.ColorDepth, 4);
    EXPECT_EQ(s.AntiAliasing, 5);
    EXPECT_EQ(s.Gamma, 6);
    // No escape processing: the doubled separators stay.
    EXPECT_TRUE(a.registryPath == "Software\\\\A\\\\B");
    EXPECT_TRUE(a.webSiteUrl == "http://x/");
}

TEST(ScreensaverSettings, KeysMatchExactly)
{
    Applied a;
    // Wrong case, a trailing or leading space, an empty key and an unknown key must all leave the
    // settings and strings as they were.
    a.Apply("registrypath", "other");
    a.Apply("Volume ", "10");
    a.Apply(" Volume", "10");
    a.Apply("", "");
    a.Apply("FilmResolution", "1");
    EXPECT_TRUE(a.registryPath == "path");
    EXPECT_EQ(a.settings.Volume, 80);
}

TEST(ScreensaverSettings, ClampKeepsVolumeAndGammaInRange)
{
    struct Case
    {
        int32_t volume, gamma, clampedVolume, clampedGamma;
    };
    const Case cases[] = {{-1, -101, 0, -100}, {101, 101, 100, 100}, {0, -100, 0, -100},
                          {100, 100, 100, 100}, {55, 0, 55, 0}, {INT32_MIN, INT32_MAX, 0, 100}};
    for (const Case& c : cases)
    {
        ScreensaverSettings s;
        s.Volume = c.volume;
        s.Gamma = c.gamma;
        // Width has no clamp here: even a negative value has to come through unchanged.
        s.Width = -7;
        ClampSettings(s);
        EXPECT_EQ(s.Volume, c.clampedVolume);
        EXPECT_EQ(s.Gamma, c.clampedGamma);
        EXPECT_EQ(s.Width, -7);
    }
}
