#ifndef QYX_LINES_H
#define QYX_LINES_H

#include "scene/GeometryNode.h"

namespace Qyx
{

// Geometry whose indices are read as a line list: every two indices make a line.
class Lines : public GeometryNode
{
    QYX_DECLARE_CLASS(Lines)

public:
    explicit Lines(const String& name = String());

    int32_t GetPrimitiveKind() const override { return PRIMITIVE_LINES; }
};

QYX_REGISTER_CLASS(Lines)

}

#endif
