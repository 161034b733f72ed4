/*
 * Carries one scene node through a frame and through a stream. UpdateSubtree runs the controllers,
 * composes the world transform with the parent's and then refreshes the bound, so a parent has to
 * be updated before its children. Drawing reads that bound to cull. A record stores the parent
 * link and the local state; the world transform is derived again by the next update, and a parent
 * link that no holder confirmed is dropped after the load.
 */
#include "scene/Node.h"

#include "codecs/SceneCodec.h"
#include "core/CodecManager.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Matrix3.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Camera.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Node, Object)

Node::Node(const String& name)
    : Object(name), m_updateWorldTransform(true), m_updateWorldBound(true), m_parent(nullptr),
      m_taken(false), m_height(1)
{
    // The node stays usable without a bound: CullAndDraw then draws it untested and Save writes
    // the sphere kind.
    m_worldBound = CreateBoundingVolume(BOUNDING_VOLUME_SPHERE);
    if (!m_worldBound)
        LogError("Недостаточно памяти для создания окружающего объёма.");
}

Node::~Node()
{
}

void Node::UpdateWorldState(double time)
{
    // Controllers come first because they may replace the local transform, as
    // NodeAnimationController does; in the other order the world transform would lag one update
    // behind.
    RunControllers(time);
    UpdateWorldTransform();
}

void Node::Draw(Renderer&)
{
}

void Node::RefreshWorldBound()
{
}

// UpdateWorldState is virtual and a SceneNode updates its children inside it, so the children's
// bounds are current when RefreshWorldBound gathers them. Children are called with initiator
// false; otherwise each of them would walk all the ancestors again.
void Node::UpdateSubtree(double time, bool initiator)
{
    UpdateWorldState(time);
    RefreshWorldBound();
    if (initiator && m_parent)
    {
        // UpdateBoundsUpward starts above the node it is called on, so the parent needs its own
        // call. With A holding B and B holding C, updating C refreshes C, then B here, then A in
        // the walk.
        m_parent->RefreshWorldBound();
        m_parent->UpdateBoundsUpward();
    }
}

void Node::UpdateWorldTransform()
{
    // With the flag off, a matrix given through SetWorldTransform survives the update.
    if (!m_updateWorldTransform)
        return;
    if (m_parent)
        m_worldTransform = m_localTransform.Compose(m_parent->m_worldTransform);
    else
        m_worldTransform = m_localTransform;
}

void Node::UpdateBoundsUpward()
{
    // Outside a load the parents are the holders, which never loop (SceneNode).
    for (Node* node = m_parent; node; node = node->m_parent)
        node->RefreshWorldBound();
}

void Node::CullAndDraw(Renderer& renderer)
{
    Camera* camera = renderer.GetCamera();
    if (!camera)
    {
        // Nothing to cull against.
        Draw(renderer);
        return;
    }
    // Descendants inherit the narrowed mask; siblings start again from this one.
    int32_t planeMask = camera->GetPlaneMask();
    if (!m_worldBound || !camera->IsCulled(m_worldBound))
        Draw(renderer);
    camera->SetPlaneMask(planeMask);
}

// The axes follow the last UpdateWorldTransform, not a local change made since.
Vector3 Node::GetWorldRight() const
{
    return Matrix3(m_worldTransform.rotation).GetColumn(0);
}

Vector3 Node::GetWorldUp() const
{
    return Matrix3(m_worldTransform.rotation).GetColumn(1);
}

Vector3 Node::GetWorldDirection() const
{
    return Matrix3(m_worldTransform.rotation).GetColumn(2);
}

void Node::ShowSearchParts(ObjectSearch& search)
{
    Object::ShowSearchParts(search);
    search.Part(m_worldBound);
}

// Load reads the fields in exactly this order, so a change to one needs the same change in the
// other.
int Node::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_parent) != 0)
    {
        LogError("Невозможно сохранить родителя. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteTransform(m_localTransform) != 0)
    {
        LogError("Невозможно сохранить локальную трансформацию. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    // Only the kind is stored; the extent is computed anew.
    int32_t kind = m_worldBound ? m_worldBound->GetKind() : BOUNDING_VOLUME_SPHERE;
    if (stream.WriteInt32(kind) != 0)
    {
        LogError("Невозможно сохранить тип окружающего объёма. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteBool(m_updateWorldBound) != 0)
    {
        LogError("Невозможно сохранить флаг обновления мирового объёма. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int Node::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Node* parent = nullptr;
    // No upward walk runs while a graph loads, and a parent link that no node took up goes
    // once it is loaded (OnGraphLoaded): only a node naming itself is refused here.
    if (stream.ReadObjectOf<Node>(parent) != 0 || parent == this)
    {
        LogError("Невозможно загрузить родителя. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // A parent read in full inside the link may have taken this node already (the link came
    // before the parent's own record): the node that holds it stands.
    if (!m_taken)
        m_parent = parent;
    if (stream.ReadTransform(m_localTransform) != 0)
    {
        LogError("Невозможно загрузить локальную трансформацию. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    int32_t kind = 0;
    if (stream.ReadInt32(kind) != 0)
    {
        LogError("Невозможно загрузить тип окружающего объёма. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    if (stream.ReadBool(m_updateWorldBound) != 0)
    {
        LogError("Невозможно загрузить флаг обновления окружающего объёма. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    BoundingVolume* bound = CreateBoundingVolume(kind);
    if (!bound)
    {
        LogError("Недостаточно памяти для создания мирового окружающего объёма. ID[%d] Имя[%s]", m_id,
                 m_name.GetText());
        return 2;
    }
    // The constructor's bound is replaced only once the new one exists.
    m_worldBound = bound;
    return 0;
}

int LoadSceneFromFile(File* file, Object** root)
{
    if (!file || !root)
    {
        LogWarning("Указатель на файл или сцену равен 0.");
        return 3;
    }
    SceneCodec* codec = static_cast<SceneCodec*>(CodecManager::FindCodecForFile(file, CODEC_SCENE));
    if (!codec)
    {
        LogWarning("Не найден кодек для файла [%s].", file->GetFullPath().GetText());
        return 3;
    }
    if (codec->Load(file, root) != 0)
    {
        LogError("Неудачна загрузка сцены из файла [%s].", file->GetFullPath().GetText());
        return 1;
    }
    return 0;
}

void Node::OnGraphLoaded()
{
    // This has to wait for the whole graph, since a parent may read its child list after this
    // node's record. m_parent holds no reference, so an unconfirmed link could outlive the node it
    // names.
    if (m_parent && !m_taken)
    {
        LogWarning("Родитель узла не содержит его; ссылка на родителя сброшена. ID[%d] Имя[%s] Родитель ID[%d]", m_id,
                   m_name.GetText(), m_parent->GetId());
        m_parent = nullptr;
    }
}

}
