#ifndef QYX_RENDERSCREENSPACEREFLECTTEXTURECONTROLLER_H
#define QYX_RENDERSCREENSPACEREFLECTTEXTURECONTROLLER_H

#include "core/Pointer.h"
#include "render/ObjectList.h"
#include "render/PostUpdateController.h"
#include "scene/Node.h"

namespace Qyx
{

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

    Node* GetPlaneNode() const { return m_planeNode; }
    void SetPlaneNode(Node* node) { m_planeNode = node; }

    // The reflection render itself is to come in PostUpdate; until then the controller
    // enrols and renders nothing.

protected:
    Pointer<Node> m_planeNode;
};

QYX_REGISTER_CLASS(RenderScreenspaceReflectTextureController)

}

#endif
