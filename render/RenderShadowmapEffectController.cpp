#include "render/RenderShadowmapEffectController.h"

#include <cmath>
#include <new>

#include "core/Array.h"
#include "render/PostRenderEffect.h"
#include "render/Renderer.h"
#include "render/ShadowmapEffect.h"
#include "scene/Image.h"
#include "scene/SphereBoundingVolume.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(RenderShadowmapEffectController, PostUpdateController)

namespace
{

const float LARGEST_FLOAT = 3.4028235e38f;
// The largest float below 1.
const float LARGEST_COSINE = 0.99999994f;

Matrix4 ZeroMatrix()
{
    return Matrix4(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Works on its own copy, so it can initialise const locals and leaves the caller's vector as it
// was.
Vector3 Normalized(Vector3 v)
{
    v.Normalize();
    return v;
}

}

RenderShadowmapEffectController::RenderShadowmapEffectController(const String& name)
    : PostUpdateController(name)
{
    // The non-throwing new gives null when memory runs out; PostUpdate tests for that and then
    // does nothing.
    m_lightCamera = new (std::nothrow) Camera(String(""));
}

RenderShadowmapEffectController::~RenderShadowmapEffectController()
{
}

void RenderShadowmapEffectController::FitUniform(const Vector3& lightDirection, const SphereBoundingVolume& bound,
                                                 Matrix4& view, Matrix4& projection)
{
    const Vector3 centre = bound.GetCenter();
    const float r = bound.GetRadius();
    // The eye sits on the sphere's surface on the side of the light, and the far distance of 2r
    // ends at the opposite side. lightDirection is used here before it is normalised, so it has to
    // come in with unit length.
    const Vector3 eye = centre - lightDirection.Scale(r);
    const Vector3 d = Normalized(lightDirection);
    Vector3 s = Normalized(Vector3(0.0f, 1.0f, 0.0f).Cross(d));
    // A light straight up or down has no side from the world's up: the view then takes z as
    // its up instead of degenerating.
    if (s == Vector3())
        s = Normalized(Vector3(0.0f, 0.0f, 1.0f).Cross(d));
    const Vector3 u = Normalized(d.Cross(s));
    view = Matrix4(s.x, u.x, d.x, 0.0f,
                   s.y, u.y, d.y, 0.0f,
                   s.z, u.z, d.z, 0.0f,
                   -eye.Dot(s), -eye.Dot(u), -eye.Dot(d), 1.0f);

    // The centre lies on the view axis at depth r, so c.x and c.y are close to 0 and the extents
    // symmetric: r = 10 gives -10 to 10.
    const Vector3 c = view.TransformPoint(centre);
    // The length of (r, 0, 0) through the view, scaled after the square root: squaring the
    // initial radius of 2^-126 would underflow to a zero extent.
    const float rv = r * view.TransformDirection(Vector3(1.0f, 0.0f, 0.0f)).Length();
    const float left = c.x - rv;
    const float right = c.x + rv;
    const float bottom = c.y - rv;
    const float top = c.y + rv;
    const float nearDistance = 0.1f;
    const float farDistance = 2.0f * r;
    projection = Matrix4::IDENTITY;
    projection(0, 0) = 2.0f / (right - left);
    projection(1, 1) = 2.0f / (top - bottom);
    // Depth becomes (z - near) / (far - near). With r = 10 the range is 0.1 to 20, and the centre
    // at depth 10 lands at about 0.497.
    projection(2, 2) = 1.0f / (farDistance - nearDistance);
    projection(3, 0) = (left + right) / (left - right);
    projection(3, 1) = (top + bottom) / (bottom - top);
    projection(3, 2) = nearDistance / (nearDistance - farDistance);
    projection(3, 3) = 1.0f;
}

void RenderShadowmapEffectController::FitPerspective(const Camera& viewer, float aspect, const Vector3& lightDirection,
                                                     float cosine, float radius, Matrix4& view, Matrix4& projection)
{
    // The viewer's perspective without the engine's w term, so that its inverse gives the
    // frustum's corners.
    const float cot = 1.0f / std::tan(viewer.GetFieldOfView() / 2.0f);
    const float nearDistance = viewer.GetNearDistance();
    const float farDistance = viewer.GetFarDistance();
    Matrix4 perspective = ZeroMatrix();
    perspective(0, 0) = cot / aspect;
    perspective(1, 1) = cot;
    perspective(2, 2) = farDistance / (farDistance - nearDistance);
    perspective(2, 3) = 1.0f;
    perspective(3, 2) = -nearDistance * farDistance / (farDistance - nearDistance);
    perspective(3, 3) = 0.0f;
    const Matrix4 inverse = perspective.Inverse();
    Array<Vector3> points(8, 1);
    for (int32_t i = 0; i < 8; ++i)
        points.Append(inverse.TransformPoint(Camera::CLIP_BOX_CORNERS[i]));

    const Matrix4& viewerView = viewer.GetView();
    // l points towards the light in viewer space, where the viewer looks along z. a is
    // perpendicular to both, and y is the viewing direction with its part along the light removed,
    // so the warp runs away from the viewer. A light parallel to z would leave a without a
    // direction, so the cosine threshold in PostUpdate has to stay below 1.
    const Vector3 l = Normalized(viewerView.TransformDirection(-lightDirection));
    const Vector3 a = Normalized(l.Cross(Vector3(0.0f, 0.0f, 1.0f)));
    const Vector3 y = Normalized(a.Cross(l));
    Matrix4 lightSpace = Matrix4::IDENTITY;
    lightSpace(0, 0) = a.x;
    lightSpace(1, 0) = a.y;
    lightSpace(2, 0) = a.z;
    lightSpace(0, 1) = l.x;
    lightSpace(1, 1) = l.y;
    lightSpace(2, 1) = l.z;
    lightSpace(0, 2) = y.x;
    lightSpace(1, 2) = y.y;
    lightSpace(2, 2) = y.z;

    Vector3 minimum(LARGEST_FLOAT, LARGEST_FLOAT, LARGEST_FLOAT);
    Vector3 maximum(-LARGEST_FLOAT, -LARGEST_FLOAT, -LARGEST_FLOAT);
    for (int32_t i = 0; i < points.GetCount(); ++i)
    {
        Vector3 p = lightSpace.TransformPoint(points[i]);
        // Stored back in light space, because the second loop measures the same points from the
        // warp's eye.
        points[i] = p;
        minimum = Vector3(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
        maximum = Vector3(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z));
    }
    const Vector3 middle = (minimum + maximum).Scale(0.5f);

    const float sinGamma = std::fabs(std::sqrt(1.0f - cosine * cosine));
    // The warp's near distance; a larger one makes the warp weaker. A radius of 50 gives 11 at
    // cosine 0 and 11 / 0.8 = 13.75 at cosine 0.6, and the distance grows without limit as the
    // light lines up with the view.
    const float n = (1.0f + std::sqrt(2.0f * radius)) / sinGamma;
    // The eye is n in front of the box's nearest face, so q.z starts at n and the slopes below
    // divide by a positive number.
    const Vector3 e(middle.x, middle.y, minimum.z - n);
    float sx = 0.0f;
    float sy = 0.0f;
    float f = 0.0f;
    for (int32_t i = 0; i < points.GetCount(); ++i)
    {
        const Vector3 q = points[i] - e;
        sx = std::fmax(sx, std::fabs(q.x / q.z));
        sy = std::fmax(sy, std::fabs(q.y / q.z));
        f = std::fmax(f, q.z);
    }

    Matrix4 translation = Matrix4::IDENTITY;
    translation(3, 0) = -e.x;
    translation(3, 1) = -e.y;
    translation(3, 2) = -e.z;
    Matrix4 warp = ZeroMatrix();
    // n cancels out and leaves 1 / sx, and 1 / sy in the next line, so the steepest slope seen
    // from e sets the opening: a slope of 0.5 doubles x.
    warp(0, 0) = 2.0f * n / (2.0f * sx * n);
    warp(1, 1) = 2.0f * n / (2.0f * sy * n);
    // Takes z = n to 0 and z = f to f before the divide. With n = 10 and f = 90 the farthest point
    // ends at 90 / 91, about 0.989.
    warp(2, 2) = f / (f - n);
    warp(2, 3) = 1.0f;
    warp(3, 2) = -n * f / (f - n);
    // 1 as in the camera's own projection: the divide is by q.z + 1, which keeps every
    // point above inside the clip box.
    warp(3, 3) = 1.0f;
    // The warp's depth becomes the map's vertical axis and the direction towards the light
    // its depth, in 0 to 1.
    const Matrix4 axes(1.0f, 0.0f, 0.0f, 0.0f,
                       0.0f, 0.0f, -1.0f, 0.0f,
                       0.0f, 1.0f, 0.0f, 0.0f,
                       0.0f, -0.5f, 1.5f, 1.0f);
    // Together with the axes this gives y = 2z - w and depth = (w - y) / 2. Warp depth 0 to 1 thus
    // covers the map from -1 to 1, and the side nearest the light (y = 1) gets depth 0, the far
    // side (y = -1) depth 1.
    const Matrix4 scale(1.0f, 0.0f, 0.0f, 0.0f,
                        0.0f, 2.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 0.5f, 0.0f,
                        0.0f, 0.0f, -0.25f, 1.0f);
    // The viewer's view stays as it is and the light's rotation goes into the projection, so only
    // the product of the two describes the light's camera.
    view = viewerView;
    projection = lightSpace * translation * warp * axes * scale;
}

float RenderShadowmapEffectController::ComputeViewerAspect(Renderer& renderer)
{
    // Read before the map's target replaces the viewport. The letterbox sets its band only
    // when the scene draws, after this step, yet the picture drawn is the band's.
    const float width = static_cast<float>(renderer.GetViewportWidth());
    float height = static_cast<float>(renderer.GetViewportHeight());
    if (renderer.GetLetterbox())
        height = std::floor(PostRenderEffect::BAND_HEIGHT * height);
    return width > 0.0f && height > 0.0f ? width / height : 1.0f;
}

Matrix4 RenderShadowmapEffectController::ComputeTextureMatrix(uint32_t width, uint32_t height)
{
    // Maps clip x and y from -1..1 to 0..1, with y turned over because texture rows run downwards.
    // The half texel is 0.5 / 1024, about 0.00049, for a width of 1024. The offsets sit in the
    // last row, so they scale with w and survive the divide. Neither size may be 0.
    const float tw = static_cast<float>(width);
    const float th = static_cast<float>(height);
    return Matrix4(0.5f, 0.0f, 0.0f, 0.0f,
                   0.0f, -0.5f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f,
                   0.5f + 0.5f / tw, 0.5f + 0.5f / th, 0.0f, 1.0f);
}

void RenderShadowmapEffectController::PostUpdate()
{
    Renderer* renderer = GlobalRenderer;
    Object* controlled = GetControlledObject();
    if (!renderer || !m_lightCamera || !controlled || !controlled->IsOfType(ShadowmapEffect::TYPE))
        return;
    ShadowmapEffect& effect = *static_cast<ShadowmapEffect*>(controlled);
    Texture* shadowmap = effect.GetShadowmap();
    Light* light = effect.GetLight();
    // Without its colour target the depth map would be pushed over whatever target is in
    // force, and a push of nothing would pop it.
    if (!shadowmap || !light || !effect.GetColorTarget())
        return;

    const float aspect = ComputeViewerAspect(*renderer);
    renderer->PushTextureTarget(effect.GetColorTarget());
    renderer->PushDepthTarget(shadowmap, effect.GetDepthBias(), effect.GetSlopeScaleBias());
    // A target that could not be made takes nothing: the receivers then have no map.
    const bool drawn = !renderer->IsDiscarding();
    renderer->Clear(CLEAR_DEPTH, renderer->GetClearColor(), 1.0f, 0);

    Pointer<Camera> viewer = renderer->GetCamera();
    const Vector3 l = light->GetWorldDirection();
    const Vector3 d = viewer ? viewer->GetWorldDirection() : Vector3(0.0f, 0.0f, 1.0f);
    const float c = l.Dot(d);

    effect.ComputeReceiverBound();
    const SphereBoundingVolume& bound = effect.GetReceiverBound();
    Matrix4 view(true);
    Matrix4 projection(true);
    // A cosine that is not a number takes the uniform fit too, and so does a light along
    // the view whatever the stored threshold: the warp has no near distance then.
    const float threshold = std::fmin(effect.GetCosineThreshold(), LARGEST_COSINE);
    if (viewer && effect.GetWarp() && std::fabs(c) <= threshold)
        FitPerspective(*viewer, aspect, l, c, bound.GetRadius(), view, projection);
    else
        FitUniform(l, bound, view, projection);
    m_lightCamera->SetView(view);
    m_lightCamera->SetProjection(projection);
    m_lightCamera->SetViewProjection(view * projection);
    m_lightCamera->ComputeFrustumPlanes();
    renderer->SetCamera(m_lightCamera);

    Image* image = shadowmap->GetImage();
    const uint32_t tw = image ? static_cast<uint32_t>(image->GetWidth()) : 1u;
    const uint32_t th = image ? static_cast<uint32_t>(image->GetHeight()) : 1u;
    effect.SetTextureProjection(m_lightCamera->GetViewProjection() * ComputeTextureMatrix(tw, th));

    if (drawn)
    {
        effect.DrawAll();
        effect.SetMapFrame(renderer->GetFrameNumber());
    }

    renderer->PushDepthTarget(nullptr, 0.0f, 1.0f);
    renderer->PushTextureTarget(nullptr);
    renderer->SetCamera(viewer);
}

}
