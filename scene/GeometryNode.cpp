#include "scene/GeometryNode.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/Technique.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(GeometryNode, Node)

GeometryNode::GeometryNode(const String& name) : Node(name)
{
    // A failed allocation leaves the node usable without a model bound; the methods that use the
    // bound test it for null.
    m_modelBound = CreateBoundingVolume(BOUNDING_VOLUME_SPHERE);
    if (!m_modelBound)
        LogError("Недостаточно памяти для создания окружающего объёма.");
}

GeometryNode::~GeometryNode()
{
    // The members are cleared directly, not through the setters, so no pass is set up for a node
    // that is going away.
    m_vertices = nullptr;
    m_pointSizes = nullptr;
    m_colors = nullptr;
    m_normals = nullptr;
    m_tangents = nullptr;
    m_indices = nullptr;
    for (int32_t set = 0; set < TEXCOORD_SET_COUNT; ++set)
        m_texCoords[set] = nullptr;
    m_modelBound = nullptr;
    // An effect that someone else still holds must not keep pointing at this node.
    if (m_effect && m_effect->GetOwner() == this)
        m_effect->SetOwner(nullptr);
    m_effect = nullptr;
}

// The effect is updated after the node's world state, and also while it is disabled, since only
// its presence is tested.
void GeometryNode::UpdateWorldState(double time)
{
    Node::UpdateWorldState(time);
    if (m_effect)
        m_effect->Update(time);
}

// Leaves the world bound as it is when updating is switched off or either bound is absent.
void GeometryNode::RefreshWorldBound()
{
    // The radius follows the x scale of the world transform alone.
    if (m_updateWorldBound && m_modelBound && m_worldBound)
        m_modelBound->TransformBy(m_worldBound, m_worldTransform);
}

// Empty hook for node classes that can derive normals from their geometry; RefreshModelData calls
// it on request.
void GeometryNode::GenerateNormals()
{
}

void GeometryNode::GenerateTangents(int32_t)
{
}

// Computes the bound only from Vector3Buffer positions. With another buffer class, or no vertices,
// the previous bound stays.
void GeometryNode::RefreshModelBound()
{
    if (m_vertices && m_modelBound && m_vertices->IsOfType(Vector3Buffer::TYPE))
        m_modelBound->ComputeFromData(m_vertices);
}

// Normals are generated before tangents, so a tangent generator can read the new normals.
void GeometryNode::RefreshModelData(bool normals, bool tangents)
{
    RefreshModelBound();
    if (normals)
        GenerateNormals();
    if (tangents)
        GenerateTangents(0);
}

// A missing or disabled effect draws nothing.
void GeometryNode::Draw(Renderer& renderer)
{
    if (!m_effect || !m_effect->IsEnabled())
        return;
    if (m_effect->IsSorted())
    {
        // Drawn later, nearest first, by the renderer's flush.
        renderer.AddSortedDraw(this);
        return;
    }
    DrawImmediate(renderer);
}

// DrawIndexed takes no arguments, so the node must be made current before the passes run. The
// effect is tested again because this method can be called without going through Draw.
int32_t GeometryNode::DrawImmediate(Renderer& renderer)
{
    renderer.SetCurrentGeometry(this);
    if (!m_effect)
        return 0;
    int32_t passCount = 0;
    // The count is asked before every pass: the first call chooses the technique.
    for (int32_t i = 0; i < (passCount = m_effect->GetPassCount()); ++i)
    {
        Technique* technique = m_effect->GetCurrentTechnique();
        // A pass that cannot be applied is skipped but still counted: with three passes and the
        // second failing, two are drawn and 3 is returned.
        if (!technique || technique->ApplyPass(i) != 0)
            continue;
        renderer.DrawIndexed();
        // The lights the pass enabled go off again, the last one first.
        Array<Light*>& lights = renderer.GetLights();
        // Calls DisableLight once for each list entry and leaves the list empty, so the next pass
        // starts with none of this pass's lights.
        while (lights.GetCount() > 0)
        {
            lights.RemoveAt(lights.GetCount() - 1);
            renderer.DisableLight();
        }
    }
    return passCount;
}

