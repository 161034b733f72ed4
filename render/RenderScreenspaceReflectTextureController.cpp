#include "render/RenderScreenspaceReflectTextureController.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/Vector2.h"
#include "core/Vector4.h"
#include "render/PostRenderEffect.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Texture.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(RenderScreenspaceReflectTextureController, PostUpdateController)

RenderScreenspaceReflectTextureController::RenderScreenspaceReflectTextureController(const String& name)
    : PostUpdateController(name)
{
}

RenderScreenspaceReflectTextureController::~RenderScreenspaceReflectTextureController()
{
}

// Writes the base data, the plane node and the node list in that order, which Load repeats. The
// first failure is logged and returned as 1, and nothing after it is written.
int RenderScreenspaceReflectTextureController::Save(Stream& stream)
{
    if (PostUpdateController::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteObject(m_planeNode) != 0)
    {
        LogError("Невозможно сохранить узел. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (ObjectList::Save(stream) != 0)
    {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int RenderScreenspaceReflectTextureController::Load(Stream& stream)
{
    if (PostUpdateController::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Read into a local, so a failed read leaves m_planeNode as it was; the base data read before
    // it is not rolled back.
    Node* planeNode = nullptr;
    if (stream.ReadObjectOf<Node>(planeNode) != 0)
    {
        LogError("Невозможно загрузить узел. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    m_planeNode = planeNode;
    if (ObjectList::Load(stream) != 0)
    {
        LogError("Невозможно загрузить узлы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

float RenderScreenspaceReflectTextureController::GetPlaneHeight() const
{
    // Only the y of the world translation counts, so turning the node does not tilt the plane.
    return m_planeNode ? m_planeNode->GetWorldTranslation().y : 0.0f;
}

Matrix4 RenderScreenspaceReflectTextureController::ComputeMirror(float planeHeight)
{
    // The last row adds 2 * planeHeight to the negated y: with a height of 2, y = 5 becomes -5 + 4
    // = -1, while y = 2 stays where it is.
    return Matrix4(1.0f, 0.0f, 0.0f, 0.0f,
                   0.0f, -1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f,
                   0.0f, 2.0f * planeHeight, 0.0f, 1.0f);
}

// Reflects the eye and the direction, then rebuilds right and up from the world's up instead of
// reflecting them. The result is a plain rotation and translation, so unlike ComputeMirror it does
// not turn the winding over.
Matrix4 RenderScreenspaceReflectTextureController::ComputeMirroredView(const Camera& camera, float planeHeight)
{
    Vector3 eye = camera.GetWorldTranslation();
    eye.y = 2.0f * planeHeight - eye.y;
    Vector3 direction = camera.GetWorldDirection();
    direction.y = -direction.y;
    direction.Normalize();
    Vector3 right = Vector3(0.0f, 1.0f, 0.0f).Cross(direction);
    // With a unit direction this is the squared sine of its angle to the vertical, so the limit
    // stands for a sine below 0.001.
    if (right.Dot(right) < 0.000001f)
    {
        // Looking straight up or down the up vector gives no right: the camera's own right,
        // mirrored, is the limit of the construction.
        right = camera.GetWorldRight();
        right.y = -right.y;
    }
    right.Normalize();
    Vector3 up = direction.Cross(right);
    up.Normalize();
    return Matrix4(right.x, up.x, direction.x, 0.0f,
                   right.y, up.y, direction.y, 0.0f,
                   right.z, up.z, direction.z, 0.0f,
                   -eye.Dot(right), -eye.Dot(up), -eye.Dot(direction), 1.0f);
}

Matrix4 RenderScreenspaceReflectTextureController::ComputeObliqueProjection(const Matrix4& projection,
                                                                            const Matrix4& viewProjection,
                                                                            float planeHeight)
{
    // The world plane's image in clip space; its positive side is below the water.
    const Vector4 plane(0.0f, -1.0f, 0.0f, planeHeight);
    Vector4 clip = plane * viewProjection.Inverse().Transpose();
    if (clip.w == 0.0f)
        return projection;
    clip.Normalize();
    // The sign of z, not of w, decides which way the depth runs along a pixel's ray: a
    // viewer close above the water has w > 0 with the depth already in order.
    if (clip.z < 0.0f)
    {
        clip = Vector4(-clip.x, -clip.y, -clip.z, -clip.w);
        clip.w += 1.0f;
    }
    // The third column becomes the plane, so that the clip depth is the plane's value.
    Matrix4 near(true);
    near(0, 2) = clip.x;
    near(1, 2) = clip.y;
    near(2, 2) = clip.z;
    near(3, 2) = clip.w;
    return projection * near;
}

void RenderScreenspaceReflectTextureController::PostUpdate()
{
    Renderer* renderer = GlobalRenderer;
    Object* controlled = m_controlledObject;
    if (!renderer || !controlled || !controlled->IsOfType(Texture::TYPE))
        return;
    Pointer<Camera> camera = renderer->GetCamera();
    if (!camera)
        return;
    Pointer<Texture> target = static_cast<Texture*>(controlled);

    const float width = static_cast<float>(renderer->GetViewportWidth());
    const float height = static_cast<float>(renderer->GetViewportHeight());
    const bool letterbox = renderer->GetLetterbox();
    if (letterbox)
    {
        // The film frame's aspect: the reflection must match what the letterbox shows.
        renderer->SetViewport(Vector2(0.0f, PostRenderEffect::BAND_TOP * height),
                              Vector2(width, PostRenderEffect::BAND_HEIGHT * height));
        camera->SetProjection(camera->ComputeProjection());
        camera->SetViewProjection(camera->GetView() * camera->GetProjection());
    }
    const Matrix4 view = camera->GetView();
    const Matrix4 projection = camera->GetProjection();
    const Matrix4 viewProjection = camera->GetViewProjection();
    const float planeHeight = GetPlaneHeight();

    // Culling sees the scene from the mirrored camera; drawing mirrors the scene instead and
    // keeps the viewer's view, so that the picture lines up with the screen.
    const Matrix4 cullingView = ComputeMirroredView(*camera, planeHeight);
    camera->SetView(cullingView);
    camera->SetViewProjection(cullingView * projection);
    camera->ComputeFrustumPlanes();
    const Matrix4 oblique = ComputeObliqueProjection(projection, viewProjection, planeHeight);
    camera->SetProjection(oblique);
    const Matrix4 drawingView = ComputeMirror(planeHeight) * view;
    camera->SetView(drawingView);
    camera->SetViewProjection(drawingView * oblique);

    renderer->PushTextureTarget(target);
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, renderer->GetClearColor(), 1.0f, 0);
    // The mirror turns the winding over.
    renderer->SetMirror(true);
    for (int32_t i = 0; i < GetObjectCount(); ++i)
    {
        Object* object = GetObjectAt(i);
        if (object && object->IsOfType(Node::TYPE))
            static_cast<Node*>(object)->CullAndDraw(*renderer);
    }
    renderer->PushTextureTarget(nullptr);
    renderer->SetMirror(false);

    camera->SetView(view);
    camera->SetProjection(projection);
    camera->SetViewProjection(viewProjection);
    if (letterbox)
        renderer->SetViewport(Vector2(0.0f, 0.0f), Vector2(width, height));
    camera->ComputeFrustumPlanes();
}

// Reports the same links that Save streams. A new pointer member has to be added here as well as
// in Save and Load.
void RenderScreenspaceReflectTextureController::VisitLinks(LinkVisitor& visitor)
{
    PostUpdateController::VisitLinks(visitor);
    visitor.Link(m_planeNode);
    VisitObjects(visitor);
}

}
