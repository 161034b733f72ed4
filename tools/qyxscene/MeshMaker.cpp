/*
 * Builds simple shapes as indexed triangle lists and turns a finished Mesh into a Triangles node.
 * The makers add vertices through Mesh::Vertex and faces through Triangle or Quad, which settle
 * the winding from an outward direction, so makers need not order corners by hand. Meshes can then
 * be moved with Place and joined with Append before MakeTriangles copies them into the node's
 * buffers. Throughout, positions, uv0 and uv1 must stay the same length, since one index serves
 * all three.
 */
#include "tools/qyxscene/MeshMaker.h"

#include <cmath>

#include "core/String.h"
#include "render/GeometryNodeEffect.h"
#include "scene/IntBuffer.h"
#include "scene/Triangles.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"

using namespace Qyx;

namespace QyxMedia
{

namespace
{

const float PI = 3.14159265f;

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}

int32_t Mesh::Vertex(const Vector3& p, const Vector2& uv)
{
    return Vertex(p, uv, uv);
}

// Returns the new vertex's index for use in Triangle and Quad. Nothing is merged, so equal points
// stay separate vertices.
int32_t Mesh::Vertex(const Vector3& p, const Vector2& uv, const Vector2& second)
{
    positions.push_back(p);
    uv0.push_back(uv);
    uv1.push_back(second);
    return static_cast<int32_t>(positions.size()) - 1;
}

// The three vertices must already be in the mesh, as their positions decide the winding. The
// outward direction needs no unit length, for only the sign of the dot product counts.
void Mesh::Triangle(int32_t a, int32_t b, int32_t c, const Vector3& outward)
{
    // The device culls counter-clockwise triangles in its left-handed space: seen from the
    // front, (b - a) x (c - a) points at the eye.
    Vector3 face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
    // With a at the origin, b on +x and c on +y, face points to +z; an outward direction of -z
    // swaps b and c. A triangle without area gives zero and keeps its order.
    if (Dot(face, outward) < 0.0f)
        std::swap(b, c);
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void Mesh::Quad(int32_t a, int32_t b, int32_t c, int32_t d, const Vector3& outward)
{
    // Split along the diagonal from a to c. Each half checks its own winding, so the corners may
    // go round either way, but not cross over.
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
}

void Mesh::Append(const Mesh& other)
{
    // Taken before the vertices are added, so that it counts only the old ones: with 4 here, index
    // 2 of other becomes 6. A mesh must not be appended to itself, as its arrays would be read
    // while they grow.
    int32_t base = static_cast<int32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    uv0.insert(uv0.end(), other.uv0.begin(), other.uv0.end());
    uv1.insert(uv1.end(), other.uv1.begin(), other.uv1.end());
    for (int32_t i : other.indices)
        indices.push_back(base + i);
}

// Both counts must be at least 1, since they are divisors. One up direction winds every quad, so
// the surface must not fold over against it.
Mesh MakeGrid(int32_t columns, int32_t rows, const std::function<Vector3(float, float)>& point, const Vector3& up,
              float uScale, float vScale)
{
    Mesh mesh;
    for (int32_t r = 0; r <= rows; ++r)
    {
        for (int32_t c = 0; c <= columns; ++c)
        {
            float u = static_cast<float>(c) / columns, v = static_cast<float>(r) / rows;
            // The first set is scaled for tiling, while the second spans the whole grid once.
            mesh.Vertex(point(u, v), Vector2(u * uScale, v * vScale), Vector2(u, v));
        }
    }
    for (int32_t r = 0; r < rows; ++r)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            // A row holds columns + 1 vertices. With 2 columns the first quad is 0, 1, 4, 3.
            int32_t a = r * (columns + 1) + c;
            mesh.Quad(a, a + 1, a + columns + 2, a + columns + 1, up);
        }
    }
    return mesh;
}

