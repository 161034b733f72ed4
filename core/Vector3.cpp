/*
 * Vector arithmetic in which Dot sums in double before rounding to float, and Length and Normalize
 * build on it.
 */
#include "core/Vector3.h"

#include <cmath>

#include "core/MathConstants.h"

namespace Qyx
{

float Vector3::Dot(const Vector3& o) const
{
    return static_cast<float>(static_cast<double>(x) * o.x + static_cast<double>(y) * o.y + static_cast<double>(z) * o.z);
}

Vector3 Vector3::Cross(const Vector3& o) const
{
    return Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

float Vector3::Length() const
{
    return std::sqrt(Dot(*this));
}

void Vector3::Normalize()
{
    float s = Dot(*this);
    // The squared length is tested, and a vector too short becomes zero rather than being divided
    // by almost nothing.
    if (s < QYX_FLT_EPSILON)
    {
        x = y = z = 0.0f;
        return;
    }
    float inverse = 1.0f / std::sqrt(s);
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

}
