#ifndef QYX_NODEANIMATIONCONTROLLER_H
#define QYX_NODEANIMATIONCONTROLLER_H

#include "scene/AnimationController.h"

namespace Qyx
{

// Blends the samples of its stages' node animations, stage by stage, into the local
// transform of the Node it controls. Animated nodes, cameras and bones carry one.
class NodeAnimationController : public AnimationController
{
    QYX_DECLARE_CLASS(NodeAnimationController)

public:
    explicit NodeAnimationController(const String& name = String());

    void Update(double dt) override;
};

QYX_REGISTER_CLASS(NodeAnimationController)

}

#endif
