#include "render/RenderShadowmapEffectController.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(RenderShadowmapEffectController, PostUpdateController)

RenderShadowmapEffectController::RenderShadowmapEffectController(const String& name)
    : PostUpdateController(name)
{
    m_lightCamera = new (std::nothrow) Camera(String(""));
}

RenderShadowmapEffectController::~RenderShadowmapEffectController()
{
}

}
