/*
 * Holds child nodes in an array of slots and effects in a linked list, and carries updates,
 * bounds, drawing and streaming through both. A child enters through CheckChild and then
 * TakeChild, which sets its parent link, its taken flag and the heights above it together; the
 * release methods undo all three. This keeps the nodes in trees of at most MAX_DEPTH levels, which
 * the recursive walks and the climbs along holders rely on. With effects attached, the children
 * are drawn once for each pass that applies.
 */
#include "scene/SceneNode.h"

#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/Technique.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SceneNode, Node)

SceneNode::SceneNode(const String& name, int32_t slotCount, int32_t growthStep)
    : Node(name), m_children(nullptr), m_effects(nullptr)
{
    // A negative slot count is taken as 0; AttachChild adds slots when none is free.
    ResetChildren(slotCount > 0 ? slotCount : 0, growthStep);
}

// No effect or child keeps pointing back here once they are let go.
void SceneNode::ReleaseEffectsAndChildren()
{
    while (m_effects)
    {
        // The entry leaves the list before it is deleted, and the owner is cleared before that
        // too, since the entry may hold the last reference to the effect. An effect attached to
        // another node since then names that node as owner and keeps it.
        EffectEntry* entry = m_effects;
        m_effects = entry->next;
        if (entry->effect->GetOwner() == this)
            entry->effect->SetOwner(nullptr);
        delete entry;
    }
    ReleaseAllChildren();
}

SceneNode::~SceneNode()
{
    // The children are let go through the slot array, so it must still exist here.
    ReleaseEffectsAndChildren();
    delete m_children;
}

void SceneNode::ResetChildren(int32_t count, int32_t growthStep)
{
    // The constructor arrives with no array; Load arrives with one, whose children must lose their
    // parent links before it goes.
    if (m_children)
    {
        ReleaseAllChildren();
        delete m_children;
    }
    // The array is filled with empty links so that GetCount is the number of slots, used or not,
    // and every index below count can be assigned.
    m_children = new Array<Pointer<Node>>(count, growthStep);
    for (int32_t i = 0; i < count; ++i)
        m_children->Append(Pointer<Node>());
}

// The index is not checked here; the callers pass only indices of existing slots. An empty slot is
// left as it is.
void SceneNode::ReleaseChild(int32_t index)
{
    Pointer<Node>& slot = (*m_children)[index];
    Node* child = slot;
    if (!child)
        return;
    // A node has one holder: no other slot holds the child.
    child->m_parent = nullptr;
    child->m_taken = false;
    // Decided while the child is still certain to exist, because clearing the slot may destroy it.
    // In a node of height 4, a child of height 3 may have set that height, so it is computed
    // again; a child of height 2 cannot have.
    bool tallest = child->m_height + 1 == m_height;
    slot = nullptr;
    if (tallest)
        RecomputeHeight();
}

void SceneNode::ReleaseAllChildren()
{
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
    {
        Pointer<Node>& slot = (*m_children)[i];
        Node* child = slot;
        if (!child)
            continue;
        child->m_parent = nullptr;
        child->m_taken = false;
        slot = nullptr;
    }
    // One pass after the loop is enough, and with all slots empty it brings this node to height 1.
    RecomputeHeight();
}

// Climbs until a node is already tall enough; the holders above it are then tall enough as well.
// If this node has height 1 and its holder 2, a new child of height 3 calls this with 4 and gives
// them 4 and 5.
void SceneNode::RaiseHeight(int32_t height)
{
    for (Node* node = this; node && node->m_height < height; node = node->GetHolder(), ++height)
        node->m_height = height;
}

void SceneNode::RecomputeHeight()
{
    // Holders are scene nodes.
    for (SceneNode* node = this; node; node = static_cast<SceneNode*>(node->GetHolder()))
    {
        // A node without children has height 1, and empty slots do not count. Children of heights
        // 1 and 3 give 4.
        int32_t height = 1;
        for (int32_t i = 0; i < node->m_children->GetCount(); ++i)
        {
            const Node* child = (*node->m_children)[i];
            if (child && child->m_height >= height)
                height = child->m_height + 1;
        }
        // A holder's height depends on this node only through its height, so nothing changes
        // further up once it stays the same.
        if (height == node->m_height)
            return;
        node->m_height = height;
    }
}

