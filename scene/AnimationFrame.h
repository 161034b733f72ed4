#ifndef QYX_ANIMATIONFRAME_H
#define QYX_ANIMATIONFRAME_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/Animation.h"

namespace Qyx
{

class Stream;

// How a frame repeats its animation across its window; any value other than the first two
// plays forwards and backwards in turn.
enum AnimationFrameMode : int32_t
{
    ANIMATION_FRAME_ONCE = 0,
    ANIMATION_FRAME_LOOP = 1,
    ANIMATION_FRAME_PING_PONG = 2
};

// A window [start, end] on a controller's track phase that plays one animation, speed
// times across the window, shifted by offset.
class AnimationFrame
{
public:
    AnimationFrame();
    virtual ~AnimationFrame();

    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);

    Pointer<Animation> animation;
    double start;
    double end;
    int32_t mode;
    double speed;
    double offset;
};

}

#endif
