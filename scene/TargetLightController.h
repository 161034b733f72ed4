#ifndef QYX_TARGETLIGHTCONTROLLER_H
#define QYX_TARGETLIGHTCONTROLLER_H

#include "core/Pointer.h"
#include "core/Vector3.h"
#include "scene/Controller.h"
#include "scene/Node.h"

namespace Qyx
{

// Keeps the controlled light shining at a target node: the aim of the target camera, for
// lights.
class TargetLightController : public Controller
{
    QYX_DECLARE_CLASS(TargetLightController)

public:
    explicit TargetLightController(const String& name = String());
    ~TargetLightController() override;

    void Update(double dt) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // As the target camera's.
    static void LookAt(Node* node, const Vector3& direction);

    Node* GetTarget() const { return m_target; }
    void SetTarget(Node* target) { m_target = target; }

protected:
    Pointer<Node> m_target;
};

QYX_REGISTER_CLASS(TargetLightController)

}

#endif