SceneNode::ChildCheck SceneNode::CheckChild(const Node* child) const
{
    // Null is accepted because SetChild uses it to empty a slot.
    if (!child)
        return CHILD_ACCEPTED;
    // A second holder, or a second slot of this node: whichever let it go first would leave
    // the other with a parent link to nothing, and walks would reach the child twice.
    if (child->m_taken)
        return CHILD_HELD;
    // The child holds nobody above it, so the tree below it loops back only when it is this
    // node or the top of this node's chain of holders.
    int32_t depth = child->m_height;
    for (const Node* node = this; node; node = node->GetHolder())
    {
        if (node == child)
            return CHILD_CLOSES_LOOP;
        // Ends as the child's height plus the levels from this node up to its topmost holder. A
        // child of height 3 under a node with two holders above it makes 3 + 3 = 6 levels.
        ++depth;
    }
    return depth > MAX_DEPTH ? CHILD_TOO_DEEP : CHILD_ACCEPTED;
}

void SceneNode::TakeChild(int32_t index, Node* child)
{
    // Releasing comes before raising, so the height can also fall. When a child of height 3 is the
    // only one in a node of height 4 and one of height 1 replaces it, the node drops to 1 and is
    // then raised to 2. A null child ends here with an emptied slot. The caller must have passed
    // the child through CheckChild.
    ReleaseChild(index);
    (*m_children)[index] = child;
    // A stored link that names another node would be left dangling when that one goes.
    if (child)
    {
        child->m_parent = this;
        child->m_taken = true;
        RaiseHeight(child->m_height + 1);
    }
}

int SceneNode::SetChild(int32_t index, Node* child)
{
    if (index < 0 || index >= m_children->GetCount())
        return 3;
    // CheckChild would refuse the child as held, although it already sits where it is wanted.
    if (child && (*m_children)[index] == child)
        return 0;
    if (CheckChild(child) != CHILD_ACCEPTED)
        return 3;
    TakeChild(index, child);
    return 0;
}

int SceneNode::AttachChild(Node* child)
{
    // Null is refused here, unlike in SetChild: there is no slot named to empty.
    if (!child || CheckChild(child) != CHILD_ACCEPTED)
        return 3;
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
    {
        if (!(*m_children)[i])
        {
            TakeChild(i, child);
            return 0;
        }
    }
    int32_t count = m_children->GetCount();
    m_children->Append(Pointer<Node>());
    // An unchanged count means the array could not grow; otherwise the new slot's index is the old
    // count.
    if (m_children->GetCount() == count)
        return 1;
    TakeChild(count, child);
    return 0;
}

Node* SceneNode::GetChild(int32_t index) const
{
    // An index out of range and an empty slot give the same null.
    if (index < 0 || index >= m_children->GetCount())
        return nullptr;
    return (*m_children)[index];
}

