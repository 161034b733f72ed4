/*
 * Makes bounding volumes through a factory that ignores the kind it is given and builds a sphere.
 */
#include "scene/BoundingVolume.h"

#include <new>

#include "scene/SphereBoundingVolume.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(BoundingVolume, Object)

BoundingVolume::BoundingVolume(const String& name)
    : Object(name)
{
}

BoundingVolume* CreateBoundingVolume(int32_t)
{
    return new (std::nothrow) SphereBoundingVolume(String());
}

}
