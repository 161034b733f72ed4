#include "saver/SceneScreensaver.h"

namespace Qyx
{

SceneScreensaver::SceneScreensaver()
{
}

SceneScreensaver::~SceneScreensaver()
{
}

int SceneScreensaver::OnInput(const InputEvent*)
{
    return 0;
}

int SceneScreensaver::OnDefaultsApplied()
{
    return 0;
}

int SceneScreensaver::OnSettingsLogged()
{
    return 0;
}

int SceneScreensaver::ParseExtraSetting(const String&, const String&)
{
    // FilmResolution, OldFilmPower and whatever else the resource holds are accepted.
    return 0;
}

int SceneScreensaver::ReadExtraSettings(RegistryKey)
{
    return 0;
}

int SceneScreensaver::WriteExtraSettings(RegistryKey)
{
    return 0;
}

bool SceneScreensaver::OnSettingsDialogMessage(WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return false;
}

void SceneScreensaver::OnSettingsDialogFilled()
{
}

int SceneScreensaver::OnEngineStarted()
{
    return 0;
}

int SceneScreensaver::OnEngineStopping()
{
    return 0;
}

int SceneScreensaver::UpdateScene(double)
{
    return 0;
}

int SceneScreensaver::RenderScene()
{
    return 0;
}

int SceneScreensaver::OnCreateRenderData()
{
    return 0;
}

int SceneScreensaver::OnDeleteRenderData()
{
    return 0;
}

int SceneScreensaver::CreateData()
{
    return 0;
}

int SceneScreensaver::DeleteData()
{
    return 0;
}

int SceneScreensaver::CacheData()
{
    return 0;
}

}
