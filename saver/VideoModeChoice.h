#ifndef QYX_VIDEOMODECHOICE_H
#define QYX_VIDEOMODECHOICE_H

#include <cstdint>
#include "render/VideoMode.h"
#include "saver/ScreensaverSettings.h"

namespace Qyx
{

// The full-screen mode for the settings: the desktop's when asked for, else the first
// full-screen mode of at least 640 x 480 with the requested size and colour bits, else the
// desktop's. -1 when the desktop's index is -1 and nothing else fits.
int32_t ChooseVideoMode(const VideoMode* const* modes, int32_t count, int32_t desktopIndex,
                        const ScreensaverSettings& settings);

}

#endif
