#ifndef QYX_SCENESCREENSAVER_H
#define QYX_SCENESCREENSAVER_H

#include "core/Pointer.h"
#include "render/ColorEffect.h"
#include "saver/ScreensaverApplication.h"

namespace Qyx
{

class ScreensaverController;
class ScreensaverSet;

// The screensaver that the entry runs: the scene "Main.STR" from the media archive, adapted
// to the device and the sound settings, updated and drawn every frame under a black fade at
// the start and end of every camera set.
class SceneScreensaver : public ScreensaverApplication
{
public:
    SceneScreensaver();
    ~SceneScreensaver() override;

    int OnInput(const InputEvent* event) override;
    int OnDefaultsApplied() override;
    int OnSettingsLogged() override;
    int ParseExtraSetting(const String& key, const String& value) override;
    int ReadExtraSettings(RegistryKey key) override;
    int WriteExtraSettings(RegistryKey key) override;
    bool OnSettingsDialogMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) override;
    void OnSettingsDialogFilled() override;
    int OnEngineStarted() override;
    int OnEngineStopping() override;
    int UpdateScene(double dt) override;
    int RenderScene() override;
    int OnCreateRenderData() override;
    int OnDeleteRenderData() override;
    int CreateData() override;
    int DeleteData() override;
    int CacheData() override;

    // Keeps a loaded scene and adapts it to the device and the sound settings.
    int TakeScene(Object* root);

    // The fade's alpha for the controller's current set; 0 without one.
    static float ComputeFadeAlpha(const ScreensaverController* controller);
    static float ComputeFadeAlpha(const ScreensaverSet& set, double elapsed);

    Object* GetSceneRoot() const { return sceneRoot; }
    ScreensaverController* GetController() const { return controller; }
    ColorEffect* GetFadeEffect() const { return fadeEffect; }

    // The configuration dialog's picture, "settings.bmp".
    static const char* const SETTINGS_PICTURE_FILE;

private:
    // Paints the picture into the dialog's frame through the temporary file named by the
    // settings-bitmap path, which the first paint writes.
    void PaintSettingsPicture(WindowHandle dialog);
    // Deletes that file at the end of the run.
    void RemoveSettingsPicture();

    Pointer<Object> sceneRoot;
    // The scene keeps it alive.
    ScreensaverController* controller;
    Pointer<ColorEffect> fadeEffect;
};

}

#endif
