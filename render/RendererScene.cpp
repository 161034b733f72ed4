#include "render/Renderer.h"

#include <new>

#include "core/SoundManager.h"
#include "render/PostUpdateController.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"

// The renderer's steps that reach into the scene classes: the frame camera, the current
// geometry, the enrolled post-update renders, the audio listener and the sorted draws. The
// camera and the current geometry are counted references taken here, where their classes
// are complete.

namespace Qyx
{

void Renderer::SetCamera(Camera* camera)
{
    // The renderer holds its camera: the new one gains its reference before the old one is
    // released. A camera made current tests every plane again.
    if (camera)
    {
        camera->AddReference();
        camera->SetPlaneMask(-1);
    }
    Camera* old = m_camera;
    m_camera = camera;
    if (old)
        old->Release();
}

void Renderer::SetCurrentGeometry(GeometryNode* geometry)
{
    if (geometry)
        geometry->AddReference();
    GeometryNode* old = m_currentGeometry;
    m_currentGeometry = geometry;
    if (old)
        old->Release();
}

void Renderer::DropSceneReferences()
{
    SetCamera(nullptr);
    SetCurrentGeometry(nullptr);
}

int Renderer::UpdateFrameCamera()
{
    if (!m_camera)
    {
        Camera* camera = new (std::nothrow) Camera(String(""));
        if (!camera)
            return 1;
        SetCamera(camera);
    }
    // Its matrices and planes must be current before anything is culled against them.
    m_camera->UpdateSubtree(0.0, true);
    m_camera->SetPlaneMask(-1);
    return 0;
}

void Renderer::RunPostUpdates()
{
    // In the order of enrolment; the count is read each time, as a step may enrol another.
    for (int32_t i = 0; i < m_postUpdates.GetCount(); ++i)
    {
        PostUpdateController* controller = m_postUpdates[i];
        if (controller)
            controller->PostUpdate();
    }
}

void Renderer::OrientListener()
{
    // The listener turns with the camera; its position is left as it is.
    if (!m_camera || !BASS_Set3DPosition || !BASS_Apply3D)
        return;
    Vector3 direction = m_camera->GetWorldDirection();
    Vector3 up = m_camera->GetWorldUp();
    AudioVector front = {direction.x, direction.y, direction.z};
    AudioVector top = {up.x, up.y, up.z};
    BASS_Set3DPosition(nullptr, nullptr, &front, &top);
    BASS_Apply3D();
}

void Renderer::AddSortedDraw(GeometryNode* node)
{
    if (!node)
        return;
    // The squared distance from the camera to the centre of the node's world bound.
    float key = 0.0f;
    if (m_camera)
    {
        BoundingVolume* bound = node->GetWorldBound();
        Vector3 d = (bound ? bound->GetCenter() : Vector3()) - m_camera->GetWorldTranslation();
        key = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    AddSortedDraw(node, key);
}

void Renderer::DrawSorted(GeometryNode* node)
{
    node->DrawImmediate(*this);
}

}
