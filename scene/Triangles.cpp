/*
 * Derives per-vertex normals and tangents from an indexed triangle list. Both generators get a
 * zeroed buffer from MakeVertexVectors, add each triangle's vector to its three corners, and
 * normalise the sums at the end. Unsuitable input makes them return before the old buffer is
 * replaced, while a failed allocation leaves the member null.
 */
#include "scene/Triangles.h"

#include <cstring>
#include <new>

#include "core/Log.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector4Buffer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Triangles, GeometryNode)

Triangles::Triangles(const String& name) : GeometryNode(name)
{
}

// Returns null after logging if either the object or its elements cannot be allocated; a count of
// zero is no failure and gives an empty buffer. The message must take the id first and the name
// second, as both callers' texts do.
Vector3Buffer* Triangles::MakeVertexVectors(int32_t count, const char* message)
{
    Vector3Buffer* buffer = new (std::nothrow) Vector3Buffer(count, nullptr);
    if (buffer && count > 0 && !buffer->GetData())
    {
        // The buffer could not allocate its elements.
        delete buffer;
        buffer = nullptr;
    }
    if (!buffer)
    {
        LogError(message, m_id, m_name.GetText());
        return nullptr;
    }
    buffer->SetDirty(true);
    // The generators add into these elements, so they have to start from zero.
    if (count > 0)
        std::memset(buffer->GetData(), 0, static_cast<size_t>(buffer->GetDataSize()));
    return buffer;
}

void Triangles::GenerateNormals()
{
    if (!m_indices || !m_vertices || !m_vertices->IsOfType(Vector3Buffer::TYPE))
        return;
    const Vector3Buffer* vertices = static_cast<Vector3Buffer*>(m_vertices.Get());
    int32_t vertexCount = vertices->GetQuantity();
    m_normals = MakeVertexVectors(vertexCount, "Недостаточно памяти для создания буффера нормалей. ID[%d] Имя[%s]");
    if (!m_normals)
        return;

    const Vector3* p = vertices->GetElements();
    const int32_t* index = m_indices->GetElements();
    Vector3* n = m_normals->GetElements();
    // Leftover indices that make no whole triangle are ignored: 7 indices give 2 triangles.
    // Missing index data gives none.
    int32_t triangleCount = index ? m_indices->GetQuantity() / 3 : 0;
    for (int32_t t = 0; t < triangleCount; ++t)
    {
        int32_t i0 = index[3 * t];
        int32_t i1 = index[3 * t + 1];
        int32_t i2 = index[3 * t + 2];
        // An index past the vertices is refused rather than read.
        if (i0 < 0 || i0 >= vertexCount || i1 < 0 || i1 >= vertexCount || i2 < 0 || i2 >= vertexCount)
            continue;
        // Not normalised: a larger triangle weighs more.
        Vector3 face = (p[i1] - p[i0]).Cross(p[i2] - p[i0]);
        n[i0] = n[i0] + face;
        n[i1] = n[i1] + face;
        n[i2] = n[i2] + face;
    }
    // Shared vertices now hold the sum of their faces, so normalising here averages the directions
    // by area.
    for (int32_t i = 0; i < vertexCount; ++i)
        n[i].Normalize();
}

void Triangles::GenerateTangents(int32_t set)
{
    if (!m_indices || !m_vertices || !m_vertices->IsOfType(Vector3Buffer::TYPE))
        return;
    Buffer* coordinates = GetTexCoords(set);
    if (!coordinates)
        return;
    // Only u and v of each element are read; a one-float set has no v.
    int32_t width = 0;
    // The width is the number of floats from one element to the next, used below to step through
    // the raw data.
    if (coordinates->IsOfType(Vector2Buffer::TYPE))
        width = 2;
    else if (coordinates->IsOfType(Vector3Buffer::TYPE))
        width = 3;
    else if (coordinates->IsOfType(Vector4Buffer::TYPE))
        width = 4;
    else
        return;

    const Vector3Buffer* vertices = static_cast<Vector3Buffer*>(m_vertices.Get());
    int32_t vertexCount = vertices->GetQuantity();
    m_tangents = MakeVertexVectors(vertexCount, "Недостаточно памяти для создания буффера тангенсов. ID[%d] Имя[%s]");
    if (!m_tangents)
        return;

    const Vector3* p = vertices->GetElements();
    const float* uv = static_cast<const float*>(coordinates->GetData());
    int32_t uvCount = uv ? coordinates->GetQuantity() : 0;
    const int32_t* index = m_indices->GetElements();
    Vector3* tangents = m_tangents->GetElements();
    int32_t triangleCount = index ? m_indices->GetQuantity() / 3 : 0;
    for (int32_t t = 0; t < triangleCount; ++t)
    {
        int32_t i[3] = {index[3 * t], index[3 * t + 1], index[3 * t + 2]};
        bool inside = true;
        // The coordinate set may be shorter than the vertex list, so each index is checked against
        // both.
        for (int32_t k = 0; k < 3; ++k)
            inside = inside && i[k] >= 0 && i[k] < vertexCount && i[k] < uvCount;
        if (!inside)
            continue;
        float u0 = uv[i[0] * width];
        float v0 = uv[i[0] * width + 1];
        float du1 = uv[i[1] * width] - u0;
        float dv1 = uv[i[1] * width + 1] - v0;
        float du2 = uv[i[2] * width] - u0;
        float dv2 = uv[i[2] * width + 1] - v0;
        // e1 = (dP1.k, du1, dv1) and e2 = (dP2.k, du2, dv2); the component is -c.y / c.x of
        // their cross product c, and c.x is the same for every axis.
        float cx = du1 * dv2 - dv1 * du2;
        // Coordinates without area in texture space give no direction (the sum would be NaN).
        if (cx == 0.0f)
            continue;
        Vector3 d1 = p[i[1]] - p[i[0]];
        Vector3 d2 = p[i[2]] - p[i[0]];
        // The result is the change of position per unit of u. Corners (0,0,0), (2,0,0), (0,2,0)
        // with coordinates (0,0), (1,0), (0,1) give cx = 1 and the tangent (2,0,0), pointing the
        // way u grows.
        Vector3 tangent(-(dv1 * d2.x - d1.x * dv2) / cx, -(dv1 * d2.y - d1.y * dv2) / cx,
                        -(dv1 * d2.z - d1.z * dv2) / cx);
        for (int32_t k = 0; k < 3; ++k)
            tangents[i[k]] = tangents[i[k]] + tangent;
    }
    // Vertices that received no tangent still hold their zero vector here.
    for (int32_t v = 0; v < vertexCount; ++v)
        tangents[v].Normalize();
}

}
