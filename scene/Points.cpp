/*
 * Ties Points to its base GeometryNode and passes the name on.
 */
#include "scene/Points.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Points, GeometryNode)

Points::Points(const String& name) : GeometryNode(name)
{
}

}
