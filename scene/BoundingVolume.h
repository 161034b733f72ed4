#ifndef QYX_BOUNDINGVOLUME_H
#define QYX_BOUNDINGVOLUME_H

#include <cstdint>

#include "core/Object.h"
#include "core/Vector3.h"

namespace Qyx
{

class Buffer;
class Plane;
class Ray;
class Transform;

// The kinds a node saves for its bounds; the sphere is the only one.
enum BoundingVolumeKind : int32_t
{
    BOUNDING_VOLUME_SPHERE = 0
};

// A volume enclosing geometry, for view culling and the shadow-map fit.
class BoundingVolume : public Object
{
    QYX_DECLARE_CLASS(BoundingVolume)

public:
    explicit BoundingVolume(const String& name = String());

    virtual int32_t GetKind() const = 0;
    // From a buffer of Vector3 points: 0, or 3 for no buffer or no points.
    virtual int ComputeFromData(Buffer* vertices) = 0;
    virtual int CopyFrom(BoundingVolume* volume) = 0;
    // The far and the near hit along a line of unit direction.
    virtual bool IntersectLine(const Ray& line, float& t1, float& t2) const = 0;
    virtual bool TestIntersection(BoundingVolume* volume) const = 0;
    virtual int Merge(BoundingVolume* volume) = 0;
    virtual int TransformBy(BoundingVolume* out, const Transform& transform) const = 0;
    // -1 wholly on the negative side, +1 wholly on the positive side, 0 straddling.
    virtual int32_t WhichSide(const Plane& plane) const = 0;
    virtual Vector3 GetCenter() const = 0;
};

QYX_REGISTER_CLASS(BoundingVolume)

// A new volume of a stored kind with an empty name; every kind loads as a sphere. Null only
// when memory runs out.
BoundingVolume* CreateBoundingVolume(int32_t kind);

}

#endif
