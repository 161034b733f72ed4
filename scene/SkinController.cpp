/*
 * Deforms a skinned mesh on the processor at each update, and stores and restores the data that
 * needs. Update checks the node and its buffers, refreshes the palette from the bones' current
 * world transforms, then runs one deformation routine that fills the node's vertex buffer. Bones,
 * bind transforms and palette entries are parallel arrays: index i names the same bone in all
 * three, and the per-vertex indices point into the palette. Save and Load must go through the same
 * items in the same order.
 */
#include "scene/SkinController.h"

#include <cfloat>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "scene/GeometryNode.h"
#include "scene/SphereBoundingVolume.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SkinController, Controller)

SkinVerticesRoutine SkinController::SkinVertices = nullptr;

namespace
{

// Bytes of one stored bone: the smallest link and a transform.
const uint64_t BONE_RECORD_SIZE = 4 + 40;

// The palette entry that an index stored as a float names, truncated towards zero; false
// for an index outside the palette (or not a number), which then counts for nothing.
inline bool PaletteIndex(float value, int32_t paletteCount, int32_t& index)
{
    // The test comes before the cast because converting a NaN or an out-of-range float to an
    // integer is undefined; NaN fails both comparisons, so the negated form refuses it. With 3
    // entries, 2.9 gives 2, -0.4 gives 0, and 3.0 is refused.
    if (!(value > -1.0f && value < static_cast<float>(paletteCount)))
        return false;
    index = static_cast<int32_t>(value);
    // Matters for an empty palette: with a count of 0, a value of -0.5 passes the test above and
    // truncates to 0, which is still no entry.
    return index < paletteCount;
}

// A failed read leaves out as it was and marks the stream as failed, so the failure shows in the
// stream's state as well as in the return value.
template <typename T>
bool ReadLink(Stream& stream, Pointer<T>& out)
{
    T* object = nullptr;
    if (stream.ReadObjectOf<T>(object) != 0)
    {
        stream.SetFailed();
        return false;
    }
    out = object;
    return true;
}

// The bind-pose normals and tangents serve only the vertex-shader path, which checks their
// class itself: one of another class is left out.
template <typename T>
bool ReadOptionalLink(Stream& stream, Pointer<T>& out)
{
    T* object = nullptr;
    if (stream.ReadObjectOrNull<T>(object) != 0)
    {
        stream.SetFailed();
        return false;
    }
    out = object;
    return true;
}

}

SkinController::SkinController(const String& name)
    : Controller(name), m_bones(1, 1), m_bindTransforms(1, 1), m_palette(1, 1)
{
}

SkinController::~SkinController()
{
}

void SkinController::AppendBone(Node* bone, const Transform& bindTransform)
{
    m_bones.Append(bone);
    m_bindTransforms.Append(bindTransform);
    m_palette.Append(BoneMatrix());
}

bool SkinController::HasSimd()
{
#if defined(__SSE__) && (defined(__i386__) || defined(__x86_64__))
    // __builtin_cpu_supports reads data that __builtin_cpu_init fills in; the explicit call keeps
    // the answer right even when this runs from a static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse") != 0;
#else
    return false;
#endif
}

void SkinController::UpdateBoneMatrices()
{
    // The three arrays grow together; a load that failed half way may leave them uneven.
    int32_t count = m_bones.GetCount();
    if (m_bindTransforms.GetCount() < count)
        count = m_bindTransforms.GetCount();
    if (m_palette.GetCount() < count)
        count = m_palette.GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // A missing bone keeps its last matrix.
        Node* bone = m_bones[i];
        // The operand order matters: a vertex goes through the bind transform first. The world
        // transform is taken as it stands, so a bone moved after this call shows only at the next
        // refresh.
        if (bone)
            m_palette[i].matrix = m_bindTransforms[i].Compose(bone->GetWorldTransform()).ToMatrix4();
    }
}

// Transforms the vertex by each bone separately and adds up the weighted results. Positions are
// row vectors, so translation sits in m[12] to m[14]. With x = 1, weights 0.75 and 0.25, and two
// bones that only shift x by 10 and 2, the sum is 0.75 * 11 + 0.25 * 3 = 9.
void SkinController::SkinVerticesScalar(float* destination, const float* source, const float* indices,
                                        const float* weights, const BoneMatrix* palette, int32_t paletteCount,
                                        int32_t count)
{
    for (int32_t v = 0; v < count; ++v)
    {
        const float* p = source + 3 * static_cast<size_t>(v);
        const float* index = indices + 4 * static_cast<size_t>(v);
        const float* weight = weights + 4 * static_cast<size_t>(v);
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            int32_t bone = 0;
            if ((k > 0 && !(weight[k] > 0.0f)) || !PaletteIndex(index[k], paletteCount, bone))
                continue;
            const float* m = palette[bone].matrix.m;
            float tx = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
            float ty = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
            float tz = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
            float tw = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
            // The four-lane routine has no such division, so the two routines agree only for
            // matrices whose fourth column is 0, 0, 0, 1, which makes tw equal to 1.
            x += weight[k] * (tx / tw);
            y += weight[k] * (ty / tw);
            z += weight[k] * (tz / tw);
        }
        // A vertex with no usable influence lands on the origin, and weights that add up to 0.5
        // pull it halfway there.
        float* out = destination + 3 * static_cast<size_t>(v);
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
}

