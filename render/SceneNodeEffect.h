#ifndef QYX_SCENENODEEFFECT_H
#define QYX_SCENENODEEFFECT_H

#include "render/Effect.h"

namespace Qyx
{

class SceneNode;

// An effect in a SceneNode's list: its passes wrap the drawing of the node's children
// (shadow-map receivers, the letterbox). The owner link is plain; AttachEffect writes it.
class SceneNodeEffect : public Effect
{
    QYX_DECLARE_CLASS(SceneNodeEffect)

public:
    explicit SceneNodeEffect(const String& name = String());

    SceneNode* GetOwner() const { return m_owner; }
    void SetOwner(SceneNode* owner) { m_owner = owner; }

protected:
    SceneNode* m_owner;
};

QYX_REGISTER_CLASS(SceneNodeEffect)

}

#endif