// Thirty-six indices make 36 points, 18 lines, 35 strip lines, 12 triangles or a strip of 34
// triangles. Division drops an incomplete last primitive: 10 indices give 3 triangles.
int32_t GeometryNode::GetPrimitiveCount(int32_t kind, int32_t indexCount)
{
    int32_t count = 0;
    switch (kind)
    {
    case PRIMITIVE_POINTS: count = indexCount; break;
    case PRIMITIVE_LINES: count = indexCount / 2; break;
    case PRIMITIVE_STRIP_LINES: count = indexCount - 1; break;
    case PRIMITIVE_TRIANGLES: count = indexCount / 3; break;
    case PRIMITIVE_TRIANGLE_STRIP: count = indexCount - 2; break;
    default: break;
    }
    // Strips subtract from the index count, so an empty triangle strip would give -2; the clamp
    // makes that 0. An unknown kind also gives 0.
    return count > 0 ? count : 0;
}

int32_t GeometryNode::GetPrimitiveCount() const
{
    return m_indices ? GetPrimitiveCount(GetPrimitiveKind(), m_indices->GetQuantity()) : 0;
}

// Does nothing without an effect, so buffers may be assigned before there is one.
void GeometryNode::SetupEffectPasses()
{
    if (m_effect)
        m_effect->SetupPasses();
}

// Set the vertices before the tangents, or the new tangents are lost. Normals are kept, and the
// model bound is not recomputed: call RefreshModelBound or RefreshModelData for that.
void GeometryNode::SetVertices(Buffer* buffer)
{
    m_vertices = buffer;
    // Tangents made for the old positions do not fit the new ones.
    m_tangents = nullptr;
    SetupEffectPasses();
}

void GeometryNode::SetPointSizes(FloatBuffer* buffer)
{
    m_pointSizes = buffer;
    SetupEffectPasses();
}

void GeometryNode::SetColors(ColorBuffer* buffer)
{
    m_colors = buffer;
    SetupEffectPasses();
}

void GeometryNode::SetNormals(Vector3Buffer* buffer)
{
    m_normals = buffer;
    SetupEffectPasses();
}

void GeometryNode::SetTangents(Vector3Buffer* buffer)
{
    m_tangents = buffer;
    SetupEffectPasses();
}

// Sets run from 0 to 7; any other number is ignored without an error.
void GeometryNode::SetTexCoords(int32_t set, Buffer* buffer)
{
    if (set < 0 || set >= TEXCOORD_SET_COUNT)
        return;
    m_texCoords[set] = buffer;
    SetupEffectPasses();
}

void GeometryNode::SetIndices(IntBuffer* buffer)
{
    m_indices = buffer;
    SetupEffectPasses();
}

// The old effect is released from this node only if this node still owns it. When node B takes an
// effect that node A also holds, B becomes the owner; A dropping it later must not clear B's
// ownership. The owner is cleared before the assignment, which may give up the last reference.
void GeometryNode::SetEffect(GeometryNodeEffect* effect)
{
    if (m_effect && m_effect != effect && m_effect->GetOwner() == this)
        m_effect->SetOwner(nullptr);
    m_effect = effect;
    if (m_effect)
        m_effect->SetOwner(this);
}

// Null means either an empty slot or a set number out of range.
Buffer* GeometryNode::GetTexCoords(int32_t set) const
{
    if (set < 0 || set >= TEXCOORD_SET_COUNT)
        return nullptr;
    return m_texCoords[set];
}

void GeometryNode::ShowSearchParts(ObjectSearch& search)
{
    Node::ShowSearchParts(search);
    search.Part(m_effect);
    ShowBuffers([&search](auto& link) { search.Part(link); });
    search.Part(m_modelBound);
}

