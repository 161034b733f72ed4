/*
 * Represents a plane that can be flipped and measured against points.
 */
#ifndef QYX_PLANE_H
#define QYX_PLANE_H

#include "core/Vector3.h"

namespace Qyx
{

// The points p with normal . p = constant.
class Plane
{
public:
    Plane() {}
    Plane(const Vector3& normal_, float constant_) : normal(normal_), constant(constant_) {}
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);

    Plane operator-() const { return Plane(-normal, -constant); }
    // Signed: positive on the side the normal points to, and a true distance only for a unit
    // normal.
    float Distance(const Vector3& p) const { return normal.Dot(p) - constant; }

    Vector3 normal;
    float constant;
};

}

#endif
