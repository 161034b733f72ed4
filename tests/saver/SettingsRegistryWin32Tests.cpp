/*
 * Checks how the screensaver's settings travel to and from the registry, and what the built-in
 * resources supply. One side of each registry test is always the plain Windows API: values saved
 * by the application are read back raw, and values written raw are loaded by the application.
 * ApplyDefaults comes before LoadSettings, because loading replaces only the fields for which it
 * finds a usable value. The resource tests need no key and accept the resources in either of two
 * languages.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include "saver/ScreensaverApplication.h"
#include "tests/saver/TestScreensaver.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::TestScreensaver;

namespace
{

// Differs from the key of the dialog tests, so the two sets cannot disturb each other's values.
const char* const TestKeyPath = "Software\\VASMOREL Studio\\Saver Registry Tests";

// The tests' own key, removed before and after each test.
class SettingsRegistryTest : public testing::Test
{
protected:
    // On a missing key the call merely returns an error, which is ignored. The first-run test
    // depends on the key being absent.
    void SetUp() override { RegDeleteKeyA(HKEY_CURRENT_USER, TestKeyPath); }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, TestKeyPath); }

    // The result has its built-in defaults and no resources loaded; each test calls ApplyDefaults
    // itself, after changing the defaults if it wants to.
    Pointer<TestScreensaver> MakeSaver()
    {
        Pointer<TestScreensaver> saver = new TestScreensaver();
        saver->RegistryPath = TestKeyPath;
        return saver;
    }

    // True only for a value of exactly four bytes. The type is handed out unchecked, so the caller
    // can compare it.
    static bool ReadDword(const char* name, DWORD& value, DWORD& type)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, TestKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = sizeof(value);
        LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS && size == sizeof(value);
    }

    // Creates the key if needed and stores any type and length, including ones the application
    // would not write. It returns void because ASSERT_EQ needs that, and a failure leaves only
    // this helper, not the calling test.
    static void WriteValue(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, TestKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
};

// Values within their ranges, so clamping cannot change them, and mostly away from the built-in
// ones: Height 768 against 600, Volume 33 against 80, Gamma -20 against 100. A field that was not
// stored or read would show up.
ScreensaverSettings Unusual()
{
    ScreensaverSettings s;
    s.ShowFPS = true;
    s.ExitOnMouseMove = false;
    s.ShowTime = false;
    s.UseDesktopSettings = false;
    s.Music = false;
    s.SFX = true;
    s.Hour24 = false;
    s.Volume = 33;
    s.Width = 1024;
    s.Height = 768;
    s.ColorDepth = 16;
    s.AntiAliasing = 4;
    s.Gamma = -20;
    return s;
}

// Compares field by field, as a memory comparison would include padding bytes. A new setting has
// to be added here, in Unusual and in the table of expected registry values.
bool Same(const ScreensaverSettings& a, const ScreensaverSettings& b)
{
    return a.ShowFPS == b.ShowFPS && a.ExitOnMouseMove == b.ExitOnMouseMove && a.ShowTime == b.ShowTime
        && a.UseDesktopSettings == b.UseDesktopSettings && a.Music == b.Music && a.SFX == b.SFX
        && a.Hour24 == b.Hour24 && a.Volume == b.Volume && a.Width == b.Width && a.Height == b.Height
        && a.ColorDepth == b.ColorDepth && a.AntiAliasing == b.AntiAliasing && a.Gamma == b.Gamma;
}

}

TEST_F(SettingsRegistryTest, TheFirstRunWritesTheDefaultsAndTheNextReadsThem)
{
    Pointer<TestScreensaver> first = MakeSaver();
    first->defaultSettings = Unusual();
    first->ApplyDefaults();
    {
        QyxTest::ScopedLogCapture capture;
        ASSERT_EQ(first->LoadSettings(), 0);
        EXPECT_TRUE(capture->Contains(LOG_INFO, "Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."));
        EXPECT_TRUE(capture->Contains(LOG_INFO, "Значения параметров по-умолчанию записаны в реестр."));
    }
    // A first run only writes: the hook for extra settings is called once for writing and not at
    // all for reading. The second run below shows the reverse for reading.
    EXPECT_EQ(first->Count("WriteExtraSettings"), 1u);
    EXPECT_EQ(first->Count("ReadExtraSettings"), 0u);

    // Registry values are unsigned, so a gamma of -20 is expected as the same 32 bits read without
    // a sign, 4294967276.
    const struct
    {
        const char* name;
        DWORD value;
    } expected[] = {{"ShowFPS", 1}, {"ExitOnMouseMove", 0}, {"ShowTime", 0}, {"UseDesktopSettings", 0},
                    {"Music", 0}, {"SFX", 1}, {"Hour24", 0}, {"Volume", 33}, {"Width", 1024},
                    {"Height", 768}, {"ColorDepth", 16}, {"AntiAliasing", 4},
                    {"Gamma", static_cast<DWORD>(-20)}};
    for (const auto& e : expected)
    {
        DWORD value = 0;
        DWORD type = 0;
        ASSERT_TRUE(ReadDword(e.name, value, type)) << e.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << e.name;
        EXPECT_EQ(value, e.value) << e.name;
    }

    // A second run with the built-in defaults reads the stored values back unchanged.
    Pointer<TestScreensaver> second = MakeSaver();
    // Starts from the built-in defaults on purpose, so a match with Unusual can only have come
    // from the registry.
    second->ApplyDefaults();
    {
        QyxTest::ScopedLogCapture capture;
        ASSERT_EQ(second->LoadSettings(), 0);
        EXPECT_FALSE(capture->ContainsText("Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."));
    }
    EXPECT_TRUE(Same(second->settings, Unusual()));
    EXPECT_EQ(second->Count("ReadExtraSettings"), 1u);
}

TEST_F(SettingsRegistryTest, SaveWritesTheCurrentRecord)
{
    Pointer<TestScreensaver> saver = MakeSaver();
    saver->ApplyDefaults();
    saver->settings.Width = 640;
    saver->settings.Music = false;
    // The whole record is written, not just the changed fields: Gamma is untouched here and is
    // stored as well.
    ASSERT_EQ(saver->SaveSettings(), 0);
    // Neither expected number is 7, so a read that left the variable alone could not pass.
    DWORD value = 7;
    DWORD type = 0;
    ASSERT_TRUE(ReadDword("Width", value, type));
    EXPECT_EQ(value, 640u);
    ASSERT_TRUE(ReadDword("Music", value, type));
    EXPECT_EQ(value, 0u);
    // The defaults are not what is saved.
    ASSERT_TRUE(ReadDword("Gamma", value, type));
    EXPECT_EQ(value, 100u);
}

TEST_F(SettingsRegistryTest, OnlyFourByteValuesAreRead)
{
    // The length includes the terminator: the bytes 61 62 63 00 read as a little-endian integer
    // give 0x00636261. The size decides whether a value is taken, not its type.
    WriteValue("Width", REG_SZ, "abc", 4);
    WriteValue("Height", REG_SZ, "abcd", 5);
    WriteValue("ColorDepth", REG_BINARY, "\x10\x00", 2);
    // Any number other than zero counts as true, not just 1.
    DWORD on = 5;
    WriteValue("ShowFPS", REG_DWORD, &on, sizeof(on));
    DWORD off = 0;
    WriteValue("Music", REG_DWORD, &off, sizeof(off));

    Pointer<TestScreensaver> saver = MakeSaver();
    saver->ApplyDefaults();
    ASSERT_EQ(saver->LoadSettings(), 0);
    // Four bytes of a string still make an integer; five or two leave the default.
    EXPECT_EQ(saver->settings.Width, 0x00636261);
    EXPECT_EQ(saver->settings.Height, 600);
    EXPECT_EQ(saver->settings.ColorDepth, 32);
    EXPECT_TRUE(saver->settings.ShowFPS);
    EXPECT_FALSE(saver->settings.Music);
    // Missing values keep the defaults.
    EXPECT_EQ(saver->settings.Volume, 80);
    EXPECT_TRUE(saver->settings.SFX);
}

TEST_F(SettingsRegistryTest, OutOfRangeVolumeAndGammaAreClampedOnRead)
{
    DWORD loud = 250;
    WriteValue("Volume", REG_DWORD, &loud, sizeof(loud));
    // Stored as a large unsigned number. It must be read as signed before clamping, or it would
    // end at 100 and not at -100.
    DWORD dark = static_cast<DWORD>(-5000);
    WriteValue("Gamma", REG_DWORD, &dark, sizeof(dark));
    Pointer<TestScreensaver> saver = MakeSaver();
    saver->ApplyDefaults();
    ASSERT_EQ(saver->LoadSettings(), 0);
    EXPECT_EQ(saver->settings.Volume, 100);
    EXPECT_EQ(saver->settings.Gamma, -100);
}

TEST_F(SettingsRegistryTest, ReadersLeaveTheTargetWithoutAValue)
{
    WriteValue("Present", REG_DWORD, "\x01\x00\x00\x00", 4);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, TestKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    bool flag = false;
    // An unlikely start value, so that a reader writing zero for a missing value would be noticed.
    int32_t number = -3;
    // The readers return 0 whether the value exists or not, so the result does not tell a caller
    // if the target was filled. Whoever calls them has to put the default there first.
    EXPECT_EQ(ScreensaverApplication::ReadRegistryBool(key, "Missing", flag), 0);
    EXPECT_EQ(ScreensaverApplication::ReadRegistryInt(key, "Missing", number), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(number, -3);
    EXPECT_EQ(ScreensaverApplication::ReadRegistryBool(key, "Present", flag), 0);
    EXPECT_EQ(ScreensaverApplication::ReadRegistryInt(key, "Present", number), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 1);
    RegCloseKey(key);
}

// The program's own resources, which this test program carries too.
TEST(ShippedResources, DefaultsAndTextsComeInOneLanguage)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    ASSERT_EQ(saver->LoadDefaults(), 0);
    ASSERT_EQ(saver->LoadLocalData(), 0);
    // Four backslashes in the literal are two in the string, so the path is expected with doubled
    // separators, unlike the single ones in TestKeyPath.
    EXPECT_TRUE(saver->RegistryPath == "Software\\\\VASMOREL Studio\\\\Vellmora 3D Screensaver");
    const ScreensaverSettings& d = saver->defaultSettings;
    EXPECT_EQ(d.Width, 800);
    EXPECT_EQ(d.Height, 600);
    EXPECT_EQ(d.ColorDepth, 32);
    EXPECT_EQ(d.Gamma, 0);
    EXPECT_TRUE(d.ShowTime && d.UseDesktopSettings && d.Music && d.SFX);
    // FilmResolution and OldFilmPower reach the hook too.
    bool film = false;
    for (const auto& pair : saver->extra)
        film = film || pair.first == "OldFilmPower";
    EXPECT_TRUE(film);

    // The lookup answers null for an unknown key, so each pointer is asserted before the
    // comparisons below dereference it.
    const String* appName = saver->FindUiText("AppName");
    ASSERT_NE(appName, nullptr);
    const String* about2 = saver->FindUiText("Mes_About_String2");
    ASSERT_NE(about2, nullptr);
    const String* title = saver->FindUiText("Mes_Settings_Title");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(saver->FindUiText("Mes_Settings_Box_Quality"), nullptr);
    // The default volume tells the two languages apart: 50 goes with the English texts, 80 with
    // the Russian ones. Defaults from one language combined with texts from the other fail in
    // either branch.
    if (d.Volume == 50)
    {
        EXPECT_FALSE(d.ShowFPS || d.ExitOnMouseMove || d.Hour24);
        EXPECT_TRUE(*appName == "Vellmora 3D Screensaver");
        // The text exists but is empty, which differs from a missing key: the lookup above gave a
        // pointer.
        EXPECT_EQ(about2->GetLength(), 0);
        EXPECT_TRUE(*title == "Vellmora 3D Screensaver Configuration");
    }
    else
    {
        EXPECT_EQ(d.Volume, 80);
        EXPECT_TRUE(d.ShowFPS && d.ExitOnMouseMove && d.Hour24);
        EXPECT_TRUE(*appName == "Test 3D Screensaver");
        EXPECT_TRUE(*about2 == "String2");
        EXPECT_TRUE(*title == "Конфигурация Тестового 3D Скринсейвера ");
        EXPECT_NE(saver->FindUiText("Mes_Settings_LoadFoto"), nullptr);
    }
}

TEST(ShippedResources, TextsAreWindows1251WithCrLf)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    Pointer<TestScreensaver> saver = new TestScreensaver();
    ASSERT_EQ(saver->LoadMediaResource(RESOURCE_DEFAULTS, &data, &size), 0);
    // Copied with its explicit size, as the buffer is not assumed to end in a zero. The buffer
    // belongs to the caller, who frees it with delete[] once the copy is made.
    std::string text(reinterpret_cast<char*>(data), size);
    delete[] data;
    const std::string first = "; Файл стандартных настроек скринсейвера\r\n";
    // A comparison of bytes, so it holds only if the compiler stores the Russian literal in
    // Windows-1251 too.
    EXPECT_EQ(text.compare(0, first.size(), first), 0);
    // An empty line with proper endings reads "\n\r\n", so two line feeds in a row would reveal
    // bare ones.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}
