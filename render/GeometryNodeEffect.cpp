#include "render/GeometryNodeEffect.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(GeometryNodeEffect, Effect)

GeometryNodeEffect::GeometryNodeEffect(const String& name) : Effect(name), m_alphaBlend(false), m_owner(nullptr)
{
}

void GeometryNodeEffect::SetSorted(bool sorted)
{
    m_alphaBlend = sorted;
    SetupPasses();
}

}
