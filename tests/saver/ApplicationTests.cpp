/*
 * Tests the saver's application object through TestScreensaver, which counts hook calls and can be
 * told to refuse a pair, fail an update or end the run. The groups follow the program's life:
 * input, settings, the two text resources, the start and stop phases, and the frame loop. The
 * resource and phase tests are built only without Win32, where ScopedResource supplies the bytes a
 * resource id stands for. The frame loop draws to a RecordingRenderer set as the GlobalRenderer.
 * Much of the state is global, such as the command line, the mouse countdown and the renderer, so
 * the tests that change it put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/InputManager.h"
#include "core/ProgramResource.h"
#include "render/Renderer.h"
#include "saver/ScreensaverApplication.h"
#include "saver/ScreensaverEntry.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/saver/TestScreensaver.h"

using namespace Qyx;
using QyxTest::TestScreensaver;

namespace
{

// The logged lines' texts, in order.
std::vector<std::string> Texts(const QyxTest::ScopedLogCapture& capture)
{
    std::vector<std::string> texts;
    for (const QyxTest::LogLine& line : capture.Lines())
        texts.push_back(line.text);
    return texts;
}

}

// Input ------------------------------------------------------------------------------------

TEST(ScreensaverInput, PressesAndSystemCloseEndTheRun)
{
    // An event and whether it must end the run.
    struct Case
    {
        InputEvent event;
        bool ends;
    };
    // Keys and mouse buttons end the run when pressed, not when released. From the system device
    // only a close with code 0 counts; code 1 or another action leaves the run going.
    const Case cases[] = {
        {{DEVICE_KEYBOARD, ACTION_PRESS, 65, 0}, true},
        {{DEVICE_KEYBOARD, ACTION_RELEASE, 65, 0}, false},
        {{DEVICE_MOUSE, ACTION_PRESS, BUTTON_RIGHT, 0}, true},
        {{DEVICE_MOUSE, ACTION_RELEASE, BUTTON_LEFT, 0}, false},
        {{DEVICE_SYSTEM, ACTION_CLOSE, 0, 0}, true},
        {{DEVICE_SYSTEM, ACTION_CLOSE, 1, 0}, false},
        {{DEVICE_SYSTEM, ACTION_PRESS, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        // A fresh saver for each case, so that neither an ended run nor the input count carries
        // over.
        Pointer<TestScreensaver> saver = new TestScreensaver();
        saver->running = true;
        saver->HandleInput(&c.event);
        EXPECT_EQ(saver->running, !c.ends) << c.event.device << " " << c.event.action << " " << c.event.code;
        // The event is counted once whether or not it ends the run.
        EXPECT_EQ(saver->inputs, 1);
    }
}

TEST(ScreensaverInput, TheEleventhMouseMoveEndsTheRunWhenAsked)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    const InputEvent move = {DEVICE_MOUSE, ACTION_MOVE, 10, 20};

    // The countdown is global, so it is set here rather than taken as another test left it.
    MouseMoveCountdown = 10;
    saver->settings.ExitOnMouseMove = false;
    saver->running = true;
    for (int i = 0; i < 50; ++i)
        saver->HandleInput(&move);
    EXPECT_TRUE(saver->running);
    // With the setting off, moves do not even use up the countdown; otherwise 50 of them would
    // have spent it.
    EXPECT_EQ(MouseMoveCountdown, 10);

    saver->settings.ExitOnMouseMove = true;
    // Ten moves use up the countdown of 10 while the run goes on; the eleventh finds it spent and
    // ends the run.
    for (int i = 0; i < 10; ++i)
        saver->HandleInput(&move);
    EXPECT_TRUE(saver->running);
    saver->HandleInput(&move);
    EXPECT_FALSE(saver->running);
    // The countdown lasts the program's life: it is never reset.
    saver->running = true;
    // With the countdown spent, a single move is enough to end a run that was started again.
    saver->HandleInput(&move);
    EXPECT_FALSE(saver->running);
    // Put back for the tests that run later in the same process.
    MouseMoveCountdown = 10;
}

TEST(ScreensaverApplicationObject, InstanceFollowsTheLifetime)
{
    {
        Pointer<TestScreensaver> saver = new TestScreensaver();
        // Creating the object is enough to publish it as ApplicationInstance. The inner block
        // drops the last reference, after which the pointer must be null again.
        EXPECT_EQ(ApplicationInstance, saver.Get());
        EXPECT_EQ(saver->mode, MODE_CONFIGURATION);
        EXPECT_FALSE(saver->running);
        EXPECT_EQ(saver->settingsBitmapPath[0], 0);
        EXPECT_EQ(saver->UiTexts.GetBucketCount(), 32);
        EXPECT_EQ(saver->defaultSettings.Gamma, 100);
    }
    EXPECT_EQ(ApplicationInstance, nullptr);
}

TEST(ScreensaverApplicationObject, ApplyDefaultsCopiesTheRecordAndCallsTheHook)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Both values differ from the built-in ones, 80 and false, so the copy can be seen in the
    // current record.
    saver->defaultSettings.Volume = 33;
    saver->defaultSettings.ShowFPS = true;
    EXPECT_EQ(saver->ApplyDefaults(), 0);
    EXPECT_EQ(saver->settings.Volume, 33);
    EXPECT_TRUE(saver->settings.ShowFPS);
    EXPECT_EQ(saver->Count("OnDefaultsApplied"), 1u);
}

TEST(ScreensaverApplicationObject, LogSettingsListsTheRecordInOrder)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Applied before the capture begins, so that the capture holds the lines of LogSettings alone.
    saver->ApplyDefaults();
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->LogSettings(), 0);
    std::vector<std::string> expected = {"ShowFPS: false", "ExitOnMouseMove: true", "ShowTime: true",
                                         "UseDesktopSettings: true", "Music: true", "SFX: true",
                                         "Hour24: true", "Volume: 80", "Width: 800", "Height: 600",
                                         "ColorDepth: 32", "AntiAliasing: 0", "Gamma: 100"};
    // Comparing the whole list makes an extra, missing or moved line fail, not just a wrong value.
    EXPECT_EQ(Texts(capture), expected);
    EXPECT_EQ(saver->Count("OnSettingsLogged"), 1u);
}

// The resources in a build without Win32 -----------------------------------------------------

#ifndef _WIN32

namespace
{

// Copies by length rather than up to a terminator, so a null inside the text would show in a
// comparison.
std::string Text(const String& s)
{
    return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

// Wants the whole line equal; HasLineStarting is for lines whose end varies, such as the one with
// the engine's version.
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
    {
        if (t == text)
            return true;
    }
    return false;
}

// Position of a line, or -1.
bool HasLineStarting(const std::vector<std::string>& texts, const std::string& start)
{
    for (const std::string& t : texts)
    {
        // A line shorter than the start compares unequal, so it is no match.
        if (t.compare(0, start.size(), start) == 0)
            return true;
    }
    return false;
}

// The engine's first line when it starts: "Инициализация движка v.%d.%d.%d:".
const char* const EngineStartLine = "Инициализация движка v.";

// Gives the first equal line, or -1 if there is none. The phase test relies on -1 being smaller
// than a real position.
int IndexOf(const std::vector<std::string>& texts, const std::string& text)
{
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (texts[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

// A resource of the program for the length of a test.
class ScopedResource
{
public:
    ScopedResource(int32_t id, const std::string& text) : m_id(id), m_text(text)
    {
        // Registers the bytes of the member's copy, not of the argument, so the address stays
        // valid after the caller's string is gone.
        SetProgramResource(m_id, reinterpret_cast<const uint8_t*>(m_text.data()),
                           static_cast<uint32_t>(m_text.size()));
    }
    // The destructor body runs before the members are destroyed, so the resource is removed while
    // its bytes still exist.
    ~ScopedResource() { RemoveProgramResource(m_id); }

private:
    int32_t m_id;
    std::string m_text;
};

}

TEST(ScreensaverDefaults, TheResourceOverridesTheBuiltInDefaults)
{
    // Nine pairs follow the comment line, each a different case: a key in the wrong letter case,
    // values that are not numbers, blanks before a comment, a second " = ", a line without " = "
    // and a repeated key.
    ScopedResource defaults(RESOURCE_DEFAULTS,
                            "; Файл стандартных настроек скринсейвера\r\n"
                            "RegistryPath = Software\\\\VASMOREL Studio\\\\Vellmora 3D Screensaver; путь\r\n"
                            "registrypath = ignored\r\n"
                            "ShowFPS = yes ; letters\r\n"
                            "Volume = loud ; letters\r\n"
                            "Width = 70 ; blank before the comment\r\n"
                            "Height = 1 = 2\r\n"
                            "A=1\r\n"
                            "ColorDepth = 16\r\n"
                            "ColorDepth = 24\r\n");
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Set to true first, to show that "yes" is read as false and not merely passed over.
    saver->defaultSettings.ShowFPS = true;
    QyxTest::ScopedLogCapture capture;
    ASSERT_EQ(saver->LoadDefaults(), 0);
    EXPECT_TRUE(Has(Texts(capture), "Ресурс настроек загружен."));
    const ScreensaverSettings& d = saver->defaultSettings;
    // Keys are matched by letter case, so "registrypath" changes nothing. The value ends at the
    // ";", and its doubled backslashes stay doubled.
    EXPECT_EQ(Text(saver->RegistryPath), "Software\\\\VASMOREL Studio\\\\Vellmora 3D Screensaver");
    EXPECT_FALSE(d.ShowFPS);
    // "loud" holds no number, so the built-in 80 stays, unlike ShowFPS, which letters turn off.
    EXPECT_EQ(d.Volume, 80);
    EXPECT_EQ(d.Width, 70);
    // The value keeps the second " = ", and "%d" reads its leading number.
    EXPECT_EQ(d.Height, 1);
    // Of two equal keys the later one wins here, while in the interface texts the first one stays.
    EXPECT_EQ(d.ColorDepth, 24);
    EXPECT_EQ(d.Gamma, 100);
    // The current record is untouched until ApplyDefaults.
    EXPECT_EQ(saver->settings.Width, 800);
    // Every pair reaches the hook, "A=1" as two empty strings.
    ASSERT_EQ(saver->extra.size(), 9u);
    // The comment line makes no pair, so RegistryPath is entry 0, Height entry 5 and "A=1" entry
    // 6.
    EXPECT_EQ(saver->extra[6], std::make_pair(std::string(), std::string()));
    EXPECT_EQ(saver->extra[5], std::make_pair(std::string("Height"), std::string("1 = 2")));
}

TEST(ScreensaverDefaults, ARefusedPairEndsTheReading)
{
    ScopedResource defaults(RESOURCE_DEFAULTS, "Volume = 10\r\nWidth = 1024 ; refused\r\nHeight = 768\r\n");
    Pointer<TestScreensaver> saver = new TestScreensaver();
    // Counted from 0, so the hook takes Volume and refuses Width.
    saver->refuseExtraAt = 1;
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->LoadDefaults(), 1);
    // The message shows the line up to its ";", including the blank before it.
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Неудачна обработка параметра [Width = 1024 ]."));
    // The refused pair was applied before the hook refused it; the next one is not read.
    EXPECT_EQ(saver->defaultSettings.Width, 1024);
    EXPECT_EQ(saver->defaultSettings.Height, 600);
    // Two calls: the accepted pair and the refused one. Height never reached the hook.
    EXPECT_EQ(saver->extra.size(), 2u);
}

TEST(ScreensaverDefaults, AMissingResourceFailsWithTheBuiltInDefaults)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->LoadDefaults(), 1);
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Невозможно загрузить ресурс ID[239]."));
    EXPECT_TRUE(capture->Contains(LOG_INFO, "Ресурс настроек не загружен."));
    // The call reports failure, yet the record and the registry path keep their built-in values
    // and can still be used.
    EXPECT_EQ(saver->defaultSettings.Volume, 80);
    EXPECT_EQ(Text(saver->RegistryPath), "Software\\VASMOREL Studio\\Test Screensaver");
}

TEST(ScreensaverTexts, TheFirstValueOfAKeyStays)
{
    // A repeated key, an empty value, two lines without " = " and a value followed by a comment.
    ScopedResource texts(RESOURCE_UI_TEXTS,
                         "; texts\r\nAppName = First\r\nAppName = Second\r\n"
                         "Mes_About_String2 = \r\n   \r\nnothing here\r\n"
                         "Mes_Button_OK = OK ; comment\r\n");
    Pointer<TestScreensaver> saver = new TestScreensaver();
    QyxTest::ScopedLogCapture capture;
    ASSERT_EQ(saver->LoadLocalData(), 0);
    EXPECT_TRUE(capture->Contains(LOG_INFO, "Ресурс локальных данных загружен."));
    ASSERT_NE(saver->FindUiText("AppName"), nullptr);
    EXPECT_EQ(Text(*saver->FindUiText("AppName")), "First");
    ASSERT_NE(saver->FindUiText("Mes_About_String2"), nullptr);
    // An empty value is still an entry: the key is found, with a text of length 0, where a key
    // that was never given yields null.
    EXPECT_EQ(saver->FindUiText("Mes_About_String2")->GetLength(), 0);
    // The value is cut at the ";" and not trimmed, so the blank before it belongs to the text.
    EXPECT_EQ(Text(*saver->FindUiText("Mes_Button_OK")), "OK ");
    // The lines without " = " share the empty key.
    ASSERT_NE(saver->FindUiText(""), nullptr);
    // AppName, Mes_About_String2, Mes_Button_OK and the empty key; the second AppName adds no
    // entry.
    EXPECT_EQ(saver->UiTexts.GetCount(), 4);
    EXPECT_EQ(saver->FindUiText("Mes_Button_Cancel"), nullptr);
}

TEST(ScreensaverTexts, OnlyCommentsGiveAnEmptyDictionary)
{
    // An empty line adds nothing, not even the empty key, and the last line needs no line end.
    // Loading still succeeds, since the resource exists.
    ScopedResource texts(RESOURCE_UI_TEXTS, "; a\r\n\r\n; b");
    Pointer<TestScreensaver> saver = new TestScreensaver();
    EXPECT_EQ(saver->LoadLocalData(), 0);
    EXPECT_EQ(saver->UiTexts.GetCount(), 0);
}

TEST(ScreensaverTexts, AMissingResourceFails)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->LoadLocalData(), 1);
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Невозможно загрузить ресурс ID[229]."));
    EXPECT_TRUE(capture->Contains(LOG_INFO, "Ресурс локальных данных не загружен."));
}

TEST(ScreensaverMediaResource, TheCallerGetsItsOwnCopy)
{
    ScopedResource resource(4711, "abc");
    Pointer<TestScreensaver> saver = new TestScreensaver();
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(saver->LoadMediaResource(4711, &data, &size), 0);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "abc");
    // The array belongs to the caller, who frees it with delete[].
    delete[] data;
    // Any address other than null will do. With size still 3 from the first call, the checks below
    // prove that a failed call clears both outputs.
    data = reinterpret_cast<uint8_t*>(&size);
    EXPECT_EQ(saver->LoadMediaResource(4712, &data, &size), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

// The phases in a build without Win32 ------------------------------------------------------

namespace
{

// Gives each phase test both resources and resets the command line afterwards. The resources are
// members, so they outlast the test body and are removed after the destructor's own code has run.
class ScreensaverPhasesTest : public testing::Test
{
protected:
    ScreensaverPhasesTest()
        : defaults(RESOURCE_DEFAULTS, "Volume = 50 ; volume\r\nShowFPS = 1\r\n"),
          texts(RESOURCE_UI_TEXTS, "AppName = Test Saver\r\n")
    {
    }
    ~ScreensaverPhasesTest() override { HostCommandLine = "vellmora.scr"; }

    ScopedResource defaults;
    ScopedResource texts;
};

}

TEST_F(ScreensaverPhasesTest, NothingModeLoadsSettingsAndTextsOnly)
{
    // This switch leads to MODE_NOTHING, which the log shows as mode 4.
    HostCommandLine = "vellmora.scr /a";
    Pointer<TestScreensaver> saver = new TestScreensaver();
    QyxTest::ScopedLogCapture capture;
    RunSaverPhases(*saver);
    std::vector<std::string> lines = Texts(capture);
    EXPECT_EQ(saver->mode, MODE_NOTHING);
    EXPECT_EQ(saver->settings.Volume, 50);
    EXPECT_TRUE(saver->settings.ShowFPS);
    EXPECT_NE(saver->FindUiText("AppName"), nullptr);
    // No file root exists, since this mode leaves the engine down.
    EXPECT_EQ(FileManager::GetRoot(), nullptr);

    // The milestones in the order they must be logged; other lines may stand between them.
    const char* order[] = {"Режим скринсейвера 4.", "Значения параметров по-умолчанию загружены.",
                           "Значения параметров по-умолчанию установлены.",
                           "Значения параметров прочитаны из реестра.", "Volume: 50",
                           "Значения локальных данных загружены.", "Скринсейвер инициализирован.",
                           "Окна скринсейвера созданы.", "Сейвер создан.",
                           "Работа скринсейвера завершена корректно.", "Окна скринсейвера удалены.",
                           "Скринсейвер завершил работу."};
    int previous = -1;
    for (const char* line : order)
    {
        int index = IndexOf(lines, line);
        EXPECT_GT(index, previous) << line;
        previous = index;
    }
    EXPECT_FALSE(HasLineStarting(lines, EngineStartLine));
    // The engine hooks run once each even though the engine itself was not started, so they cannot
    // be taken as a sign that it is up.
    EXPECT_EQ(saver->Count("OnEngineStarted"), 1u);
    EXPECT_EQ(saver->Count("OnEngineStopping"), 1u);
    EXPECT_EQ(saver->Count("DeleteData"), 0u);
}

TEST_F(ScreensaverPhasesTest, AFailedStartStillStopsTheEngine)
{
    // No renderer module "DirectX9" in this build: the start fails after the engine is up.
    HostCommandLine = "vellmora.scr /s";
    Pointer<TestScreensaver> saver = new TestScreensaver();
    QyxTest::ScopedLogCapture capture;
    RunSaverPhases(*saver);
    std::vector<std::string> lines = Texts(capture);
    EXPECT_EQ(saver->mode, MODE_FULL_SCREEN);
    // Shows that the engine did start, so the failure comes later, at the renderer.
    EXPECT_TRUE(HasLineStarting(lines, EngineStartLine));
    // One failure is logged at three levels: the renderer, the initialisation and the creation of
    // the saver.
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Невозможно создать рендерер DirectX."));
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Невозможно инициализировать скринсейвер."));
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Невозможно создать скринсейвер."));
    EXPECT_FALSE(Has(lines, "Сейвер создан."));
    EXPECT_TRUE(Has(lines, "Скринсейвер завершил работу."));
    EXPECT_FALSE(saver->running);
    // Close ran in full: data, render data, windows, engine.
    EXPECT_EQ(saver->Count("DeleteData"), 1u);
    EXPECT_EQ(saver->Count("OnDeleteRenderData"), 1u);
    EXPECT_EQ(saver->Count("OnEngineStopping"), 1u);
    // The root is gone again, so the engine was shut down after the failed start.
    EXPECT_EQ(FileManager::GetRoot(), nullptr);
}

#endif

// The frame loop ---------------------------------------------------------------------------

namespace
{

// Sets up by hand what the start phases would provide, so that RunSaver can be tested alone: a
// running engine, a renderer that records its calls, and a saver in full-screen mode marked as
// running.
class FrameLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = new QyxTest::RecordingRenderer();
        GlobalRenderer = renderer;
        saver = new TestScreensaver();
        saver->mode = MODE_FULL_SCREEN;
        saver->running = true;
        // The saver must be registered to receive input; the key press that ends a run reaches it
        // this way.
        ASSERT_EQ(InputManager::RegisterInputHandler(saver), 0);
    }
    // The renderer goes before the engine. The saver was registered as an input handler, so the
    // fixture keeps its reference until the engine is down.
    void TearDown() override
    {
        ReleaseRenderer();
        renderer = nullptr;
        EngineTerminate();
        saver = nullptr;
    }

    Pointer<QyxTest::RecordingRenderer> renderer;
    Pointer<TestScreensaver> saver;
};

}

TEST_F(FrameLoopTest, TheFrameOfTheEndingEventIsStillPresented)
{
    saver->closeAfterFrames = 3;
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_FALSE(saver->running);
    // The key press comes with the third frame's update, is handled with the fourth frame's
    // input, and that frame is completed.
    EXPECT_EQ(saver->frames, 4);
    EXPECT_EQ(saver->Count("RenderScene"), 4u);
    EXPECT_EQ(renderer->Count("Clear"), 4u);
    EXPECT_EQ(renderer->Count("EndScene"), 4u);
    const QyxTest::RendererCall* clear = renderer->Find("Clear");
    ASSERT_NE(clear, nullptr);
    // The recorded arguments are split by type: the integers are the clear flags and the closing
    // 0, the floats are opaque black and the depth 1.
    EXPECT_EQ(clear->ints, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(clear->floats, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(FrameLoopTest, AFailedUpdateEndsTheLoop)
{
    saver->updateResult = 1;
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->RunSaver(), 1);
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Неудачно обновление сцены."));
    // The update comes before the clear, so a failed one leaves the renderer untouched for that
    // frame.
    EXPECT_EQ(renderer->Count("Clear"), 0u);
}

TEST_F(FrameLoopTest, ALostDeviceEndsTheLoop)
{
    renderer->deviceLost = true;
    QyxTest::ScopedLogCapture capture;
    EXPECT_EQ(saver->RunSaver(), 1);
    EXPECT_TRUE(capture->Contains(LOG_ERROR, "Неудачно начало рендеринга."));
    // The scene is not rendered unless its start succeeded.
    EXPECT_EQ(saver->Count("RenderScene"), 0u);
}

TEST_F(FrameLoopTest, NothingModeRunsNothing)
{
    // SetUp left running true, so it is the mode alone that keeps the loop from starting; the
    // result is still success.
    saver->mode = MODE_NOTHING;
    EXPECT_EQ(saver->RunSaver(), 0);
    EXPECT_EQ(saver->frames, 0);
}
