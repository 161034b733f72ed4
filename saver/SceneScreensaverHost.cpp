#include "saver/SceneScreensaver.h"

namespace Qyx
{

// Builds without Win32 have no configuration dialog, so no picture to paint.

bool SceneScreensaver::OnSettingsDialogMessage(WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return false;
}

void SceneScreensaver::PaintSettingsPicture(WindowHandle)
{
}

void SceneScreensaver::RemoveSettingsPicture()
{
}

}
