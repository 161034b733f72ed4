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

    // Children for scenes built in code; the stream fills them otherwise. A node cannot hold
    // itself or one of its own ancestors: that would loop and never be freed. 0, or 3 for a
    // bad slot or a refused child; AttachChild fills the first empty slot or appends, and
    // answers 1 when the array is full and may not grow.
    int SetChild(int32_t index, Node* child);
    int AttachChild(Node* child);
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
    // Whether child may go into a slot of this node.
    bool CanHold(Node* child) const;
    void TakeChild(int32_t index, Node* child);
    void ReleaseChild(int32_t index);
    void ReleaseAllChildren();
    // Lets every effect and child go, as the destructor and a dropping graph walk do.
    void ReleaseEffectsAndChildren();

    Array<Pointer<Node>>* m_children;
    EffectEntry* m_effects;
};

QYX_REGISTER_CLASS(SceneNode)

}

#endif
