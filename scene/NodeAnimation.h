#ifndef QYX_NODEANIMATION_H
#define QYX_NODEANIMATION_H

#include "scene/Animation.h"
#include "scene/NodeKeyframe.h"

namespace Qyx
{

// Keys of a node's local translation, rotation and scale. Holds NodeKeyframe records only.
class NodeAnimation : public Animation
{
    QYX_DECLARE_CLASS(NodeAnimation)

public:
    explicit NodeAnimation(const String& name = String());

    // The animation becomes the key's owner.
    void AppendKey(NodeKeyframe* key) { Animation::AppendKey(key); }
    NodeKeyframe* GetNodeKey(int32_t index) const { return static_cast<NodeKeyframe*>(m_keys[index]); }

protected:
    Keyframe* CreateKeyframe() const override;
};

QYX_REGISTER_CLASS(NodeAnimation)

}

#endif
