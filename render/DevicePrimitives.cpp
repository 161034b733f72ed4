/*
 * Translates an engine primitive kind into the device's type and an index count into a primitive
 * count, through two switches over the same kinds that must be extended together.
 */
#include "render/DevicePrimitives.h"

#include "scene/GeometryNode.h"

namespace Qyx
{

bool DevicePrimitives::GetType(int32_t kind, uint32_t& type)
{
    switch (kind)
    {
    case PRIMITIVE_POINTS: type = DPT_POINTLIST; return true;
    case PRIMITIVE_LINES: type = DPT_LINELIST; return true;
    case PRIMITIVE_STRIP_LINES: type = DPT_LINESTRIP; return true;
    case PRIMITIVE_TRIANGLES: type = DPT_TRIANGLELIST; return true;
    case PRIMITIVE_TRIANGLE_STRIP: type = DPT_TRIANGLESTRIP; return true;
    default: type = 0; return false;
    }
}

int32_t DevicePrimitives::GetCount(int32_t kind, int32_t indexCount)
{
    int32_t count = 0;
    switch (kind)
    {
    case PRIMITIVE_POINTS: count = indexCount; break;
    // Integer division drops leftovers: 7 indices make 3 lines.
    case PRIMITIVE_LINES: count = indexCount / 2; break;
    case PRIMITIVE_STRIP_LINES: count = indexCount - 1; break;
    case PRIMITIVE_TRIANGLES: count = indexCount / 3; break;
    case PRIMITIVE_TRIANGLE_STRIP: count = indexCount - 2; break;
    default: break;
    }
    // A triangle strip of one index computes -1 and an unknown kind 0; both answer 0.
    return count > 0 ? count : 0;
}

}
