#ifndef QYX_GEOMETRYNODE_H
#define QYX_GEOMETRYNODE_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/GeometryNodeEffect.h"
#include "scene/Buffer.h"
#include "scene/ColorBuffer.h"
#include "scene/FloatBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Node.h"
#include "scene/Vector3Buffer.h"

namespace Qyx
{

// How the indices of a geometry node are read as primitives.
enum PrimitiveKind : int32_t
{
    PRIMITIVE_POINTS = 0,
    PRIMITIVE_LINES = 1,
    PRIMITIVE_STRIP_LINES = 2,
    PRIMITIVE_TRIANGLES = 3,
    // Accepted by the renderer; no node class returns it.
    PRIMITIVE_TRIANGLE_STRIP = 4
};

// A node with drawable geometry: up to fourteen buffers and the material effect that draws
// them. Its model-space sphere, computed from the vertices, becomes its world bound each
// frame. Every draw is indexed.
class GeometryNode : public Node
{
    QYX_DECLARE_CLASS(GeometryNode)

public:
    static const int32_t TEXCOORD_SET_COUNT = 8;

    explicit GeometryNode(const String& name = String());
    ~GeometryNode() override;

    void UpdateWorldState(double time) override;
    // Runs the effect's passes, or queues the node on the renderer's sorted list when the
    // effect blends.
    void Draw(Renderer& renderer) override;
    void RefreshWorldBound() override;

    virtual int32_t GetPrimitiveKind() const = 0;
    virtual void GenerateNormals();
    virtual void GenerateTangents(int32_t set);
    virtual void RefreshModelBound();
    // The model bound, then the generators on request (tangents from set 0).
    virtual void RefreshModelData(bool normals, bool tangents);
    // The pass loop of Draw without its checks; answers the last pass count.
    virtual int32_t DrawImmediate(Renderer& renderer);

    // Primitives drawn from the index buffer (0 without one).
    int32_t GetPrimitiveCount() const;
    static int32_t GetPrimitiveCount(int32_t kind, int32_t indexCount);

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Each setter takes its reference and then makes the effect's passes record their
    // device state again, the vertex streams included. New vertices drop the tangents.
    void SetVertices(Buffer* buffer);
    void SetPointSizes(FloatBuffer* buffer);
    void SetColors(ColorBuffer* buffer);
    void SetNormals(Vector3Buffer* buffer);
    void SetTangents(Vector3Buffer* buffer);
    void SetTexCoords(int32_t set, Buffer* buffer);
    void SetIndices(IntBuffer* buffer);
    // Makes this node the effect's owner; the passes are not set up again.
    void SetEffect(GeometryNodeEffect* effect);

    Buffer* GetVertices() const { return m_vertices; }
    FloatBuffer* GetPointSizes() const { return m_pointSizes; }
    ColorBuffer* GetColors() const { return m_colors; }
    Vector3Buffer* GetNormals() const { return m_normals; }
    Vector3Buffer* GetTangents() const { return m_tangents; }
    Buffer* GetTexCoords(int32_t set) const;
    IntBuffer* GetIndices() const { return m_indices; }
    BoundingVolume* GetModelBound() const { return m_modelBound; }
    GeometryNodeEffect* GetEffect() const { return m_effect; }

protected:
    // Setup on the passes of the effect's current technique.
    void SetupEffectPasses();
    // Calls show with each buffer link, in the order the walks take them.
    template <class Show>
    void ShowBuffers(Show show)
    {
        show(m_vertices);
        show(m_pointSizes);
        show(m_colors);
        show(m_normals);
        show(m_tangents);
        for (int32_t set = 0; set < TEXCOORD_SET_COUNT; ++set)
            show(m_texCoords[set]);
        show(m_indices);
    }

    Pointer<Buffer> m_vertices;
    Pointer<FloatBuffer> m_pointSizes;
    Pointer<ColorBuffer> m_colors;
    Pointer<Vector3Buffer> m_normals;
    Pointer<Vector3Buffer> m_tangents;
    Pointer<Buffer> m_texCoords[TEXCOORD_SET_COUNT];
    Pointer<IntBuffer> m_indices;
    Pointer<BoundingVolume> m_modelBound;
    Pointer<GeometryNodeEffect> m_effect;
};

QYX_REGISTER_CLASS(GeometryNode)

}

#endif
