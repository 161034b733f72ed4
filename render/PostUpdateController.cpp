/*
 * Ties a controller's update to the renderer's list of later steps: enrolling needs an active
 * controller and a global renderer, and destruction withdraws it.
 */
#include "render/PostUpdateController.h"

#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(PostUpdateController, Controller)

PostUpdateController::PostUpdateController(const String& name) : Controller(name)
{
}

PostUpdateController::~PostUpdateController()
{
    Renderer* renderer = GlobalRenderer;
    if (renderer)
        renderer->RemovePostUpdate(this);
}

void PostUpdateController::Update(double)
{
    Renderer* renderer = GlobalRenderer;
    if (!m_active || !renderer)
        return;
    renderer->AddPostUpdate(this);
}

void PostUpdateController::PostUpdate()
{
}

}
