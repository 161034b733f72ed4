#ifndef QYX_SCENESCREENSAVER_H
#define QYX_SCENESCREENSAVER_H

#include "saver/ScreensaverApplication.h"

namespace Qyx
{

// The screensaver that the entry runs. The scene "Main.STR", its fades and the dialog's
// picture come with the scene code; until then every hook succeeds and does nothing, so the
// program starts, runs its loops and closes in order.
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
};

}

#endif
