#include "saver/ScreensaverApplication.h"

namespace Qyx
{

// The loading screen's render data and frame, and the clock and frame-rate overlay. For now
// only the hooks run: the quad, its effect, the screen camera and the pictures come with the
// loading screen.

int ScreensaverApplication::CreateRenderData()
{
    return OnCreateRenderData();
}

int ScreensaverApplication::DeleteRenderData()
{
    if (OnDeleteRenderData() != 0)
        return 1;
    for (int32_t i = DIGIT_TEXTURE_COUNT - 1; i >= 0; --i)
        DigitTextures[i] = nullptr;
    for (int32_t i = CORNER_TEXTURE_COUNT - 1; i >= 0; --i)
        CornerTextures[i] = nullptr;
    LoadingTexture = nullptr;
    ScreenCamera = nullptr;
    ScreenEffect = nullptr;
    ScreenQuad = nullptr;
    return 0;
}

int ScreensaverApplication::DrawLoadingScreen()
{
    return 0;
}

void ScreensaverApplication::DrawOverlay()
{
}

}
