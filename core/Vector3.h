/*
 * Holds three floats with value-style arithmetic: the operators, Subtract, Scale and Cross return
 * new vectors, while Normalize changes the vector in place.
 */
#ifndef QYX_VECTOR3_H
#define QYX_VECTOR3_H

namespace Qyx
{

class Vector3
{
public:
    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    Vector3 Subtract(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3 operator-(const Vector3& o) const { return Subtract(o); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 Scale(float s) const { return Vector3(x * s, y * s, z * s); }
    float Dot(const Vector3& o) const;
    Vector3 Cross(const Vector3& o) const;
    float Length() const;
    void Normalize();

    /* Exact comparison, so rounded results that ought to match may differ; a NaN component makes a
       vector unequal even to itself. */
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    float x, y, z;
};

}

#endif
