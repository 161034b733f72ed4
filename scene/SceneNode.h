#ifndef QYX_SCENENODE_H
#define QYX_SCENENODE_H

#include <cstdint>

#include "core/Array.h"
#include "core/Pointer.h"
#include "render/SceneNodeEffect.h"
#include "scene/Node.h"

namespace Qyx
{

// The grouping node: an ordered array of children (a slot may be empty) and a list of
// scene-level effects, newest first. It updates its children inside its own update, bounds
// them with one sphere, and draws them once per pass of each of its effects.
class SceneNode : public Node
{
    QYX_DECLARE_CLASS(SceneNode)

public:
    explicit SceneNode(const String& name = String(), int32_t slotCount = 1, int32_t growthStep = 2);
    ~SceneNode() override;

    void UpdateWorldState(double time) override;
    void Draw(Renderer& renderer) override;
    void RefreshWorldBound() override;

    // Puts the effect at the front of the list and makes this node its owner; a null effect
    // or one already listed changes nothing.
    void AttachEffect(SceneNodeEffect* effect);
    // Takes the effect out of the list; its owner link stays.
    void DetachEffect(SceneNodeEffect* effect);
    int32_t GetEffectCount() const;
    // List order: the newest first.
    SceneNodeEffect* GetEffect(int32_t index) const;

    // Children for scenes built in code; the stream fills them otherwise. A node has one
    // holder: a child that a node (this one included) holds already is refused, and so are
    // this node itself, one of its own holders (the tree would loop and never be freed) and a
    // child that would make the tree deeper than MAX_DEPTH. 0, or 3 for a bad slot or a
    // refused child; AttachChild fills the first empty slot or appends, and answers 1 when
    // the array is full and may not grow.
    int SetChild(int32_t index, Node* child);
    int AttachChild(Node* child);
    // Levels of nodes a tree may have, from its top to its deepest leaf. The walks over
    // children recurse: this keeps their stack small, and a tree at the bound, saved, still
    // nests within the stream's reading depth (Stream::MAX_READ_DEPTH).
    static constexpr int32_t MAX_DEPTH = 256;

    int32_t GetChildCount() const { return m_children->GetCount(); }
    int32_t GetChildCapacity() const { return m_children->GetCapacity(); }
    int32_t GetChildGrowthStep() const { return m_children->GetGrowBy(); }
    Node* GetChild(int32_t index) const;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

private:
    struct EffectEntry
    {
        Pointer<SceneNodeEffect> effect;
        EffectEntry* next = nullptr;
    };

    // A new array of count empty slots; the slots held before are released.
    void ResetChildren(int32_t count, int32_t growthStep);
    enum ChildCheck
    {
        CHILD_ACCEPTED,
        CHILD_HELD,
        CHILD_CLOSES_LOOP,
        CHILD_TOO_DEEP,
    };
    // Whether child may go into a slot of this node. Costs one step per holder above this
    // node, at most MAX_DEPTH.
    ChildCheck CheckChild(const Node* child) const;
    void TakeChild(int32_t index, Node* child);
    void ReleaseChild(int32_t index);
    void ReleaseAllChildren();
    // Heights after a child came or went, up the chain of holders as far as they change.
    void RaiseHeight(int32_t height);
    void RecomputeHeight();
    // Lets every effect and child go, as the destructor and a dropping graph walk do.
    void ReleaseEffectsAndChildren();

    Array<Pointer<Node>>* m_children;
    EffectEntry* m_effects;
};

QYX_REGISTER_CLASS(SceneNode)

}

#endif
