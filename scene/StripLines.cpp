/*
 * Constructs strip-line geometry, which keeps no state beyond GeometryNode's.
 */
#include "scene/StripLines.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(StripLines, GeometryNode)

StripLines::StripLines(const String& name) : GeometryNode(name)
{
}

}
