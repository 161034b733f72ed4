/*
 * Holds a ray as an origin and a direction, both stored as given, without normalising.
 */
#ifndef QYX_RAY_H
#define QYX_RAY_H

#include "core/Vector3.h"

namespace Qyx
{

class Ray
{
public:
    Ray() {}
    Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(direction_) {}

    Vector3 origin;
    Vector3 direction;
};

}

#endif
