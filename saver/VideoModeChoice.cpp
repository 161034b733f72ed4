/*
 * Turns the settings into an index into the mode table, comparing size and colour depth exactly
 * and using the desktop's index both as a shortcut and as the fallback.
 */
#include "saver/VideoModeChoice.h"

namespace Qyx
{

int32_t ChooseVideoMode(const VideoMode* const* modes, int32_t count, int32_t desktopIndex,
                        const ScreensaverSettings& settings)
{
    if (settings.UseDesktopSettings)
        return desktopIndex;
    for (int32_t i = 0; i < count; ++i)
    {
        const VideoMode* mode = modes[i];
        // An empty entry is skipped but keeps its place, so the returned index still fits the
        // caller's table.
        if (!mode)
            continue;
        // Unsigned, as the device reports them.
        uint32_t width = static_cast<uint32_t>(mode->width);
        uint32_t height = static_cast<uint32_t>(mode->height);
        if (width >= 640 && height >= 480 && mode->fullScreen && mode->width == settings.Width
            && mode->height == settings.Height && mode->colorBits == settings.ColorDepth)
            return i;
    }
    return desktopIndex;
}

}
