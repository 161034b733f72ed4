#ifndef QYX_TRIANGLES_H
#define QYX_TRIANGLES_H

#include "scene/GeometryNode.h"

namespace Qyx
{

// Geometry whose indices are read as a triangle list: every three indices make a triangle.
// It can derive per-vertex normals and tangents from its positions, indices and texture
// coordinates.
class Triangles : public GeometryNode
{
    QYX_DECLARE_CLASS(Triangles)

public:
    explicit Triangles(const String& name = String());

    int32_t GetPrimitiveKind() const override { return PRIMITIVE_TRIANGLES; }

    // Area-weighted face normals summed per vertex and normalised. The buffer goes straight
    // into the field: the passes are not set up again.
    void GenerateNormals() override;
    // Per-vertex directions in which u grows, from texture-coordinate set set; not made
    // orthogonal to the normals.
    void GenerateTangents(int32_t set) override;

private:
    // A zeroed buffer of one vector per vertex, or null (logged) when it cannot be made.
    Vector3Buffer* MakeVertexVectors(int32_t count, const char* message);
};

QYX_REGISTER_CLASS(Triangles)

}

#endif
