#include "render/Renderer.h"

// The renderer's steps that reach into the scene classes: the frame camera, the current
// geometry, the enrolled post-update renders, the listener and the sorted draws. Camera,
// GeometryNode and PostUpdateController are built after the renderer; until their headers
// exist these steps keep plain pointers and skip the calls into those classes.

namespace Qyx
{

void Renderer::SetCamera(Camera* camera)
{
    // Becomes a counted reference, and the camera's plane mask is set to -1, with Camera.
    m_camera = camera;
}

void Renderer::SetCurrentGeometry(GeometryNode* geometry)
{
    // Becomes a counted reference with GeometryNode.
    m_currentGeometry = geometry;
}

void Renderer::DropSceneReferences()
{
    m_camera = nullptr;
    m_currentGeometry = nullptr;
}

int Renderer::UpdateFrameCamera()
{
    // With Camera: make a camera named "" when there is none, update its subtree with time 0
    // as initiator and set its plane mask to -1.
    return 0;
}

void Renderer::RunPostUpdates()
{
    // With PostUpdateController: PostUpdate on every entry, in enrolment order.
}

void Renderer::OrientListener()
{
    // With Camera and the audio library: BASS_Set3DPosition along the camera's world
    // direction and up vector, then BASS_Apply3D.
}

void Renderer::AddSortedDraw(GeometryNode* node)
{
    // With GeometryNode and Camera: the key is the squared distance from the camera's world
    // translation to the centre of the node's world bound.
    AddSortedDraw(node, 0.0f);
}

void Renderer::DrawSorted(GeometryNode* node)
{
    // With GeometryNode: node->DrawImmediate(*this).
    (void)node;
}

}
