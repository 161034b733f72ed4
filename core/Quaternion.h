#ifndef QYX_QUATERNION_H
#define QYX_QUATERNION_H

#include "core/Vector3.h"

namespace Qyx
{

class Matrix3;

// Rotation quaternion, w last. Its matrix is the usual column-vector one, applied to row
// vectors, so composing q1 * q2 applies q1 first.
class Quaternion
{
public:
    Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Quaternion(const Matrix3& m);

    Quaternion operator*(const Quaternion& q) const;
    Quaternion operator-() const { return Quaternion(-x, -y, -z, -w); }
    Matrix3 ToMatrix3() const;
    void FromMatrix3(const Matrix3& m);
    Vector3 Rotate(const Vector3& v) const;
    void Slerp(float t, const Quaternion& a, const Quaternion& b);
    float Dot(const Quaternion& q) const;

    bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    float x, y, z, w;
};

}

#endif
