/*
 * Turns a camera node's world transform and lens values into view, projection and view-projection
 * matrices, and then into six world-space frustum planes for culling. UpdateWorldState runs the
 * node's own update first and then UpdateMatrices, whose steps each read the result of the one
 * before. IsCulled tests bounds against the planes last computed and narrows the shared plane mask
 * as it goes. Changes made through the lens setters reach the matrices and planes only at the next
 * UpdateMatrices.
 */
#include "scene/Camera.h"

#include <cmath>

#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Camera, Node)

const Vector3 Camera::CLIP_BOX_CORNERS[8] = {
    Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(-1.0f, 1.0f, 0.0f),
    Vector3(-1.0f, -1.0f, 1.0f), Vector3(1.0f, -1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(-1.0f, 1.0f, 1.0f),
};

// The mask starts at -1, every bit set, so all six planes are tested until IsCulled clears a bit
// or SetPlaneMask replaces the mask.
Camera::Camera(const String& name)
    : Node(name), m_fieldOfView(0.7853982f), m_nearDistance(0.1f), m_farDistance(10000.0f), m_projection(true),
      m_view(true), m_viewProjection(true), m_planeMask(-1)
{
}

void Camera::UpdateWorldState(double time)
{
    Node::UpdateWorldState(time);
    UpdateMatrices();
}

// Overwrites whatever SetProjection, SetView or SetViewProjection stored. Vectors are rows here,
// so the view stands on the left of the product and is applied first.
void Camera::UpdateMatrices()
{
    m_projection = ComputeProjection();
    m_view = ComputeView();
    m_viewProjection = m_view * m_projection;
    ComputeFrustumPlanes();
}

// Inverts the world transform without a general inverse: the axes become columns and the last row
// is minus the position measured along each axis. This holds only while the three axes are unit
// length and perpendicular. With unrotated axes and the camera at (0, 0, 5), the last row is (0,
// 0, -5, 1), so a point at z 8 gets view depth 3.
Matrix4 Camera::ComputeView() const
{
    Vector3 r = GetWorldRight();
    Vector3 u = GetWorldUp();
    Vector3 d = GetWorldDirection();
    Vector3 p = GetWorldTranslation();
    return Matrix4(r.x, u.x, d.x, 0.0f,
                   r.y, u.y, d.y, 0.0f,
                   r.z, u.z, d.z, 0.0f,
                   -p.Dot(r), -p.Dot(u), -p.Dot(d), 1.0f);
}

Matrix4 Camera::ComputeProjection() const
{
    // The angle is in radians and governs the vertical scale; x is divided by the aspect. The
    // default angle gives c = 2.414, and a 1600 x 900 viewport then scales x by 2.414 / 1.778 =
    // 1.358.
    float c = 1.0f / std::tan(m_fieldOfView / 2.0f);
    // A viewport without height (a minimised window) would divide by zero: square then.
    float aspect = 1.0f;
    Renderer* renderer = GlobalRenderer;
    if (renderer)
    {
        int32_t width = renderer->GetViewportWidth();
        int32_t height = renderer->GetViewportHeight();
        if (width > 0 && height > 0)
            aspect = static_cast<float>(width) / static_cast<float>(height);
    }
    // A point at the near distance gets z = near * q - near * q = 0, the near face of the clip
    // box. The two distances must differ, or this divides by zero.
    float q = m_farDistance / (m_farDistance - m_nearDistance);
    // Element [3][3] is 1, so the homogeneous divide is by z + 1; the frustum planes come
    // from this same matrix, so culling agrees with what is drawn.
    return Matrix4(c / aspect, 0.0f, 0.0f, 0.0f,
                   0.0f, c, 0.0f, 0.0f,
                   0.0f, 0.0f, q, 1.0f,
                   0.0f, 0.0f, -m_nearDistance * q, 1.0f);
}

void Camera::ComputeFrustumPlanes()
{
    // The inverse takes clip-box corners back to world space, so the planes, and the bounds tested
    // against them, are in world coordinates.
    Matrix4 inverse = m_viewProjection.Inverse();
    Vector3 t[8];
    for (int i = 0; i < 8; ++i)
    {
        const Vector3& c = CLIP_BOX_CORNERS[i];
        float h[4];
        for (int column = 0; column < 4; ++column)
            h[column] = c.x * inverse(0, column) + c.y * inverse(1, column) + c.z * inverse(2, column)
                        + inverse(3, column);
        // The inverse of a perspective matrix leaves a fourth component other than 1; without this
        // divide the corners would not be points in the world.
        t[i] = Vector3(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    }
    // With these corner orders every normal points into the view volume.
    m_frustum[PLANE_NEAR] = Plane(t[0], t[1], t[2]);
    m_frustum[PLANE_FAR] = Plane(t[6], t[4], t[7]);
    m_frustum[PLANE_LEFT] = Plane(t[0], t[3], t[7]);
    m_frustum[PLANE_RIGHT] = Plane(t[2], t[1], t[6]);
    m_frustum[PLANE_TOP] = Plane(t[3], t[2], t[6]);
    m_frustum[PLANE_BOTTOM] = Plane(t[1], t[0], t[5]);
}

// Changes the mask as a side effect, and bits cleared before a true result stay cleared. The
// narrowed mask holds for anything inside the tested bound; before testing an unrelated bound the
// caller has to put the earlier mask back.
bool Camera::IsCulled(const BoundingVolume* bound)
{
    if (!bound)
        return false;
    for (int32_t i = 0; i < PLANE_COUNT; ++i)
    {
        // Near is bit 32, far 16, left 8, right 4, top 2 and bottom 1. A bound wholly inside the
        // near plane turns mask 63 into 31, and later calls skip that plane.
        int32_t bit = 32 >> i;
        if ((m_planeMask & bit) == 0)
            continue;
        int32_t side = bound->WhichSide(m_frustum[i]);
        if (side < 0)
            return true;
        if (side > 0)
            m_planeMask &= ~bit;
    }
    return false;
}

int Camera::Save(Stream& stream)
{
    if (Node::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // The writes are not checked singly; the stream state is read once after all three. Load reads
    // the same order.
    stream.WriteFloat(m_fieldOfView);
    stream.WriteFloat(m_nearDistance);
    stream.WriteFloat(m_farDistance);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные камеры. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int Camera::Load(Stream& stream)
{
    if (Node::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Only the lens values are restored; matrices and planes keep their old contents until the
    // next UpdateMatrices.
    stream.ReadFloat(m_fieldOfView);
    stream.ReadFloat(m_nearDistance);
    stream.ReadFloat(m_farDistance);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные камеры. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

}
