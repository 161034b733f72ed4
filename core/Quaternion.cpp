/*
 * Composes, interpolates and applies rotations held as quaternions, and converts them to and from
 * 3x3 matrices. Rotate goes through ToMatrix3 and multiplies the vector as a row, so both must
 * keep the same convention as FromMatrix3 and the product. The formulas assume unit length, and
 * nothing here normalises.
 */
#include "core/Quaternion.h"

#include <cmath>

#include "core/MathConstants.h"
#include "core/Matrix3.h"

namespace Qyx
{

Quaternion::Quaternion(const Matrix3& m)
{
    FromMatrix3(m);
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    return Quaternion(w * q.x + x * q.w + y * q.z - z * q.y,
                      w * q.y - x * q.z + y * q.w + z * q.x,
                      w * q.z + x * q.y - y * q.x + z * q.w,
                      w * q.w - x * q.x - y * q.y - z * q.z);
}

Matrix3 Quaternion::ToMatrix3() const
{
    // All nine elements are assigned below, so nothing the constructor leaves in them survives.
    Matrix3 m(false);
    m(0, 0) = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m(0, 1) = 2.0f * x * y - 2.0f * z * w;
    m(0, 2) = 2.0f * x * z + 2.0f * y * w;
    m(1, 0) = 2.0f * x * y + 2.0f * z * w;
    m(1, 1) = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m(1, 2) = 2.0f * y * z - 2.0f * x * w;
    m(2, 0) = 2.0f * x * z - 2.0f * y * w;
    m(2, 1) = 2.0f * y * z + 2.0f * x * w;
    m(2, 2) = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return m;
}

void Quaternion::FromMatrix3(const Matrix3& m)
{
    // For a unit quaternion the trace is 4w² - 1, so a positive one means |w| > 0.5 and a divisor
    // d above 2. Otherwise the largest diagonal element picks the largest of x, y and z, which
    // keeps d away from 0. A half turn about x has diagonal (1, -1, -1): trace -1, x = sqrt(4) / 2
    // = 1, d = 4, w = 0.
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        w = std::sqrt(trace + 1.0f) / 2.0f;
        float d = 4.0f * w;
        x = (m(2, 1) - m(1, 2)) / d;
        y = (m(0, 2) - m(2, 0)) / d;
        z = (m(1, 0) - m(0, 1)) / d;
    }
    else if (m(1, 1) < m(0, 0) && m(0, 0) > m(2, 2))
    {
        x = std::sqrt(m(0, 0) - m(1, 1) - m(2, 2) + 1.0f) / 2.0f;
        float d = 4.0f * x;
        y = (m(1, 0) + m(0, 1)) / d;
        z = (m(2, 0) + m(0, 2)) / d;
        w = (m(2, 1) - m(1, 2)) / d;
    }
    else if (m(1, 1) >= m(0, 0) && m(1, 1) > m(2, 2))
    {
        y = std::sqrt(m(1, 1) - m(0, 0) - m(2, 2) + 1.0f) / 2.0f;
        float d = 4.0f * y;
        x = (m(1, 0) + m(0, 1)) / d;
        z = (m(2, 1) + m(1, 2)) / d;
        w = (m(0, 2) - m(2, 0)) / d;
    }
    else
    {
        z = std::sqrt(m(2, 2) - m(0, 0) - m(1, 1) + 1.0f) / 2.0f;
        float d = 4.0f * z;
        x = (m(2, 0) + m(0, 2)) / d;
        y = (m(2, 1) + m(1, 2)) / d;
        w = (m(1, 0) - m(0, 1)) / d;
    }
}

Vector3 Quaternion::Rotate(const Vector3& v) const
{
    Matrix3 m = ToMatrix3();
    // Row vector times matrix: with z = w = 0.7071, (1, 0, 0) becomes (0, -1, 0).
    return Vector3(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
                   v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                   v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

float Quaternion::Dot(const Quaternion& q) const
{
    return static_cast<float>(static_cast<double>(x) * q.x + static_cast<double>(y) * q.y
                              + static_cast<double>(z) * q.z + static_cast<double>(w) * q.w);
}

void Quaternion::Slerp(float t, const Quaternion& a, const Quaternion& b)
{
    float d = a.Dot(b);
    float sign = 1.0f;
    // q and -q are the same rotation; flipping b's weight takes the shorter arc, so t = 1 then
    // yields -b.
    if (d < 0.0f)
    {
        d = -d;
        sign = -1.0f;
    }
    // Nearly equal inputs would divide by a sine near 0, and a dot product rounded above 1 has no
    // arc cosine; both take a unchanged, whatever t is.
    if (1.0f - d > QYX_FLT_EPSILON)
    {
        float theta = std::acos(d);
        float s = std::sin(theta);
        float wa = std::sin((1.0f - t) * theta) / s;
        float wb = sign * std::sin(t * theta) / s;
        x = a.x * wa + b.x * wb;
        y = a.y * wa + b.y * wb;
        z = a.z * wa + b.z * wb;
        w = a.w * wa + b.w * wb;
    }
    else
    {
        *this = a;
    }
}

}
