#ifndef QYX_GEOMETRYNODEEFFECT_H
#define QYX_GEOMETRYNODEEFFECT_H

#include "render/Effect.h"

namespace Qyx
{

class GeometryNode;

// The base of the effects that draw one GeometryNode. This holds only what the node itself
// reads: the alpha-blend flag that sends the node through the renderer's sorted list, and
// the owner link the node writes. The shared material settings and the stream record come
// with the material effects.
class GeometryNodeEffect : public Effect
{
    QYX_DECLARE_CLASS(GeometryNodeEffect)

public:
    explicit GeometryNodeEffect(const String& name = String());

    // Stores the alpha-blend flag and sets the passes up again.
    void SetSorted(bool sorted);
    bool IsSorted() const { return m_alphaBlend; }

    GeometryNode* GetOwner() const { return m_owner; }
    void SetOwner(GeometryNode* owner) { m_owner = owner; }

protected:
    bool m_alphaBlend;
    GeometryNode* m_owner;
};

QYX_REGISTER_CLASS(GeometryNodeEffect)

}

#endif
