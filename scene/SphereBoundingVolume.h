#ifndef QYX_SPHEREBOUNDINGVOLUME_H
#define QYX_SPHEREBOUNDINGVOLUME_H

#include "scene/BoundingVolume.h"

namespace Qyx
{

// The one bounding volume: a centre and a radius. Operations that take another volume read
// it as a sphere.
class SphereBoundingVolume : public BoundingVolume
{
    QYX_DECLARE_CLASS(SphereBoundingVolume)

public:
    explicit SphereBoundingVolume(const String& name = String());

    int32_t GetKind() const override { return BOUNDING_VOLUME_SPHERE; }
    int ComputeFromData(Buffer* vertices) override;
    int CopyFrom(BoundingVolume* volume) override;
    bool IntersectLine(const Ray& line, float& t1, float& t2) const override;
    bool TestIntersection(BoundingVolume* volume) const override;
    int Merge(BoundingVolume* volume) override;
    int TransformBy(BoundingVolume* out, const Transform& transform) const override;
    int32_t WhichSide(const Plane& plane) const override;
    Vector3 GetCenter() const override { return m_centre; }

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    float GetRadius() const { return m_radius; }
    void SetCentre(const Vector3& centre) { m_centre = centre; }
    void SetRadius(float radius) { m_radius = radius; }

    // The two routines that find the corners of the box around count packed points (x, y, z
    // floats); both give the same result, and neither reads past the last point.
    static void ComputeBoxScalar(const float* points, int32_t count, Vector3& minimum, Vector3& maximum);
    static void ComputeBoxSimd(const float* points, int32_t count, Vector3& minimum, Vector3& maximum);
    // Whether the processor runs the four-lane routine; ComputeFromData asks once.
    static bool HasSimd();

private:
    // The other volume as a sphere, or null when it is none.
    static const SphereBoundingVolume* AsSphere(const BoundingVolume* volume);

    Vector3 m_centre;
    float m_radius;
};

QYX_REGISTER_CLASS(SphereBoundingVolume)

}

#endif
