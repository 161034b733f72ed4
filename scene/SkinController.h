#ifndef QYX_SKINCONTROLLER_H
#define QYX_SKINCONTROLLER_H

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix4.h"
#include "core/Pointer.h"
#include "core/Transform.h"
#include "scene/Buffer.h"
#include "scene/Controller.h"
#include "scene/Node.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"

namespace Qyx
{

// One palette entry. Matrix4 has no default value, and the array needs one: the identity.
struct BoneMatrix
{
    BoneMatrix() : matrix(Matrix4::IDENTITY) {}
    Matrix4 matrix;
};

// Deforms count bind-pose positions (three floats each) into destination by up to four bone
// influences per vertex (four indices stored as floats, four weights). Influence 0 always
// counts, the others only with a weight above 0; weights are not normalised. An index
// outside the palette contributes nothing.
typedef void (*SkinVerticesRoutine)(float* destination, const float* source, const float* indices,
                                    const float* weights, const BoneMatrix* palette, int32_t paletteCount,
                                    int32_t count);

// Skins the GeometryNode it controls: one matrix per bone from the bone's world transform
// and its bind transform, the bind-pose vertices deformed on the processor into the node's
// vertex buffer in world space. When vertex shaders can skin, the node's effect keeps this
// controller inactive and hands the palette, weights and indices to the shader instead.
class SkinController : public Controller
{
    QYX_DECLARE_CLASS(SkinController)

public:
    explicit SkinController(const String& name = String());
    ~SkinController() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    void Update(double dt) override;

    // palette[i] = bind transform i, then bone i's world transform, as a matrix.
    void UpdateBoneMatrices();

    // A bone with its bind transform and an identity palette entry.
    void AppendBone(Node* bone, const Transform& bindTransform);
    int32_t GetBoneCount() const { return m_bones.GetCount(); }
    Node* GetBone(int32_t index) const { return m_bones[index]; }
    const Transform& GetBindTransform(int32_t index) const { return m_bindTransforms[index]; }
    int32_t GetPaletteCount() const { return m_palette.GetCount(); }
    const Matrix4& GetPaletteEntry(int32_t index) const { return m_palette[index].matrix; }

    void SetWeights(Vector4Buffer* weights) { m_weights = weights; }
    Vector4Buffer* GetWeights() const { return m_weights; }
    void SetBoneIndices(Vector4Buffer* indices) { m_boneIndices = indices; }
    Vector4Buffer* GetBoneIndices() const { return m_boneIndices; }
    void SetBindVertices(Vector3Buffer* vertices) { m_bindVertices = vertices; }
    Vector3Buffer* GetBindVertices() const { return m_bindVertices; }
    void SetNormals(Vector3Buffer* normals) { m_normals = normals; }
    Vector3Buffer* GetNormals() const { return m_normals; }
    void SetTangents(Buffer* tangents) { m_tangents = tangents; }
    Buffer* GetTangents() const { return m_tangents; }

    // The two deformation routines give the same positions on the same data.
    static void SkinVerticesScalar(float* destination, const float* source, const float* indices,
                                   const float* weights, const BoneMatrix* palette, int32_t paletteCount,
                                   int32_t count);
    static void SkinVerticesSimd(float* destination, const float* source, const float* indices,
                                 const float* weights, const BoneMatrix* palette, int32_t paletteCount,
                                 int32_t count);
    // Whether the processor runs the four-lane routine.
    static bool HasSimd();
    // The routine every skin controller uses, chosen on the first update in the process.
    static SkinVerticesRoutine SkinVertices;

protected:
    Array<Pointer<Node>> m_bones;
    Array<Transform> m_bindTransforms;
    Array<BoneMatrix> m_palette;
    Pointer<Vector4Buffer> m_weights;
    Pointer<Vector4Buffer> m_boneIndices;
    Pointer<Vector3Buffer> m_bindVertices;
    // Read only by the vertex-shader path; the processor deforms positions alone.
    Pointer<Vector3Buffer> m_normals;
    Pointer<Buffer> m_tangents;
};

QYX_REGISTER_CLASS(SkinController)

}

#endif
