#ifndef QYX_STRIPLINES_H
#define QYX_STRIPLINES_H

#include "scene/GeometryNode.h"

namespace Qyx
{

// Geometry whose indices are read as a line strip: every index after the first ends a line.
class StripLines : public GeometryNode
{
    QYX_DECLARE_CLASS(StripLines)

public:
    explicit StripLines(const String& name = String());

    int32_t GetPrimitiveKind() const override { return PRIMITIVE_STRIP_LINES; }
};

QYX_REGISTER_CLASS(StripLines)

}

#endif
