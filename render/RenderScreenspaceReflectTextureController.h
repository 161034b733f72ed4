#ifndef QYX_RENDERSCREENSPACEREFLECTTEXTURECONTROLLER_H
#define QYX_RENDERSCREENSPACEREFLECTTEXTURECONTROLLER_H

#include "core/Matrix4.h"
#include "core/Pointer.h"
#include "render/ObjectList.h"
#include "render/PostUpdateController.h"
#include "scene/Node.h"

namespace Qyx
{

class Camera;

// Renders the mirror image of its node list in a horizontal water plane into the texture it
// controls, once a frame. The plane is y = y0 through the plane node's world position, or
// y = 0 without one.
class RenderScreenspaceReflectTextureController : public PostUpdateController, public ObjectList
{
    QYX_DECLARE_CLASS(RenderScreenspaceReflectTextureController)

public:
    explicit RenderScreenspaceReflectTextureController(const String& name = String());
    ~RenderScreenspaceReflectTextureController() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    Node* GetPlaneNode() const { return m_planeNode; }
    void SetPlaneNode(Node* node) { m_planeNode = node; }
    // The height y0 of the water plane.
    float GetPlaneHeight() const;

    // Draws the node list into the controlled texture from the renderer's camera mirrored in
    // the plane, with a near plane tilted into the water so that nothing below it shows. The
    // camera's matrices are put back afterwards. Without a texture or a camera it does nothing.
    void PostUpdate() override;

    // The camera mirrored in the plane y = y0, as a view matrix: the culling view.
    static Matrix4 ComputeMirroredView(const Camera& camera, float planeHeight);
    // The projection whose near plane is the world plane (0, -1, 0, y0) as seen through
    // viewProjection: the clip depth of a mirrored point becomes its height above the water.
    static Matrix4 ComputeObliqueProjection(const Matrix4& projection, const Matrix4& viewProjection,
                                            float planeHeight);
    // y becomes 2 y0 - y.
    static Matrix4 ComputeMirror(float planeHeight);

protected:
    Pointer<Node> m_planeNode;
};

QYX_REGISTER_CLASS(RenderScreenspaceReflectTextureController)

}

#endif
