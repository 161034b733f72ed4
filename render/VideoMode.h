#ifndef QYX_VIDEOMODE_H
#define QYX_VIDEOMODE_H

#include <cstdint>

namespace Qyx
{

// One display configuration the device accepts. Windowed entries carry no size: the window's
// rectangle comes from OpenWindow.
struct VideoMode
{
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    int32_t colorBits = 0;
    int32_t greenBits = 0;
    int32_t alphaBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    // 1 = no multisampling.
    int32_t samples = 1;
};

}

#endif
