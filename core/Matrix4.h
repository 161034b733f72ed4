#ifndef QYX_MATRIX4_H
#define QYX_MATRIX4_H

#include "core/Vector3.h"

namespace Qyx
{

class Quaternion;

// 4x4 matrix, row by row. Row vectors multiply from the left (p' = p M); the translation
// sits in row 3.
class Matrix4
{
public:
    // With identity true the matrix is the identity; otherwise it is left unset.
    explicit Matrix4(bool identity);
    Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
            float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    float& operator()(int row, int column) { return m[row * 4 + column]; }
    float operator()(int row, int column) const { return m[row * 4 + column]; }

    // this x other: a row vector goes through this first, other second.
    Matrix4 operator*(const Matrix4& other) const;
    Matrix4& operator/=(float value);
    Matrix4 Transpose() const;
    Matrix4 Inverse() const;
    static Matrix4 FromQuaternion(const Quaternion& q);
    Vector3 TransformDirection(const Vector3& v) const;
    Vector3 TransformPoint(const Vector3& p) const;

    static const Matrix4 IDENTITY;

    float m[16];
};

}

#endif