// The order of the writes is the record format, and Load must read in the same order. Empty slots
// are written too, which keeps the later items in their places. The first failure ends the save
// with 1.
int GeometryNode::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (Node::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_effect) != 0)
    {
        LogError("Невозможно сохранить эффект. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_vertices) != 0)
    {
        LogError("Невозможно сохранить вершины. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_pointSizes) != 0)
    {
        LogError("Невозможно сохранить размеры точек. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_colors) != 0)
    {
        LogError("Невозможно сохранить цвета вершин. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_normals) != 0)
    {
        LogError("Невозможно сохранить нормали. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_tangents) != 0)
    {
        LogError("Невозможно сохранить тангенты. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t set = 0; set < TEXCOORD_SET_COUNT; ++set)
    {
        if (stream.WriteObject(m_texCoords[set]) != 0)
        {
            LogError("Невозможно сохранить текстурные координаты. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    if (stream.WriteObject(m_indices) != 0)
    {
        LogError("Невозможно сохранить индексы. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    // Only the kind is stored, because Load rebuilds the bound from the vertices. A node without a
    // bound is recorded as having a sphere.
    int32_t kind = m_modelBound ? m_modelBound->GetKind() : BOUNDING_VOLUME_SPHERE;
    if (stream.WriteInt32(kind) != 0)
    {
        LogError("Невозможно сохранить тип локального окружающего объёма. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

namespace
{

// An effect of the wrong class is refused.
template <typename T>
bool ReadLink(Stream& stream, T*& out)
{
    if (stream.ReadObjectOf<T>(out) != 0)
    {
        // Marks the whole stream as failed, so the error is not confined to this node's return
        // value.
        stream.SetFailed();
        return false;
    }
    return true;
}

// Every buffer slot has its class, and each user reads it by that class: a buffer of another
// class is left out of its slot.
template <typename T>
bool ReadBuffer(Stream& stream, T*& out)
{
    // A buffer of the wrong class leaves the slot null and loading goes on; a nonzero result is
    // still a failure that ends the load.
    if (stream.ReadObjectOrNull<T>(out) != 0)
    {
        stream.SetFailed();
        return false;
    }
    return true;
}

}

// Passes each item to its setter as soon as it is read, so a load that fails midway leaves the
// earlier items in place. Stream failures return 1, a bound that could not be created returns 2.
int GeometryNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    GeometryNodeEffect* effect = nullptr;
    if (!ReadLink(stream, effect))
    {
        LogError("Невозможно загрузить эффект. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // With the effect in place first, each buffer setter below sets its passes up again, and the
    // last call, SetIndices, does so with every buffer assigned.
    SetEffect(effect);
    Buffer* vertices = nullptr;
    if (!ReadBuffer(stream, vertices))
    {
        LogError("Невозможно загрузить вершины. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // Has to come before SetTangents, because SetVertices clears the tangents.
    SetVertices(vertices);
    FloatBuffer* pointSizes = nullptr;
    if (!ReadBuffer(stream, pointSizes))
    {
        LogError("Невозможно загрузить размеры точек. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetPointSizes(pointSizes);
    ColorBuffer* colors = nullptr;
    if (!ReadBuffer(stream, colors))
    {
        LogError("Невозможно загрузить цвета. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetColors(colors);
    Vector3Buffer* normals = nullptr;
    if (!ReadBuffer(stream, normals))
    {
        LogError("Невозможно загрузить нормали. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetNormals(normals);
    Vector3Buffer* tangents = nullptr;
    if (!ReadBuffer(stream, tangents))
    {
        LogError("Невозможно загрузить тангенты. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetTangents(tangents);
    for (int32_t set = 0; set < TEXCOORD_SET_COUNT; ++set)
    {
        Buffer* texCoords = nullptr;
        if (!ReadBuffer(stream, texCoords))
        {
            LogError("Невозможно загрузить текстурные координаты. ID[%d] Имя[%s]", m_id, m_name.GetText());
            return 1;
        }
        SetTexCoords(set, texCoords);
    }
    IntBuffer* indices = nullptr;
    if (!ReadBuffer(stream, indices))
    {
        LogError("Невозможно загрузить индексы. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetIndices(indices);
    int32_t kind = 0;
    if (stream.ReadInt32(kind) != 0)
    {
        LogError("Невозможно загрузить тип лоакльного окружающего объёма. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // Held in a local until it is known to exist, so a failure keeps the bound the node already
    // had.
    BoundingVolume* bound = CreateBoundingVolume(kind);
    if (!bound)
    {
        LogError("Недостаточно памяти для создания локального окружающего объёма. ID[%d] Имя[%s]", m_id,
                 m_name.GetText());
        return 2;
    }
    m_modelBound = bound;
    // The new bound has only its kind so far; its extent comes from the vertices loaded above.
    RefreshModelBound();
    return 0;
}

void GeometryNode::VisitLinks(LinkVisitor& visitor)
{
    Node::VisitLinks(visitor);
    ShowBuffers([&visitor](auto& link) { visitor.Link(link); });
    visitor.Visit(m_effect.Get());
    if (visitor.IsDropping())
        SetEffect(nullptr);
}

}
