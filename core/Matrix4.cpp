/*
 * Does the arithmetic of 4x4 float matrices under the row-vector rule: products, transposes,
 * inverses, rotation from a quaternion, and the transforming of points and directions. Products,
 * transposes and inverses are built in a fresh matrix, so the operands keep their values, while
 * operator/= changes its own matrix. Inverse finishes through operator/=, after ruling out a
 * determinant near zero.
 */
#include "core/Matrix4.h"

#include <cmath>
#include <cstring>

#include "core/MathConstants.h"
#include "core/Matrix3.h"
#include "core/Quaternion.h"

namespace Qyx
{

static const float IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// IDENTITY4 holds constants, so it is filled before this constructor copies it during static
// initialisation.
const Matrix4 Matrix4::IDENTITY(true);

Matrix4::Matrix4(bool identity)
{
    if (identity)
        std::memcpy(m, IDENTITY4, sizeof(m));
}

Matrix4::Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                 float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
    const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    std::memcpy(m, values, sizeof(m));
}

Matrix4 Matrix4::operator*(const Matrix4& other) const
{
    Matrix4 r(false);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            // Summed in double: a product of two floats is exact there, and the result is rounded
            // to float once per element.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>((*this)(i, k)) * other(k, j);
            r(i, j) = static_cast<float>(sum);
        }
    }
    return r;
}

Matrix4& Matrix4::operator/=(float value)
{
    if (value == 0.0f)
    {
        // A zero divisor sets each element to the same large finite value, whatever its sign or
        // size, so no infinity or NaN comes from dividing by zero.
        for (float& e : m)
            e = QYX_FLT_MAX;
        return *this;
    }
    float inverse = 1.0f / value;
    for (float& e : m)
        e *= inverse;
    return *this;
}

Matrix4 Matrix4::Transpose() const
{
    Matrix4 r(false);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = (*this)(j, i);
    return r;
}

Matrix4 Matrix4::Inverse() const
{
    // Expansion over the 2x2 minors of rows 0-1 and rows 2-3.
    const float* a = m;
    // a0 to a5 are the minors of rows 0-1 for the column pairs 01, 02, 03, 12, 13 and 23; b0 to b5
    // are those of rows 2-3 in the same order.
    float a0 = a[0] * a[5] - a[1] * a[4];
    float a1 = a[0] * a[6] - a[2] * a[4];
    float a2 = a[0] * a[7] - a[3] * a[4];
    float a3 = a[1] * a[6] - a[2] * a[5];
    float a4 = a[1] * a[7] - a[3] * a[5];
    float a5 = a[2] * a[7] - a[3] * a[6];
    float b0 = a[8] * a[13] - a[9] * a[12];
    float b1 = a[8] * a[14] - a[10] * a[12];
    float b2 = a[8] * a[15] - a[11] * a[12];
    float b3 = a[9] * a[14] - a[10] * a[13];
    float b4 = a[9] * a[15] - a[11] * a[13];
    float b5 = a[10] * a[15] - a[11] * a[14];
    // Each minor meets the one over the other two columns. For diag(2, 4, 5, 1), a0 = 8 and b5 =
    // 5, the rest cancel, and det = 40.
    float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    Matrix4 r(false);
    if (std::fabs(det) <= QYX_FLT_EPSILON)
    {
        // Callers recognise a matrix without an inverse by this all-zero result. The threshold is
        // absolute, so scale counts: shrinking three axes to 0.1 cuts the determinant to a
        // thousandth.
        std::memset(r.m, 0, sizeof(r.m));
        return r;
    }
    // The cofactors are stored transposed: those of row 0 fill column 0 of the result. In the
    // diagonal example r.m[0] = 4 * 5 = 20, and 20 / 40 gives 0.5, the inverse of 2.
    r.m[0] = a[5] * b5 - a[6] * b4 + a[7] * b3;
    r.m[4] = -a[4] * b5 + a[6] * b2 - a[7] * b1;
    r.m[8] = a[4] * b4 - a[5] * b2 + a[7] * b0;
    r.m[12] = -a[4] * b3 + a[5] * b1 - a[6] * b0;
    r.m[1] = -a[1] * b5 + a[2] * b4 - a[3] * b3;
    r.m[5] = a[0] * b5 - a[2] * b2 + a[3] * b1;
    r.m[9] = -a[0] * b4 + a[1] * b2 - a[3] * b0;
    r.m[13] = a[0] * b3 - a[1] * b1 + a[2] * b0;
    // Cofactors of rows 2 and 3 leave rows 0 and 1 whole, so from here the a minors are used.
    r.m[2] = a[13] * a5 - a[14] * a4 + a[15] * a3;
    r.m[6] = -a[12] * a5 + a[14] * a2 - a[15] * a1;
    r.m[10] = a[12] * a4 - a[13] * a2 + a[15] * a0;
    r.m[14] = -a[12] * a3 + a[13] * a1 - a[14] * a0;
    r.m[3] = -a[9] * a5 + a[10] * a4 - a[11] * a3;
    r.m[7] = a[8] * a5 - a[10] * a2 + a[11] * a1;
    r.m[11] = -a[8] * a4 + a[9] * a2 - a[11] * a0;
    r.m[15] = a[8] * a3 - a[9] * a1 + a[10] * a0;
    r /= det;
    return r;
}

Matrix4 Matrix4::FromQuaternion(const Quaternion& q)
{
    Matrix3 r = q.ToMatrix3();
    // The rotation is copied without transposing; the last row and column come from the identity,
    // so there is no translation and w stays 1.
    return Matrix4(r(0, 0), r(0, 1), r(0, 2), 0.0f, r(1, 0), r(1, 1), r(1, 2), 0.0f,
                   r(2, 0), r(2, 1), r(2, 2), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3 Matrix4::TransformDirection(const Vector3& v) const
{
    // Row 3 is left out, so translation does not move a direction, and there is no division by w.
    return Vector3(v.x * m[0] + v.y * m[4] + v.z * m[8],
                   v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]);
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const
{
    // The point counts as the row (x, y, z, 1), which adds row 3 once. With (5, 0, 0) there and an
    // identity rotation, (1, 2, 3) becomes (6, 2, 3).
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    // w is 1 while the last column is (0, 0, 0, 1); a projection changes it, hence the division.
    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    return Vector3(x / w, y / w, z / w);
}

}
