#ifndef QYX_TRANSFORM_H
#define QYX_TRANSFORM_H

#include "core/Matrix4.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

namespace Qyx
{

// Scale, rotation and translation. The two flags let identity and rotation-free transforms
// skip work; they are not derived from the fields, so code that writes fields directly sets
// them itself.
class Transform
{
public:
    Transform();
    Transform(const Vector3& translation, const Quaternion& rotation, const Vector3& scale);

    // Directions and extents: scale and rotation, no translation.
    Vector3 Apply(const Vector3& v) const;
    // Points: the full transform.
    Vector3 ApplyWithTranslation(const Vector3& v) const;
    Matrix4 ToMatrix4() const;
    // This transform followed by parent.
    Transform Compose(const Transform& parent) const;

    static const Transform IDENTITY;

    Vector3 scale;
    Quaternion rotation;
    Vector3 translation;
    bool isIdentity;
    bool isRotationIdentity;
};

}

#endif
