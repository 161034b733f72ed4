/*
 * Scales, then rotates, then translates. The Apply methods and Compose go by the two flags, while
 * ToMatrix4 reads the fields alone, so flags and fields must agree.
 */
#include "core/Transform.h"

namespace Qyx
{

const Transform Transform::IDENTITY;

Transform::Transform()
    : scale(1.0f, 1.0f, 1.0f), isIdentity(true), isRotationIdentity(true)
{
}

Transform::Transform(const Vector3& translation_, const Quaternion& rotation_, const Vector3& scale_)
    : scale(scale_), rotation(rotation_), translation(translation_), isIdentity(false), isRotationIdentity(false)
{
}

Vector3 Transform::Apply(const Vector3& v) const
{
    if (isIdentity)
        return v;
    Vector3 s(v.x * scale.x, v.y * scale.y, v.z * scale.z);
    if (isRotationIdentity)
        return s;
    return rotation.Rotate(s);
}

Vector3 Transform::ApplyWithTranslation(const Vector3& v) const
{
    // Needed besides the check in Apply, as the sum below would still add translation.
    if (isIdentity)
        return v;
    return Apply(v) + translation;
}

Matrix4 Transform::ToMatrix4() const
{
    Matrix4 m = Matrix4::FromQuaternion(rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Vectors multiply from the left, as rows, so scaling a row scales that input axis before the
    // rotation.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m(row, column) *= s[row];
    m(3, 0) = translation.x;
    m(3, 1) = translation.y;
    m(3, 2) = translation.z;
    m(3, 3) = 1.0f;
    return m;
}

Transform Transform::Compose(const Transform& parent) const
{
    if (isIdentity)
        return parent;
    if (parent.isIdentity)
        return *this;
    Vector3 composedScale(scale.x * parent.scale.x, scale.y * parent.scale.y, scale.z * parent.scale.z);
    // The parent scales and rotates this translation too: (1, 0, 0) under a parent with scale 2,
    // no rotation and translation (5, 0, 0) gives (7, 0, 0).
    Vector3 composedTranslation = parent.ApplyWithTranslation(translation);
    Quaternion composedRotation;
    if (isRotationIdentity)
        composedRotation = parent.rotation;
    else if (parent.isRotationIdentity)
        composedRotation = rotation;
    else
        composedRotation = rotation * parent.rotation;
    return Transform(composedTranslation, composedRotation, composedScale);
}

}
