#ifndef QYX_RENDERSHADOWMAPEFFECTCONTROLLER_H
#define QYX_RENDERSHADOWMAPEFFECTCONTROLLER_H

#include "core/Pointer.h"
#include "render/PostUpdateController.h"
#include "scene/Camera.h"

namespace Qyx
{

// Renders, once a frame, the shadow map of the shadow-map effect it controls, from a camera
// of its own fitted around the receivers. Nothing of its own is streamed.
class RenderShadowmapEffectController : public PostUpdateController
{
    QYX_DECLARE_CLASS(RenderShadowmapEffectController)

public:
    explicit RenderShadowmapEffectController(const String& name = String());
    ~RenderShadowmapEffectController() override;

    // Its view, projection and view-projection are written directly; its own field of view,
    // near and far are not used.
    Camera* GetLightCamera() const { return m_lightCamera; }

    // The shadow-map render itself is to come in PostUpdate; until then the controller
    // enrols and renders nothing.

protected:
    Pointer<Camera> m_lightCamera;
};

QYX_REGISTER_CLASS(RenderShadowmapEffectController)

}

#endif
