/*
 * Creates a sound track's blank keys, which play by default; failed allocation yields null, not an
 * exception.
 */
#include "scene/SoundNodeAnimation.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SoundNodeAnimation, Animation)

SoundNodeAnimation::SoundNodeAnimation(const String& name) : Animation(name)
{
}

Keyframe* SoundNodeAnimation::CreateKeyframe() const
{
    return new (std::nothrow) SoundNodeKeyframe();
}

}
