/*
 * Holds four floats, zero by default with w included, and compares them exactly.
 */
#ifndef QYX_VECTOR4_H
#define QYX_VECTOR4_H

namespace Qyx
{

/* Used only by reference here, so a declaration is enough. */
class Matrix4;

class Vector4
{
public:
    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Normalize();
    Vector4 operator*(const Matrix4& m) const;

    bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    float x, y, z, w;
};

}

#endif
