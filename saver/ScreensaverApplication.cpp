/*
 * Carries a screensaver run from the command line to shutdown. CreateSaver picks the mode, builds
 * the settings, starts the engine and opens the windows; RunSaver then runs the dialog, the
 * preview or the frame loop, and CloseSaver takes everything down in the opposite order. The mode
 * is chosen first because nearly every later step depends on it: scene data, the media archive and
 * input belong to the full-screen modes alone. The running flag ends the frame loop, and
 * HandleInput clears it. Steps report 0 for success, and a subclass joins in through virtual
 * hooks.
 */
#include "saver/ScreensaverApplication.h"

#include <cstring>
#include <new>
#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/InputManager.h"
#include "core/Log.h"
#include "core/ModuleManager.h"
#include "core/ProgramResource.h"
#include "core/SoundManager.h"
#include "render/Renderer.h"
#include "saver/IniText.h"

namespace Qyx
{

ScreensaverApplication* ApplicationInstance = nullptr;
// Ten moves are let through: the tenth brings this to 0, and the eleventh makes it -1 and ends the
// run. Moves are counted only while ExitOnMouseMove is set.
int MouseMoveCountdown = 10;
int PreviewStartPending = 0;

namespace
{

// Codecs by mode: the full-screen modes need every one, the preview and the configuration
// dialog only the interface pictures' and the archive's.
const char* const FullScreenCodecs[] = {"BMPImageCodec", "JPGImageCodec", "TGAImageCodec",
                                        "CUBEImageCodec", "STRSceneCodec", "RAR2FileCodec"};
const char* const SmallEngineCodecs[] = {"BMPImageCodec", "JPGImageCodec", "RAR2FileCodec"};

void LoadCodecModules(const char* const* names, int32_t count)
{
    // Each load logs its own failure; a missing codec only shows later, where it is needed.
    for (int32_t i = 0; i < count; ++i)
        ModuleManager::LoadModule(String(names[i]), nullptr);
    // A second pass, so that all the modules have been loaded before the first codec is asked for.
    for (int32_t i = 0; i < count; ++i)
        CodecManager::LoadCodec(String(names[i]), nullptr);
}

bool IsFullScreen(int32_t mode)
{
    return mode == MODE_FULL_SCREEN || mode == MODE_FULL_SCREEN_TEST;
}

}

ScreensaverApplication::ScreensaverApplication()
    : InputHandler(String()),
      mode(MODE_CONFIGURATION),
      instance(nullptr),
      hostWindow(nullptr),
      RegistryPath(BuiltInRegistryPath),
      main_web_site_url(BuiltInWebSiteUrl),
      UiTexts(&HashString, 32),
      previewWindow(nullptr),
      running(false)
{
    // An empty path means that no settings picture has been written yet; painting and removal both
    // test for it.
    settingsBitmapPath[0] = 0;
    // One application at a time is assumed: the constructor overwrites this pointer and the
    // destructor clears it.
    ApplicationInstance = this;
}

ScreensaverApplication::~ScreensaverApplication()
{
    ApplicationInstance = nullptr;
    instance = nullptr;
    hostWindow = nullptr;
    previewWindow = nullptr;
    // The render objects are let go in a fixed order, the arrays from their last element back and
    // the quad after its effect.
    for (int32_t i = DIGIT_TEXTURE_COUNT - 1; i >= 0; --i)
        DigitTextures[i] = nullptr;
    for (int32_t i = CORNER_TEXTURE_COUNT - 1; i >= 0; --i)
        CornerTextures[i] = nullptr;
    LoadingTexture = nullptr;
    ScreenCamera = nullptr;
    ScreenEffect = nullptr;
    ScreenQuad = nullptr;
}

int ScreensaverApplication::HandleInput(const InputEvent* event)
{
    // With no event there is nothing to examine, so the subclass gets the null as it is.
    if (!event)
        return OnInput(event);
    if (event->device == DEVICE_KEYBOARD && event->action == ACTION_PRESS)
        running = false;
    else if (event->device == DEVICE_MOUSE && event->action == ACTION_PRESS)
        running = false;
    else if (event->device == DEVICE_MOUSE && event->action == ACTION_MOVE)
    {
        // Windows sends a few moves when the window opens under a resting cursor.
        if (settings.ExitOnMouseMove)
        {
            --MouseMoveCountdown;
            if (MouseMoveCountdown < 0)
                running = false;
        }
    }
    else if (event->device == DEVICE_SYSTEM && event->action == ACTION_CLOSE && event->code == 0)
        running = false;
    // The subclass sees the event even when it has just ended the run.
    return OnInput(event);
}

int ScreensaverApplication::ParseCommandLineText(const char* commandLine)
{
    // Mode and host window are filled in by the call. The result is 0 whatever the text holds, so
    // a strange command line does not stop the start here.
    ParseScreensaverSwitch(commandLine, mode, hostWindow);
    return 0;
}

// Settings ------------------------------------------------------------------------------

int ScreensaverApplication::LoadDefaults()
{
    String text;
    if (LoadResourceText(RESOURCE_DEFAULTS, text) != 0)
    {
        LogInfo("Ресурс настроек не загружен.");
        return 1;
    }
    LogInfo("Ресурс настроек загружен.");

    int32_t position = 0;
    String token;
    while (ReadIniToken(text.GetText(), position, text.GetLength(), token) == 0)
    {
        String key;
        String value;
        SplitIniToken(token, key, value);
        // A line without the separator arrives here with an empty key and value. One refused line
        // fails the whole load, and with it CreateSaver.
        if (ApplyDefaultSetting(key, value) != 0)
        {
            LogError("Неудачна обработка параметра [%s].", token.GetText());
            return 1;
        }
    }
    return 0;
}

int ScreensaverApplication::ApplyDefaultSetting(const String& key, const String& value)
{
    // The values go into defaultSettings, not settings, and reach the latter only through
    // ApplyDefaults. The outcome of this call is not looked at: the subclass is then offered the
    // key, known or not, and its answer alone decides.
    ApplySettingText(defaultSettings, RegistryPath, main_web_site_url, key, value);
    return ParseExtraSetting(key, value);
}

int ScreensaverApplication::ApplyDefaults()
{
    // Replaces the settings as a whole, so it has to run before LoadSettings; afterwards it would
    // wipe out what came from the registry.
    settings = defaultSettings;
    return OnDefaultsApplied();
}

int ScreensaverApplication::LogSettings()
{
    // Names and fields are matched by index alone, so a new setting needs the same place in the
    // name table and in GetSettingsBool or GetSettingsInt.
    for (int32_t i = 0; i < SETTINGS_BOOL_COUNT; ++i)
        LogInfo("%s: %s", SettingsBoolNames[i], *GetSettingsBool(settings, i) ? "true" : "false");
    for (int32_t i = 0; i < SETTINGS_INT_COUNT; ++i)
        LogInfo("%s: %d", SettingsIntNames[i], static_cast<int>(*GetSettingsInt(settings, i)));
    return OnSettingsLogged();
}

// Resource texts -----------------------------------------------------------------------------

int ScreensaverApplication::LoadMediaResource(int32_t id, uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
    // These bytes belong to the program's resource. The caller gets a copy that it must free with
    // delete[], or null and size 0 when the resource is not found.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (FindProgramResource(id, &bytes, &length) != RESOURCE_FOUND)
    {
        LogError("Невозможно загрузить ресурс ID[%d].", static_cast<int>(id));
        return 1;
    }
    // A zero-length resource still gets a block, so that the caller frees what it got.
    uint8_t* copy = new uint8_t[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(copy, bytes, length);
    *data = copy;
    *size = length;
    return 0;
}

int ScreensaverApplication::LoadResourceText(int32_t id, String& text)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (LoadMediaResource(id, &data, &size) != 0)
        return 1;
    // The size is passed along because the copied block has no terminating zero.
    text = String(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    delete[] data;
    return 0;
}

int ScreensaverApplication::LoadLocalData()
{
    String text;
    if (LoadResourceText(RESOURCE_UI_TEXTS, text) != 0)
    {
        LogInfo("Ресурс локальных данных не загружен.");
        return 1;
    }
    LogInfo("Ресурс локальных данных загружен.");

    int32_t position = 0;
    String token;
    // The same loop as in LoadDefaults, except that no line can make it fail. A line without the
    // separator is inserted under the empty key.
    while (ReadIniToken(text.GetText(), position, text.GetLength(), token) == 0)
    {
        String key;
        String value;
        SplitIniToken(token, key, value);
        // A key already present keeps its first value.
        UiTexts.Insert(key, value);
    }
    return 0;
}

const String* ScreensaverApplication::FindUiText(const char* key)
{
    return UiTexts.Find(String(key));
}

// Phases -----------------------------------------------------------------------------------

int ScreensaverApplication::CreateSaver()
{
    // Each step builds on the ones before it. A failed step returns 1 at once and undoes nothing,
    // and running is then not set.
    if (ParseCommandLine() != 0)
    {
        LogError("Невозможно выбрать режим скринсейвера.");
        return 1;
    }
    LogInfo("Режим скринсейвера %d.", static_cast<int>(mode));

    if (LoadDefaults() != 0)
    {
        LogError("Невозможно загрузить значения параметров по-умолчанию.");
        return 1;
    }
    LogInfo("Значения параметров по-умолчанию загружены.");

    if (ApplyDefaults() != 0)
    {
        LogError("Невозможно установить значения параметров по-умолчанию.");
        return 1;
    }
    LogInfo("Значения параметров по-умолчанию установлены.");

    if (LoadSettings() != 0)
    {
        LogError("Невозможно прочитать значения параметров из реестра.");
        return 1;
    }
    LogInfo("Значения параметров прочитаны из реестра.");

    // The log is only informative, so this is the one step whose failure does not stop the start.
    if (LogSettings() != 0)
        LogError("Невозможно вывести значения параметров.");

    if (LoadLocalData() != 0)
    {
        LogError("Невозможно загрузить значения локальных данных.");
        return 1;
    }
    LogInfo("Значения локальных данных загружены.");

    if (StartEngine() != 0)
    {
        LogError("Невозможно инициализировать скринсейвер.");
        return 1;
    }
    LogInfo("Скринсейвер инициализирован.");

    if (CreateWindows() != 0)
    {
        LogError("Невозможно создать окна скринсейвера.");
        return 1;
    }
    LogInfo("Окна скринсейвера созданы.");

    // The dialog and the preview need neither render data nor a scene, so for them the start ends
    // with the windows.
    if (IsFullScreen(mode))
    {
        if (GlobalRenderer)
            GlobalRenderer->SetGamma(settings.Gamma);
        // The overall volume drops to 0 only when both kinds of sound are off. With Volume 80,
        // Music off and SFX on, 80 is set here and the scene silences its own music node.
        uint32_t volume = (settings.Music || settings.SFX) ? static_cast<uint32_t>(settings.Volume) : 0;
        SoundManager::SetSoundVolume(volume);

        // Comes before the loading screen and the scene, which both draw on what it creates.
        if (CreateRenderData() != 0)
        {
            LogError("Невозможно создать данные визуализации.");
            return 1;
        }
        // Shown before CreateData, so that the screen is not empty while the scene loads.
        if (DrawLoadingScreen() != 0)
        {
            LogError("Невозможно вывести загрузочный экран.");
            return 1;
        }
        if (CreateData() != 0)
        {
            LogError("Невозможно создать данные скринсейвера.");
            return 1;
        }
        if (CacheData() != 0)
        {
            LogError("Невозможно закэшировать данные скринсейвера.");
            return 1;
        }
    }

    // Set last, once everything is in place; RunFrameLoop would otherwise return without drawing a
    // frame.
    running = true;
    return 0;
}

int ScreensaverApplication::RunSaver()
{
    switch (mode)
    {
    case MODE_CONFIGURATION:
        LogInfo("Запущен режим конфигурирования.");
        return RunConfigurationDialog();
    case MODE_PREVIEW:
        return RunPreview();
    case MODE_FULL_SCREEN:
    case MODE_FULL_SCREEN_TEST:
        return RunFrameLoop();
    // A mode with nothing to run, such as MODE_NOTHING, counts as a success.
    default:
        return 0;
    }
}

int ScreensaverApplication::RunFrameLoop()
{
    // Restarted after the scene has loaded, so that the loading time does not end up in the first
    // dt.
    timer.Reset();
    timer.Resume();
    // running is tested before input, so the frame in which an event clears it is still
    // drawn and presented.
    while (running)
    {
        // Events reach HandleInput through the registration made in StartEngine, so running can
        // change during this call.
        if (InputManager::DispatchInput() != 0)
        {
            LogError("Неудачна обработка ввода.");
            return 1;
        }
        double dt = timer.GetElapsedSeconds();
        frameRate.Update();
        // The scene moves on before it is drawn, so the frame shows the state that belongs to this
        // dt.
        if (UpdateScene(dt) != 0)
        {
            LogError("Неудачно обновление сцены.");
            return 1;
        }
        // Fetched anew for each frame; if the renderer is gone, the loop ends with an error.
        Renderer* renderer = GlobalRenderer;
        if (!renderer)
        {
            LogError("Неудачно начало рендеринга.");
            return 1;
        }
        // Opaque black and the farthest depth, so nothing of the previous frame shows through or
        // hides the new one.
        renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        if (renderer->BeginFrame() != 0)
        {
            LogError("Неудачно начало рендеринга.");
            return 1;
        }
        if (RenderScene() != 0)
        {
            LogError("Неудачен рендеринг.");
            return 1;
        }
        // Drawn after the scene, so it lies on top of the fade and is not darkened by it.
        DrawOverlay();
        renderer->EndFrame();
    }
    return 0;
}

int ScreensaverApplication::CloseSaver()
{
    // The same test as in CreateSaver, so only what that mode created is deleted. As there, the
    // first failure returns and the later steps are not run.
    if (IsFullScreen(mode))
    {
        if (DeleteData() != 0)
        {
            LogError("Невозможно удалить данные скринсейвера.");
            return 1;
        }
        // Follows DeleteData, so the scene is gone before the render data, and both go while the
        // renderer still exists.
        if (DeleteRenderData() != 0)
        {
            LogError("Невозможно удалить данные визуализации.");
            return 1;
        }
    }
    if (DestroyWindows() != 0)
    {
        LogError("Невозможно удалить окна скринсейвера.");
        return 1;
    }
    LogInfo("Окна скринсейвера удалены.");
    if (StopEngine() != 0)
    {
        LogError("Невозможно завершить работу скринсейвера.");
        return 1;
    }
    LogInfo("Скринсейвер завершил работу.");
    return 0;
}

// Engine -------------------------------------------------------------------------------------

int ScreensaverApplication::StartEngine()
{
    // Without a mode to run, no engine is started, but the subclass still gets its call.
    // StopEngine mirrors this.
    if (mode == MODE_NOTHING)
        return OnEngineStarted();

    if (EngineInitialize() != 0)
    {
        LogError("Невозможно инициализировать движок.");
        return 1;
    }
    if (LoadRenderer(String("DirectX9")) != 0)
    {
        LogError("Невозможно создать рендерер DirectX.");
        return 1;
    }

    bool fullScreen = IsFullScreen(mode);
    // The counts must equal the lengths of the two lists; a codec added to a list is not loaded
    // until its count is raised as well.
    if (fullScreen)
        LoadCodecModules(FullScreenCodecs, 6);
    else
        LoadCodecModules(SmallEngineCodecs, 3);

    // Attached after the codecs are loaded, because the archive needs RAR2FileCodec, which is why
    // both lists name it.
    if (FileManager::AttachResourceArchive(RESOURCE_CUSTOM_DATA, String("CustomData.rar2"), String()) != 0)
    {
        LogError("Невозможно подсоединить директорию CustomData.");
        return 1;
    }
    if (fullScreen)
    {
        // The scene file lies in this archive, and only the full-screen modes load it.
        if (FileManager::AttachResourceArchive(RESOURCE_MEDIA, String("Media.rar2"), String()) != 0)
        {
            LogError("Невозможно подсоединить директорию Media.");
            return 1;
        }
        // Only here is the application registered for input, so in the preview and the dialog this
        // method sets up no calls to HandleInput.
        if (InputManager::RegisterInputHandler(this) != 0)
        {
            LogError("Невозможно зарегистрировать обработчик событий.");
            return 1;
        }
    }
    // Called last, so the subclass finds the renderer, the codecs and the archives ready.
    return OnEngineStarted();
}

int ScreensaverApplication::StopEngine()
{
    // The subclass goes first, while the engine is still up. If it refuses, neither the renderer
    // nor the engine is touched.
    if (OnEngineStopping() != 0)
        return 1;
    if (mode == MODE_NOTHING)
        return 0;
    // The renderer was loaded after EngineInitialize, so it is released before EngineTerminate.
    if (ReleaseRenderer() != 0)
    {
        LogError("Невозможно удалить рендерер DirectX.");
        return 1;
    }
    // Also after a failed or partial start: every terminate step copes with that.
    if (EngineTerminate() != 0)
    {
        LogError("Невозможно завершить работу движка.");
        return 1;
    }
    return 0;
}

}
