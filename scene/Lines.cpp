/*
 * Registers the class and passes its name on to GeometryNode.
 */
#include "scene/Lines.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Lines, GeometryNode)

Lines::Lines(const String& name) : GeometryNode(name)
{
}

}