void SkinController::SkinVerticesSimd(float* destination, const float* source, const float* indices,
                                      const float* weights, const BoneMatrix* palette, int32_t paletteCount,
                                      int32_t count)
{
#if defined(__SSE__)
    for (int32_t v = 0; v < count; ++v)
    {
        const float* p = source + 3 * static_cast<size_t>(v);
        const float* index = indices + 4 * static_cast<size_t>(v);
        const float* weight = weights + 4 * static_cast<size_t>(v);
        // The weighted sum of the matrices, row by row, then one transform of the vertex.
        __m128 row0 = _mm_setzero_ps();
        __m128 row1 = _mm_setzero_ps();
        __m128 row2 = _mm_setzero_ps();
        __m128 row3 = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            int32_t bone = 0;
            if ((k > 0 && !(weight[k] > 0.0f)) || !PaletteIndex(index[k], paletteCount, bone))
                continue;
            const float* m = palette[bone].matrix.m;
            __m128 w = _mm_set1_ps(weight[k]);
            row0 = _mm_add_ps(row0, _mm_mul_ps(w, _mm_loadu_ps(m)));
            row1 = _mm_add_ps(row1, _mm_mul_ps(w, _mm_loadu_ps(m + 4)));
            row2 = _mm_add_ps(row2, _mm_mul_ps(w, _mm_loadu_ps(m + 8)));
            row3 = _mm_add_ps(row3, _mm_mul_ps(w, _mm_loadu_ps(m + 12)));
        }
        // The position's fourth component counts as 1, so row3 is added whole. In the scalar
        // routine's example the blended shift is 0.75 * 10 + 0.25 * 2 = 8, and 1 + 8 gives the
        // same 9.
        __m128 result = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), row0), _mm_mul_ps(_mm_set1_ps(p[1]), row1)),
                                   _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[2]), row2), row3));
        // Three floats out, never four: the next vertex follows at once.
        float lanes[4];
        _mm_storeu_ps(lanes, result);
        float* out = destination + 3 * static_cast<size_t>(v);
        out[0] = lanes[0];
        out[1] = lanes[1];
        out[2] = lanes[2];
    }
#else
    SkinVerticesScalar(destination, source, indices, weights, palette, paletteCount, count);
#endif
}

void SkinController::Update(double)
{
    if (!m_active)
        return;
    // Chosen once and shared by all skin controllers; a routine assigned before the first active
    // update is kept.
    if (!SkinVertices)
        SkinVertices = HasSimd() ? &SkinController::SkinVerticesSimd : &SkinController::SkinVerticesScalar;

    if (!m_controlledObject || !m_controlledObject->IsOfType(GeometryNode::TYPE))
        return;
    GeometryNode* node = static_cast<GeometryNode*>(m_controlledObject);
    Buffer* vertices = node->GetVertices();
    if (!vertices || !m_bindVertices || !vertices->IsOfType(Vector3Buffer::TYPE))
        return;
    int32_t count = m_bindVertices->GetQuantity();
    // The quantities must match exactly, since the routine writes count vertices into the node's
    // buffer. Weights and indices are only read, so those buffers may be longer.
    if (vertices->GetQuantity() != count)
        return;
    if (!m_weights || !m_boneIndices || m_weights->GetQuantity() < count || m_boneIndices->GetQuantity() < count)
        return;
    float* destination = static_cast<float*>(vertices->GetData());
    // The bind vertices must be a different buffer from the node's own: with a shared one, each
    // update would deform the result of the previous update.
    const float* source = reinterpret_cast<const float*>(m_bindVertices->GetElements());
    const float* indices = reinterpret_cast<const float*>(m_boneIndices->GetElements());
    const float* weights = reinterpret_cast<const float*>(m_weights->GetElements());
    if (count > 0 && (!destination || !source || !indices || !weights))
        return;

    UpdateBoneMatrices();
    vertices->SetDirty(true);
    if (count > 0)
    {
        // A null palette goes only with a count of 0; PaletteIndex then refuses every index, so
        // the pointer is never read.
        const BoneMatrix* palette = m_palette.GetCount() > 0 ? &m_palette[0] : nullptr;
        SkinVertices(destination, source, indices, weights, palette, m_palette.GetCount(), count);
    }

    // The positions are in world space already: the node must not move them again, and a
    // skinned model is never culled.
    node->SetWorldTransform(Transform::IDENTITY);
    node->SetUpdateWorldTransform(false);
    BoundingVolume* bound = node->GetWorldBound();
    if (bound && bound->IsOfType(SphereBoundingVolume::TYPE))
    {
        SphereBoundingVolume* sphere = static_cast<SphereBoundingVolume*>(bound);
        sphere->SetCentre(Vector3(0.0f, 0.0f, 0.0f));
        sphere->SetRadius(FLT_MAX);
    }
    // Switched off for a bound of any class, although only a sphere is enlarged above. Update
    // never restores the transform or either flag, so they stay this way after the controller is
    // made inactive.
    node->SetUpdateWorldBound(false);
}

