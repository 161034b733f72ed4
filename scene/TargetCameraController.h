#ifndef QYX_TARGETCAMERACONTROLLER_H
#define QYX_TARGETCAMERACONTROLLER_H

#include "core/Pointer.h"
#include "core/Vector3.h"
#include "scene/Controller.h"
#include "scene/Node.h"

namespace Qyx
{

// Keeps the controlled camera looking at a target node, world Y up. The aim is written
// straight into the world transform and the node's own world update is switched off for the
// frame, so that the parent's rotation does not undo it.
class TargetCameraController : public Controller
{
    QYX_DECLARE_CLASS(TargetCameraController)

public:
    explicit TargetCameraController(const String& name = String());
    ~TargetCameraController() override;

    void Update(double dt) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // The node's local rotation becomes the basis whose columns are right, up and the
    // normalised direction. A direction along Y or of no length gives no basis: the node
    // then keeps its rotation.
    static void LookAt(Node* node, const Vector3& direction);
    // The shared step of both target controllers: refresh node's world position, aim it at
    // target and freeze its world transform for the rest of the frame.
    static void AimAt(Node* node, Node* target);

    Node* GetTarget() const { return m_target; }
    void SetTarget(Node* target) { m_target = target; }

protected:
    Pointer<Node> m_target;
};

QYX_REGISTER_CLASS(TargetCameraController)

}

#endif
