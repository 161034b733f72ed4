/*
 * Registers the abstract class and starts each effect without an owner.
 */
#include "render/SceneNodeEffect.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(SceneNodeEffect, Effect)

SceneNodeEffect::SceneNodeEffect(const String& name) : Effect(name), m_owner(nullptr)
{
}

}
