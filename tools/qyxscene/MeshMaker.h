#ifndef QYXMEDIA_MESHMAKER_H
#define QYXMEDIA_MESHMAKER_H

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ColorRGBA.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

namespace Qyx
{
class Triangles;
class GeometryNodeEffect;
class String;
}

namespace QyxMedia
{

// Geometry gathered on the processor before it becomes a Triangles node. Every triangle is
// put in with an outward direction and wound so that the device sees its front from there.
struct Mesh
{
    std::vector<Qyx::Vector3> positions;
    std::vector<Qyx::Vector2> uv0;
    std::vector<Qyx::Vector2> uv1;
    std::vector<int32_t> indices;

    int32_t Vertex(const Qyx::Vector3& p, const Qyx::Vector2& uv);
    int32_t Vertex(const Qyx::Vector3& p, const Qyx::Vector2& uv, const Qyx::Vector2& second);
    void Triangle(int32_t a, int32_t b, int32_t c, const Qyx::Vector3& outward);
    // a, b, c, d in order round the quad.
    void Quad(int32_t a, int32_t b, int32_t c, int32_t d, const Qyx::Vector3& outward);
    void Append(const Mesh& other);
};

// A surface of rows x columns quads over (u, v) in [0, 1]^2; point gives the position and the
// outward direction of each grid point.
Mesh MakeGrid(int32_t columns, int32_t rows, const std::function<Qyx::Vector3(float, float)>& point,
              const Qyx::Vector3& up, float uScale, float vScale);
// Round shapes about the y axis from y0 to y1; radius(t) over t in [0, 1] from bottom to top.
Mesh MakeLathe(int32_t sides, int32_t rings, float y0, float y1, const std::function<float(float)>& radius,
               float uScale, float vScale, bool caps);
// A sphere squashed and roughened by bump(direction) (1 = round).
Mesh MakeBlob(int32_t sides, int32_t rings, const Qyx::Vector3& radii,
              const std::function<float(const Qyx::Vector3&)>& bump, float uvScale);
// An axis-aligned box from lo to hi, each face mapped 0..1 (times scale) in both sets.
Mesh MakeBox(const Qyx::Vector3& lo, const Qyx::Vector3& hi, float uvScale);
// Quads through the y axis at evenly turned angles, each width wide and height tall.
Mesh MakeCrossedQuads(int32_t count, float width, float height, float turn);

// Moves and turns every position of mesh about the y axis.
void Place(Mesh& mesh, const Qyx::Vector3& offset, float yaw, float scale);

// A Triangles node with the mesh's buffers, its model bound, normals and, on request, the
// tangents of set 0.
Qyx::Triangles* MakeTriangles(const Qyx::String& name, const Mesh& mesh, Qyx::GeometryNodeEffect* effect,
                              bool tangents);

}

#endif