Mesh MakeLathe(int32_t sides, int32_t rings, float y0, float y1, const std::function<float(float)>& radius,
               float uScale, float vScale, bool caps)
{
    Mesh mesh;
    for (int32_t r = 0; r <= rings; ++r)
    {
        float t = static_cast<float>(r) / rings;
        float y = y0 + (y1 - y0) * t, rad = radius(t);
        // The last vertex of a ring repeats the first one's place with its own u, so that the
        // texture runs on to uScale instead of jumping back across one face.
        for (int32_t s = 0; s <= sides; ++s)
        {
            float a = 2.0f * PI * s / sides;
            mesh.Vertex(Vector3(rad * std::cos(a), y, rad * std::sin(a)),
                        Vector2(uScale * s / sides, vScale * (1.0f - t)));
        }
    }
    for (int32_t r = 0; r < rings; ++r)
    {
        for (int32_t s = 0; s < sides; ++s)
        {
            int32_t a = r * (sides + 1) + s;
            // The half step aims the outward direction at the middle of the face. It is level,
            // which is enough to tell outside from inside on a sloping wall too.
            float angle = 2.0f * PI * (s + 0.5f) / sides;
            mesh.Quad(a, a + 1, a + sides + 2, a + sides + 1, Vector3(std::cos(angle), 0.0f, std::sin(angle)));
        }
    }
    if (caps)
    {
        for (int32_t end = 0; end < 2; ++end)
        {
            float y = end == 0 ? y0 : y1, rad = radius(end == 0 ? 0.0f : 1.0f);
            // An end that narrows to a point is already closed and needs no cap.
            if (rad <= 0.0f)
                continue;
            // Caps get vertices of their own because they map the texture as a disc about its
            // middle, unlike the wall at the same rim.
            int32_t centre = mesh.Vertex(Vector3(0, y, 0), Vector2(0.5f, 0.5f));
            int32_t first = static_cast<int32_t>(mesh.positions.size());
            for (int32_t s = 0; s <= sides; ++s)
            {
                float a = 2.0f * PI * s / sides;
                mesh.Vertex(Vector3(rad * std::cos(a), y, rad * std::sin(a)),
                            Vector2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
            }
            for (int32_t s = 0; s < sides; ++s)
                mesh.Triangle(centre, first + s, first + s + 1, Vector3(0, end == 0 ? -1.0f : 1.0f, 0));
        }
    }
    return mesh;
}

Mesh MakeBlob(int32_t sides, int32_t rings, const Vector3& radii, const std::function<float(const Vector3&)>& bump,
              float uvScale)
{
    Mesh mesh;
    for (int32_t r = 0; r <= rings; ++r)
    {
        // Runs from 0 at the top pole to PI at the bottom one, so ring 0 is the highest.
        float polar = PI * r / rings;
        for (int32_t s = 0; s <= sides; ++s)
        {
            float a = 2.0f * PI * s / sides;
            Vector3 d(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a));
            // The seam and the poles share one bump so that the surface stays closed.
            Vector3 key = s == sides ? Vector3(std::sin(polar), std::cos(polar), 0.0f) : d;
            float k = bump(key);
            mesh.Vertex(Vector3(d.x * radii.x * k, d.y * radii.y * k, d.z * radii.z * k),
                        Vector2(uvScale * s / sides, uvScale * r / rings));
        }
    }
    for (int32_t r = 0; r < rings; ++r)
    {
        for (int32_t s = 0; s < sides; ++s)
        {
            int32_t a = r * (sides + 1) + s;
            float polar = PI * (r + 0.5f) / rings, angle = 2.0f * PI * (s + 0.5f) / sides;
            // The direction comes from the plain sphere, not the bumped surface, so it tells
            // outside from inside only while the bumps stay moderate.
            Vector3 out(std::sin(polar) * std::cos(angle), std::cos(polar), std::sin(polar) * std::sin(angle));
            // All vertices of the first and last rings lie at a pole, where half of a quad would
            // have no area, so one triangle is used. With 8 sides the first is 0, 10, 9. There
            // must be at least 2 rings.
            if (r == 0)
                mesh.Triangle(a, a + sides + 2, a + sides + 1, out);
            else if (r == rings - 1)
                mesh.Triangle(a, a + 1, a + sides + 1, out);
            else
                mesh.Quad(a, a + 1, a + sides + 2, a + sides + 1, out);
        }
    }
    return mesh;
}

