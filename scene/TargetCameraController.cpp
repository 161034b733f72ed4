/*
 * Turns a camera towards its target on each active update. Update checks the links and the camera
 * type, then AimAt refreshes the world position, has LookAt build the local rotation, and copies
 * that rotation into the world transform. The target is also saved, loaded and reported to link
 * visitors after the base controller's own data.
 */
#include "scene/TargetCameraController.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Matrix3.h"
#include "core/Quaternion.h"
#include "core/Stream.h"
#include "scene/Camera.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(TargetCameraController, Controller)

TargetCameraController::TargetCameraController(const String& name) : Controller(name)
{
}

TargetCameraController::~TargetCameraController()
{
}

void TargetCameraController::LookAt(Node* node, const Vector3& direction)
{
    Vector3 d = direction;
    d.Normalize();
    // For direction (0,0,1) this gives right (1,0,0), and the next cross product gives up (0,1,0).
    Vector3 r = Vector3(0.0f, 1.0f, 0.0f).Cross(direction);
    r.Normalize();
    Vector3 u = d.Cross(r);
    u.Normalize();
    // A zero axis would make a rotation that is no orientation at all.
    if (r.Dot(r) == 0.0f || u.Dot(u) == 0.0f)
        return;
    Quaternion rotation;
    rotation.FromMatrix3(Matrix3(r, u, d, true));
    Transform local = node->GetLocalTransform();
    local.rotation = rotation;
    // A flag left set would still declare the new rotation to be identity.
    local.isIdentity = false;
    local.isRotationIdentity = false;
    node->SetLocalTransform(local);
}

void TargetCameraController::AimAt(Node* node, Node* target)
{
    // The previous aim left updating switched off, so it must be on for this one refresh;
    // otherwise the direction below would start from an old position.
    node->SetUpdateWorldTransform(true);
    node->UpdateWorldTransform();
    node->SetUpdateWorldTransform(false);

    LookAt(node, target->GetWorldTranslation() - node->GetWorldTranslation());

    // The aim alone, without the parent's rotation; position and scale stay as composed.
    Transform world = node->GetWorldTransform();
    world.rotation = node->GetLocalTransform().rotation;
    world.isIdentity = false;
    world.isRotationIdentity = false;
    node->SetWorldTransform(world);
}

void TargetCameraController::Update(double)
{
    if (!m_active || !m_target || !m_controlledObject || !m_controlledObject->IsOfType(Camera::TYPE))
        return;
    AimAt(static_cast<Node*>(m_controlledObject), m_target);
}

int TargetCameraController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteObject(m_target) != 0)
    {
        LogError("Невозможно сохранить цель камеры. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int TargetCameraController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Read into a local first, so a failed load leaves m_target as it was.
    Node* target = nullptr;
    if (stream.ReadObjectOf<Node>(target) != 0)
    {
        LogError("Невозможно загрузить цель камеры. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    m_target = target;
    return 0;
}

void TargetCameraController::VisitLinks(LinkVisitor& visitor)
{
    Controller::VisitLinks(visitor);
    visitor.Link(m_target);
}

}
