#ifndef QYX_RENDERSHADOWMAPEFFECTCONTROLLER_H
#define QYX_RENDERSHADOWMAPEFFECTCONTROLLER_H

#include "core/Pointer.h"
#include "render/PostUpdateController.h"
#include "scene/Camera.h"

namespace Qyx
{

class Renderer;
class ShadowmapEffect;
class SphereBoundingVolume;

// Renders, once a frame, the shadow map of the shadow-map effect it controls, from a camera
// of its own fitted around the receivers. Nothing of its own is streamed.
class RenderShadowmapEffectController : public PostUpdateController
{
    QYX_DECLARE_CLASS(RenderShadowmapEffectController)

public:
    explicit RenderShadowmapEffectController(const String& name = String());
    ~RenderShadowmapEffectController() override;

    // Fits the light camera, leaves the texture projection in the effect and draws the
    // casters into the effect's depth texture, noting the frame in the effect. Nothing
    // without a shadow map, its colour target or a light.
    void PostUpdate() override;

    // Its view, projection and view-projection are written directly; its own field of view,
    // near and far are not used.
    Camera* GetLightCamera() const { return m_lightCamera; }

    // An orthographic view along the light direction around the receivers' sphere.
    static void FitUniform(const Vector3& lightDirection, const SphereBoundingVolume& bound, Matrix4& view,
                           Matrix4& projection);
    // A perspective warp in the viewer's space that spends more of the map near the viewer.
    // aspect is the viewer's own (its viewport's width over height); cosine is the light
    // direction dotted with the viewer's.
    static void FitPerspective(const Camera& viewer, float aspect, const Vector3& lightDirection, float cosine,
                               float radius, Matrix4& view, Matrix4& projection);
    // Width over height of the picture the viewer draws: its viewport's, or the letterbox
    // band's while the letterbox is on.
    static float ComputeViewerAspect(Renderer& renderer);
    // Light camera view-projection to shadow-map coordinates, texel centres included.
    static Matrix4 ComputeTextureMatrix(uint32_t width, uint32_t height);

protected:
    Pointer<Camera> m_lightCamera;
};

QYX_REGISTER_CLASS(RenderShadowmapEffectController)

}

#endif