Mesh MakeBox(const Vector3& lo, const Vector3& hi, float uvScale)
{
    Mesh mesh;
    // Corners 0 to 3 go round the side at lo.z, and 4 to 7 repeat them at hi.z.
    const Vector3 corner[8] = {
        Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z), Vector3(lo.x, hi.y, lo.z),
        Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z), Vector3(hi.x, hi.y, hi.z), Vector3(lo.x, hi.y, hi.z),
    };
    // Rows match normals by index. Each side face lists its two lower corners first, which puts v
    // = 1 at the bottom.
    const int32_t faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    const Vector3 normals[6] = {Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(-1, 0, 0),
                                Vector3(1, 0, 0),  Vector3(0, 1, 0), Vector3(0, -1, 0)};
    const Vector2 uv[4] = {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)};
    for (int32_t f = 0; f < 6; ++f)
    {
        int32_t first = static_cast<int32_t>(mesh.positions.size());
        // Faces share no vertices, 24 in all, so each one can have its own texture corners. The
        // second set ignores uvScale.
        for (int32_t k = 0; k < 4; ++k)
            mesh.Vertex(corner[faces[f][k]], Vector2(uv[k].x * uvScale, uv[k].y * uvScale), uv[k]);
        mesh.Quad(first, first + 1, first + 2, first + 3, normals[f]);
    }
    return mesh;
}

Mesh MakeCrossedQuads(int32_t count, float width, float height, float turn)
{
    Mesh mesh;
    for (int32_t i = 0; i < count; ++i)
    {
        // Half a turn is shared out, because a quad reaches to both sides of the axis: three quads
        // stand at 0, 60 and 120 degrees from turn.
        float a = turn + PI * i / count;
        Vector3 side(std::cos(a) * width * 0.5f, 0.0f, std::sin(a) * width * 0.5f);
        int32_t first = static_cast<int32_t>(mesh.positions.size());
        mesh.Vertex(Vector3(-side.x, 0.0f, -side.z), Vector2(0, 1));
        mesh.Vertex(Vector3(side.x, 0.0f, side.z), Vector2(1, 1));
        mesh.Vertex(Vector3(side.x, height, side.z), Vector2(1, 0));
        mesh.Vertex(Vector3(-side.x, height, -side.z), Vector2(0, 0));
        // Each quad goes in once, wound for one side only.
        mesh.Quad(first, first + 1, first + 2, first + 3, Vector3(-std::sin(a), 0.0f, std::cos(a)));
    }
    return mesh;
}

// Turns first, then scales, then shifts, so offset is neither turned nor scaled. With a quarter
// turn, scale 2 and offset (5, 0, 0), the point (1, 0, 0) goes to (5, 0, 2). A positive scale
// keeps the winding.
void Place(Mesh& mesh, const Vector3& offset, float yaw, float scale)
{
    float c = std::cos(yaw), s = std::sin(yaw);
    for (Vector3& p : mesh.positions)
    {
        Vector3 q(p.x * c - p.z * s, p.y, p.x * s + p.z * c);
        p = Vector3(q.x * scale + offset.x, q.y * scale + offset.y, q.z * scale + offset.z);
    }
}

Triangles* MakeTriangles(const String& name, const Mesh& mesh, GeometryNodeEffect* effect, bool tangents)
{
    int32_t count = static_cast<int32_t>(mesh.positions.size());
    // These arrays are handed to the buffers below and are not freed here.
    Vector3* positions = new Vector3[count];
    Vector2* uv0 = new Vector2[count];
    Vector2* uv1 = new Vector2[count];
    for (int32_t i = 0; i < count; ++i)
    {
        positions[i] = mesh.positions[i];
        uv0[i] = mesh.uv0[i];
        uv1[i] = mesh.uv1[i];
    }
    int32_t indexCount = static_cast<int32_t>(mesh.indices.size());
    int32_t* indices = new int32_t[indexCount];
    for (int32_t i = 0; i < indexCount; ++i)
        indices[i] = mesh.indices[i];

    Triangles* node = new Triangles(name);
    node->SetVertices(new Vector3Buffer(count, positions));
    node->SetTexCoords(0, new Vector2Buffer(count, uv0));
    node->SetTexCoords(1, new Vector2Buffer(count, uv1));
    node->SetIndices(new IntBuffer(indexCount, indices));
    // Comes after the buffers are set, because the bound and the normals are worked out from them;
    // Mesh itself carries no normals.
    node->RefreshModelData(true, tangents);
    // A null effect is allowed and leaves the node as it was made.
    if (effect)
        node->SetEffect(effect);
    return node;
}

}
