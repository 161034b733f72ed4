/*
 * Derives a plane from three points, whose order decides which way the normal faces.
 */
#include "core/Plane.h"

namespace Qyx
{

Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    normal = p1.Subtract(p0).Cross(p2.Subtract(p0));
    normal.Normalize();
    constant = normal.Dot(p0);
}

}
