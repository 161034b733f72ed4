#ifndef QYX_SCREENSAVERAPPLICATION_H
#define QYX_SCREENSAVERAPPLICATION_H

#include <cstdint>
#include "core/FrameRateCounter.h"
#include "core/HashTable.h"
#include "core/InputHandler.h"
#include "core/Pointer.h"
#include "core/String.h"
#include "core/SystemWindow.h"
#include "core/Timer.h"
#include "core/Matrix4.h"
#include "render/TextureEffect.h"
#include "scene/Camera.h"
#include "scene/Texture.h"
#include "scene/Triangles.h"
#include "saver/ScreensaverCommandLine.h"
#include "saver/ScreensaverSettings.h"

namespace Qyx
{

// An open registry key, opaque outside the registry code.
typedef void* RegistryKey;

typedef HashTable<String, String> UiTextTable;

const int32_t CORNER_TEXTURE_COUNT = 4;
const int32_t DIGIT_TEXTURE_COUNT = 15;

// Corner pieces of the loading screen, in their drawing order.
enum CornerPiece : int32_t
{
    CORNER_LOWER_LEFT = 0,
    CORNER_LOWER_RIGHT = 1,
    CORNER_UPPER_LEFT = 2,
    CORNER_UPPER_RIGHT = 3
};

// Maps the unit square onto the whole viewport, y upwards.
extern const Matrix4 ScreenProjection;
// The pictures' file names, in the members' order.
extern const char* const LOADING_PICTURE;
extern const char* const CORNER_PICTURES[CORNER_TEXTURE_COUNT];
extern const char* const DIGIT_PICTURES[DIGIT_TEXTURE_COUNT];

// The local time of day the clock shows.
struct ClockTime
{
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Resources of type "MEDIADATA".
const int32_t RESOURCE_UI_TEXTS = 229;
const int32_t RESOURCE_DEFAULTS = 239;
const int32_t RESOURCE_CUSTOM_DATA = 134;
const int32_t RESOURCE_MEDIA = 227;
const int32_t DIALOG_ABOUT = 106;
const int32_t DIALOG_SETTINGS = 113;

// The abstract screensaver: the switch from the command line, the settings and texts, the
// engine as far as the mode needs it, the windows, and one of three loops (the configuration
// dialog, the still preview, the full-screen frame loop). A concrete screensaver fills in
// its data through the hooks. The entry calls CreateSaver, RunSaver and CloseSaver in turn.
class ScreensaverApplication : public InputHandler
{
public:
    ScreensaverApplication();
    ~ScreensaverApplication() override;

    // Ends the run on a key or button press, a system close and, when the setting asks for
    // it, on the eleventh mouse move of the program's life; then hands the event to OnInput.
    int HandleInput(const InputEvent* event) override;

    // Hooks of the concrete screensaver.
    virtual int OnInput(const InputEvent* event) = 0;
    virtual int OnDefaultsApplied() = 0;
    virtual int OnSettingsLogged() = 0;
    virtual int ParseExtraSetting(const String& key, const String& value) = 0;
    virtual int ReadExtraSettings(RegistryKey key) = 0;
    virtual int WriteExtraSettings(RegistryKey key) = 0;
    virtual bool OnSettingsDialogMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) = 0;
    virtual void OnSettingsDialogFilled() = 0;
    virtual int OnEngineStarted() = 0;
    virtual int OnEngineStopping() = 0;
    virtual int UpdateScene(double dt) = 0;
    virtual int RenderScene() = 0;
    virtual int OnCreateRenderData() = 0;
    virtual int OnDeleteRenderData() = 0;
    virtual int CreateData() = 0;
    virtual int DeleteData() = 0;
    virtual int CacheData() = 0;

    // The three phases: 0 success, 1 failure (logged).
    int CreateSaver();
    int RunSaver();
    int CloseSaver();

    // The switch of the process's command line, and of a given one.
    int ParseCommandLine();
    int ParseCommandLineText(const char* commandLine);

    // Settings.
    int LoadDefaults();
    int ApplyDefaultSetting(const String& key, const String& value);
    int ApplyDefaults();
    int LoadSettings();
    int SaveSettings();
    int LogSettings();
    static int ReadRegistryBool(RegistryKey key, const char* name, bool& target);
    static int ReadRegistryInt(RegistryKey key, const char* name, int32_t& target);

    // Resource texts.
    int LoadMediaResource(int32_t id, uint8_t** data, uint32_t* size);
    // A key = value resource as text.
    int LoadResourceText(int32_t id, String& text);
    int LoadLocalData();
    // The interface text of key, or null when the texts have none.
    const String* FindUiText(const char* key);

    // Engine and windows.
    int StartEngine();
    int StopEngine();
    int CreateWindows();
    int DestroyWindows();

    // Render data, the loading frame and the overlay.
    int CreateRenderData();
    int DeleteRenderData();
    int DrawLoadingScreen();
    // ScreenCamera: view identity, projection and view-projection ScreenProjection.
    void SetScreenProjection();
    // Glyph by glyph on ScreenQuad, lower left corner at (x, y) in viewport fractions.
    int DrawDigits(const char* text, float x, float y, float width, float height);
    // The frame rate and the clock from the counter and the local time.
    int DrawOverlay();
    int DrawOverlayAt(const ClockTime& time, double framesPerSecond);
    // The overlay's two texts.
    static String FormatFrameRate(double framesPerSecond);
    static String FormatClock(const ClockTime& time, bool hour24);
    // The local time, from the platform.
    static ClockTime ReadLocalTime();

    int32_t GetMode() const { return mode; }
    bool IsRunning() const { return running; }
    void StopRunning() { running = false; }

    // The run's state, shared with the window and dialog procedures.
    int32_t mode;
    void* instance;
    WindowHandle hostWindow;
    String RegistryPath;
    String main_web_site_url;
    ScreensaverSettings defaultSettings;
    ScreensaverSettings settings;
    UiTextTable UiTexts;
    char settingsBitmapPath[260];
    WindowHandle previewWindow;
    bool running;
    Timer timer;
    FrameRateCounter frameRate;
    Pointer<Triangles> ScreenQuad;
    Pointer<TextureEffect> ScreenEffect;
    Pointer<Camera> ScreenCamera;
    Pointer<Texture> LoadingTexture;
    Pointer<Texture> CornerTextures[CORNER_TEXTURE_COUNT];
    Pointer<Texture> DigitTextures[DIGIT_TEXTURE_COUNT];

protected:
    // The platform's halves of RunSaver.
    int RunConfigurationDialog();
    int RunPreview();
    int RunFrameLoop();
};

// The one application, for the window and dialog procedures; null outside its lifetime.
extern ScreensaverApplication* ApplicationInstance;
// Mouse moves still absorbed before one ends the run; never reset.
extern int MouseMoveCountdown;
// Set while the preview waits for its window's first timer tick.
extern int PreviewStartPending;

#ifndef _WIN32
// Builds without Win32 read their command line from here (program name first); tests set it.
extern const char* HostCommandLine;
#endif

}

#endif
