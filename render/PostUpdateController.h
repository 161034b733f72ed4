#ifndef QYX_POSTUPDATECONTROLLER_H
#define QYX_POSTUPDATECONTROLLER_H

#include "scene/Controller.h"

namespace Qyx
{

// Base of the render-to-texture controllers. Their step must see the scene after the whole
// update and run inside the frame, so Update only enrols the controller with the renderer;
// the renderer's frame start calls PostUpdate, in the order of enrolment.
class PostUpdateController : public Controller
{
    QYX_DECLARE_CLASS(PostUpdateController)

public:
    explicit PostUpdateController(const String& name = String());
    // Leaves the renderer's list, where an enrolled controller would otherwise dangle.
    ~PostUpdateController() override;

    // Enrols with the global renderer when active; the time step is not used.
    void Update(double dt) override;
    // The step itself; the base has none.
    virtual void PostUpdate();
};

QYX_REGISTER_CLASS(PostUpdateController)

}

#endif