void SceneNode::AttachEffect(SceneNodeEffect* effect)
{
    if (!effect)
        return;
    // An effect is listed once at most; a second entry would update it and draw its passes twice.
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
    {
        if (entry->effect == effect)
            return;
    }
    EffectEntry* entry = new (std::nothrow) EffectEntry;
    if (!entry)
    {
        LogError("Недостаточно памяти для добавления эффекта. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return;
    }
    entry->effect = effect;
    // New entries go to the front, so the effect attached last is updated and drawn first and has
    // index 0 in GetEffect.
    entry->next = m_effects;
    m_effects = entry;
    effect->SetOwner(this);
}

void SceneNode::DetachEffect(SceneNodeEffect* effect)
{
    // link points at the pointer that leads to the entry, so the head and a later entry are
    // unlinked in the same way.
    for (EffectEntry** link = &m_effects; *link; link = &(*link)->next)
    {
        EffectEntry* entry = *link;
        if (entry->effect == effect)
        {
            *link = entry->next;
            delete entry;
            return;
        }
    }
}

int32_t SceneNode::GetEffectCount() const
{
    int32_t count = 0;
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
        ++count;
    return count;
}

SceneNodeEffect* SceneNode::GetEffect(int32_t index) const
{
    EffectEntry* entry = m_effects;
    for (int32_t i = 0; entry && i < index; ++i)
        entry = entry->next;
    // A negative index skips the loop and leaves entry at the head, so it has to be tested here.
    return index >= 0 && entry ? entry->effect.Get() : nullptr;
}

void SceneNode::UpdateWorldState(double time)
{
    // The node's own world transform must be ready first, because each child composes its local
    // transform with it.
    Node::UpdateWorldState(time);
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
        entry->effect->Update(time);
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
    {
        Node* child = (*m_children)[i];
        if (child)
            child->UpdateSubtree(time, false);
    }
}

void SceneNode::RefreshWorldBound()
{
    // With the flag off, the bound keeps its present value whatever the children do.
    if (!m_updateWorldBound || !m_worldBound)
        return;
    bool first = true;
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
    {
        Node* child = (*m_children)[i];
        if (!child)
            continue;
        BoundingVolume* bound = child->GetWorldBound();
        bool sphere = bound && bound->GetKind() == BOUNDING_VOLUME_SPHERE;
        // The first child ends the copy phase even when its bound is not copied.
        if (first)
        {
            if (sphere)
                m_worldBound->CopyFrom(bound);
            first = false;
        }
        else if (sphere)
        {
            m_worldBound->Merge(bound);
        }
    }
}

void SceneNode::Draw(Renderer& renderer)
{
    // Without effects one walk over the children is enough.
    if (!m_effects)
    {
        for (int32_t i = 0; i < m_children->GetCount(); ++i)
        {
            Node* child = (*m_children)[i];
            if (child)
                child->CullAndDraw(renderer);
        }
        return;
    }
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
    {
        SceneNodeEffect* effect = entry->effect;
        // A disabled effect contributes no walk. Enabled effects with 2 and 1 passes draw the
        // children three times, and if none is enabled the children are not drawn.
        if (!effect->IsEnabled())
            continue;
        // The count is asked before every pass: the first call chooses the technique.
        for (int32_t pass = 0; pass < effect->GetPassCount(); ++pass)
        {
            Technique* technique = effect->GetCurrentTechnique();
            // A pass that cannot be applied is skipped with its walk; the later passes still get
            // their turn.
            if (!technique || technique->ApplyPass(pass) != 0)
                continue;
            for (int32_t i = 0; i < m_children->GetCount(); ++i)
            {
                Node* child = (*m_children)[i];
                if (child)
                    child->CullAndDraw(renderer);
            }
            // Blended geometry queued during this pass is drawn with this pass's state.
            renderer.FlushSortedDraws();
        }
    }
}

void SceneNode::ShowSearchParts(ObjectSearch& search)
{
    Node::ShowSearchParts(search);
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
        search.Part(entry->effect);
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
        search.Part((*m_children)[i]);
}

int SceneNode::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (Node::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteInt32(GetEffectCount()) != 0)
    {
        LogError("Невозможно сохранить количество эффектов. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
    {
        if (stream.WriteObject(entry->effect) != 0)
        {
            LogError("Невозможно сохранить эффект. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    // This is the number of slots, and empty ones are written below as well, so each child returns
    // to its own index.
    if (stream.WriteInt32(m_children->GetCount()) != 0)
    {
        LogError("Невозможно сохранить количество дочерних узлов. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteInt32(m_children->GetGrowBy()) != 0)
    {
        LogError("Невозможно сохранить приращение. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
    {
        if (stream.WriteObject((*m_children)[i]) != 0)
        {
            LogError("Невозможно сохранить дочерний узел. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    return 0;
}

int SceneNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // The product is formed in 64 bits: a count of 1073741824 times 4 would wrap to 0 in 32 bits
    // and pass the check.
    int32_t effectCount = 0;
    // Every effect link takes at least four bytes: a count the stream cannot hold is corrupt.
    if (stream.ReadInt32(effectCount) != 0 || effectCount < 0
        || !stream.HasBytesLeft(static_cast<uint64_t>(effectCount) * 4))
    {
        LogError("Невозможно загрузить количество эффектов. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // Each effect goes to the front, so the list ends reversed against the stream.
    for (int32_t i = 0; i < effectCount; ++i)
    {
        SceneNodeEffect* effect = nullptr;
        if (stream.ReadObjectOf<SceneNodeEffect>(effect) != 0)
        {
            LogError("Невозможно загрузить эффект. ID[%d] Имя[%s]", m_id, m_name.GetText());
            stream.SetFailed();
            return 1;
        }
        // A null or repeated link adds no entry, so the list may end shorter than effectCount.
        AttachEffect(effect);
    }
    // Three children need 3 * 4 + 4 = 16 bytes. The check also limits how many slots ResetChildren
    // allocates.
    int32_t childCount = 0;
    // The growth step and a link per child follow.
    if (stream.ReadInt32(childCount) != 0 || childCount < 0
        || !stream.HasBytesLeft(static_cast<uint64_t>(childCount) * 4 + 4))
    {
        LogError("Невозможно загрузить количество дочерних узлов. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    int32_t growthStep = 0;
    if (stream.ReadInt32(growthStep) != 0)
    {
        LogError("Невозможно загрузить приращение. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    ResetChildren(childCount, growthStep);
    for (int32_t i = 0; i < childCount; ++i)
    {
        Node* child = nullptr;
        // A failed read or a loop ends the load, while a held or too deep child only costs its
        // slot. The slots were made empty beforehand, so skipping one does not shift the children
        // after it.
        ChildCheck check = CHILD_ACCEPTED;
        if (stream.ReadObjectOf<Node>(child) != 0 || (check = CheckChild(child)) == CHILD_CLOSES_LOOP)
        {
            LogError("Невозможно загрузить дочерний узел. ID[%d] Имя[%s]", m_id, m_name.GetText());
            stream.SetFailed();
            return 1;
        }
        if (check == CHILD_HELD)
        {
            // A held child has a parent, since TakeChild sets the link and the flag together, so
            // its ID can be read here.
            LogWarning("Дочерний узел уже содержится другим узлом; слот оставлен пустым. ID[%d] Имя[%s] "
                       "Содержащий узел ID[%d] Узел ID[%d]",
                       child->GetId(), child->GetName().GetText(), child->GetParent()->GetId(), m_id);
            continue;
        }
        if (check == CHILD_TOO_DEEP)
        {
            LogWarning("Слишком глубокая вложенность узлов; слот оставлен пустым. ID[%d] Имя[%s] Узел ID[%d] "
                       "Предел[%d]",
                       child->GetId(), child->GetName().GetText(), m_id, MAX_DEPTH);
            continue;
        }
        // The child's own record names another parent: this node, which holds it, wins.
        Node* stored = child ? child->GetParent() : nullptr;
        // Reported before TakeChild overwrites the stored link.
        if (stored && stored != this)
            LogWarning("Родитель дочернего узла заменён. ID[%d] Имя[%s] Прежний родитель ID[%d] Новый родитель ID[%d]",
                       child->GetId(), child->GetName().GetText(), stored->GetId(), m_id);
        TakeChild(i, child);
    }
    return 0;
}

void SceneNode::VisitLinks(LinkVisitor& visitor)
{
    Node::VisitLinks(visitor);
    for (EffectEntry* entry = m_effects; entry; entry = entry->next)
        visitor.Visit(entry->effect.Get());
    for (int32_t i = 0; i < m_children->GetCount(); ++i)
        visitor.Visit((*m_children)[i].Get());
    // The links are let go only after all of them have been visited. The slot array itself stays,
    // so the node's other methods still find it.
    if (!visitor.IsDropping())
        return;
    ReleaseEffectsAndChildren();
}

}
