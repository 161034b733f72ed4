/*
 * Normalizes four-component vectors and multiplies them as rows by a Matrix4, summing in double
 * and rounding to float at the end.
 */
#include "core/Vector4.h"

#include <cmath>

#include "core/MathConstants.h"
#include "core/Matrix4.h"

namespace Qyx
{

void Vector4::Normalize()
{
    double s = static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z
             + static_cast<double>(w) * w;
    if (static_cast<float>(s) < QYX_FLT_EPSILON)
    {
        x = y = z = w = 0.0f;
        return;
    }
    float inverse = 1.0f / std::sqrt(static_cast<float>(s));
    x *= inverse;
    y *= inverse;
    z *= inverse;
    w *= inverse;
}

Vector4 Vector4::operator*(const Matrix4& m) const
{
    float r[4];
    for (int i = 0; i < 4; ++i)
    {
        // Component i is the vector times column i; with w at 1, row 3 is added whole, which is
        // where Transform::ToMatrix4 puts the translation.
        r[i] = static_cast<float>(static_cast<double>(x) * m(0, i) + static_cast<double>(y) * m(1, i)
                                  + static_cast<double>(z) * m(2, i) + static_cast<double>(w) * m(3, i));
    }
    return Vector4(r[0], r[1], r[2], r[3]);
}

}
