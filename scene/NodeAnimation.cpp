/*
 * Supplies Animation with NodeKeyframe records, or null without memory, matching the cast in
 * GetNodeKey.
 */
#include "scene/NodeAnimation.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NodeAnimation, Animation)

NodeAnimation::NodeAnimation(const String& name) : Animation(name)
{
}

Keyframe* NodeAnimation::CreateKeyframe() const
{
    return new (std::nothrow) NodeKeyframe();
}

}