// Writes the count, then all bones, then all bind transforms, then the buffers. The palette is
// left out because UpdateBoneMatrices rebuilds it. The first failure returns 1 and leaves a partly
// written stream.
int SkinController::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    int32_t count = m_bones.GetCount();
    if (stream.WriteUInt32(static_cast<uint32_t>(count)) != 0)
    {
        LogError("Невозможно сохранить количество костей. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (stream.WriteObject(m_bones[i]) != 0)
        {
            LogError("Невозможно сохранить кость. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // One transform per bone, whatever a half-done load left.
        const Transform& bind = i < m_bindTransforms.GetCount() ? m_bindTransforms[i] : Transform::IDENTITY;
        if (stream.WriteTransform(bind) != 0)
        {
            LogError("Невозможно сохранить кость. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    if (stream.WriteObject(m_weights) != 0)
    {
        LogError("Невозможно сохранить веса. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_boneIndices) != 0)
    {
        LogError("Невозможно сохранить индексы. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_bindVertices) != 0)
    {
        LogError("Невозможно сохранить вершины. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_normals) != 0)
    {
        LogError("Невозможно сохранить нормали. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_tangents) != 0)
    {
        LogError("Невозможно сохранить тангенсы. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int SkinController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    uint32_t count = 0;
    stream.ReadUInt32(count);
    // The count comes from the stream, so it is checked against the bytes left before any memory
    // is reserved. The product needs 64 bits: in 32 bits, 1073741824 bones times 44 would wrap to
    // 0 and pass.
    if (stream.GetState() != 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * BONE_RECORD_SIZE))
    {
        LogError("Невозможно загрузить количество костей. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // Loading appends to whatever the arrays already hold, hence the current counts in the sums. A
    // later failure returns 1 and keeps what was read so far.
    m_bones.Reserve(m_bones.GetCount() + static_cast<int32_t>(count));
    m_bindTransforms.Reserve(m_bindTransforms.GetCount() + static_cast<int32_t>(count));
    m_palette.Reserve(m_palette.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        Pointer<Node> bone;
        if (!ReadLink(stream, bone))
        {
            LogError("Невозможно загрузить кость. ID[%d]", m_id);
            return 1;
        }
        m_bones.Append(bone);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform bind;
        if (stream.ReadTransform(bind) != 0)
        {
            LogError("Невозможно загрузить кость. ID[%d]", m_id);
            return 1;
        }
        m_bindTransforms.Append(bind);
        m_palette.Append(BoneMatrix());
    }
    if (!ReadLink(stream, m_weights))
    {
        LogError("Невозможно загрузить веса. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (!ReadLink(stream, m_boneIndices))
    {
        LogError("Невозможно загрузить индексы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (!ReadLink(stream, m_bindVertices))
    {
        LogError("Невозможно загрузить вершины. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (!ReadOptionalLink(stream, m_normals))
    {
        LogError("Невозможно загрузить нормали. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (!ReadOptionalLink(stream, m_tangents))
    {
        LogError("Невозможно загрузить тангенсы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

// Reports the same links that Save writes; a new Pointer member has to be added here as well as to
// Save and Load. Transforms and palette entries hold no links.
void SkinController::VisitLinks(LinkVisitor& visitor)
{
    Controller::VisitLinks(visitor);
    visitor.Links(m_bones);
    visitor.Link(m_weights);
    visitor.Link(m_boneIndices);
    visitor.Link(m_bindVertices);
    visitor.Link(m_normals);
    visitor.Link(m_tangents);
}

}
