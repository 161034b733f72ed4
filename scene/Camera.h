#ifndef QYX_CAMERA_H
#define QYX_CAMERA_H

#include <cstdint>

#include "core/Matrix4.h"
#include "core/Plane.h"
#include "scene/Node.h"

namespace Qyx
{

// The node the scene is viewed from. Each update derives the view matrix, the projection
// and the six frustum planes from its world transform; culling tests a bound against the
// planes still set in the plane mask.
class Camera : public Node
{
    QYX_DECLARE_CLASS(Camera)

public:
    enum FrustumPlane : int32_t
    {
        PLANE_NEAR = 0,
        PLANE_FAR = 1,
        PLANE_LEFT = 2,
        PLANE_RIGHT = 3,
        PLANE_TOP = 4,
        PLANE_BOTTOM = 5,
        PLANE_COUNT = 6
    };

    explicit Camera(const String& name = String());

    void UpdateWorldState(double time) override;

    // Projection, view, their product, then the frustum planes.
    void UpdateMatrices();
    Matrix4 ComputeView() const;
    Matrix4 ComputeProjection() const;
    void ComputeFrustumPlanes();

    // True when the bound lies wholly outside one of the planes still in the mask; clears the
    // bit of every plane the bound lies wholly inside.
    bool IsCulled(const BoundingVolume* bound);

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    float GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float fieldOfView) { m_fieldOfView = fieldOfView; }
    float GetNearDistance() const { return m_nearDistance; }
    void SetNearDistance(float distance) { m_nearDistance = distance; }
    float GetFarDistance() const { return m_farDistance; }
    void SetFarDistance(float distance) { m_farDistance = distance; }

    const Plane& GetFrustumPlane(int32_t index) const { return m_frustum[index]; }
    const Matrix4& GetProjection() const { return m_projection; }
    void SetProjection(const Matrix4& projection) { m_projection = projection; }
    const Matrix4& GetView() const { return m_view; }
    void SetView(const Matrix4& view) { m_view = view; }
    const Matrix4& GetViewProjection() const { return m_viewProjection; }
    void SetViewProjection(const Matrix4& viewProjection) { m_viewProjection = viewProjection; }

    // Bit (32 >> i) set: plane i is still to be tested.
    int32_t GetPlaneMask() const { return m_planeMask; }
    void SetPlaneMask(int32_t mask) { m_planeMask = mask; }

    // The corners of the clip box, near face first: x and y span the screen, z 0 is the near
    // plane and z 1 the far one.
    static const Vector3 CLIP_BOX_CORNERS[8];

protected:
    float m_fieldOfView;
    float m_nearDistance;
    float m_farDistance;
    Plane m_frustum[PLANE_COUNT];
    Matrix4 m_projection;
    Matrix4 m_view;
    Matrix4 m_viewProjection;
    int32_t m_planeMask;
};

QYX_REGISTER_CLASS(Camera)

}

#endif
