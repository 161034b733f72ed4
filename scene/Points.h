#ifndef QYX_POINTS_H
#define QYX_POINTS_H

#include "scene/GeometryNode.h"

namespace Qyx
{

// Geometry whose indices are read as a point list.
class Points : public GeometryNode
{
    QYX_DECLARE_CLASS(Points)

public:
    explicit Points(const String& name = String());

    int32_t GetPrimitiveKind() const override { return PRIMITIVE_POINTS; }
};

QYX_REGISTER_CLASS(Points)

}

#endif
