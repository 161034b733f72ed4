/*
 * Turns a light towards its target with the same steps as the target camera: Update only checks
 * the links and the light type, then hands over to TargetCameraController::AimAt. That call leaves
 * the light's own world update switched off. The target follows the base controller's data in the
 * stream.
 */
#include "scene/TargetLightController.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "scene/Light.h"
#include "scene/TargetCameraController.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(TargetLightController, Controller)

TargetLightController::TargetLightController(const String& name) : Controller(name)
{
}

TargetLightController::~TargetLightController()
{
}

void TargetLightController::LookAt(Node* node, const Vector3& direction)
{
    TargetCameraController::LookAt(node, direction);
}

void TargetLightController::Update(double)
{
    // The type test guards the cast to Node below; an inactive controller or a missing target
    // leaves the light's transform alone.
    if (!m_active || !m_target || !m_controlledObject || !m_controlledObject->IsOfType(Light::TYPE))
        return;
    TargetCameraController::AimAt(static_cast<Node*>(m_controlledObject), m_target);
}

int TargetLightController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteObject(m_target) != 0)
    {
        LogError("Невозможно сохранить цель источника света. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int TargetLightController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // The target is assigned only after a successful read, so a failure keeps the earlier one.
    Node* target = nullptr;
    if (stream.ReadObjectOf<Node>(target) != 0)
    {
        LogError("Невозможно загрузить цель источника света. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    m_target = target;
    return 0;
}

void TargetLightController::VisitLinks(LinkVisitor& visitor)
{
    Controller::VisitLinks(visitor);
    visitor.Link(m_target);
}

}
