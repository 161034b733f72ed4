#ifndef QYX_NODE_H
#define QYX_NODE_H

#include "core/Object.h"
#include "core/Pointer.h"
#include "core/Transform.h"
#include "scene/BoundingVolume.h"

namespace Qyx
{

class Renderer;

// The base of every element of a scene graph: a transform relative to the parent, the world
// transform derived from it, a world bounding sphere for culling and a plain link to the
// parent. Transforms flow down and bounds flow up in one UpdateSubtree from the root.
class Node : public Object
{
    QYX_DECLARE_CLASS(Node)

public:
    explicit Node(const String& name = String());
    ~Node() override;

    // Controllers, then the world transform; classes add their own work after it.
    virtual void UpdateWorldState(double time);
    virtual void Draw(Renderer& renderer);
    // Draws the node unless its bound lies wholly outside the renderer camera's frustum.
    virtual void CullAndDraw(Renderer& renderer);
    virtual void RefreshWorldBound();

    // The per-frame update of the node and everything below it. An initiator below the root
    // also refreshes the bounds of every ancestor.
    void UpdateSubtree(double time, bool initiator);
    void UpdateWorldTransform();
    // RefreshWorldBound on the parent, its parent, and so up to the root.
    void UpdateBoundsUpward();

    // Columns 0, 1 and 2 of the world rotation, and the world translation.
    Vector3 GetWorldRight() const;
    Vector3 GetWorldUp() const;
    Vector3 GetWorldDirection() const;
    Vector3 GetWorldTranslation() const { return m_worldTransform.translation; }

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // A parent link read from the record that no node took up by holding this one is
    // cleared.
    void OnGraphLoaded() override;

    const Transform& GetLocalTransform() const { return m_localTransform; }
    void SetLocalTransform(const Transform& transform) { m_localTransform = transform; }
    const Transform& GetWorldTransform() const { return m_worldTransform; }
    void SetWorldTransform(const Transform& transform) { m_worldTransform = transform; }
    bool GetUpdateWorldTransform() const { return m_updateWorldTransform; }
    void SetUpdateWorldTransform(bool update) { m_updateWorldTransform = update; }
    BoundingVolume* GetWorldBound() const { return m_worldBound; }
    bool GetUpdateWorldBound() const { return m_updateWorldBound; }
    void SetUpdateWorldBound(bool update) { m_updateWorldBound = update; }
    Node* GetParent() const { return m_parent; }
    // The SceneNode that holds this node as its child, or null.
    Node* GetHolder() const { return m_taken ? m_parent : nullptr; }
    // Levels of nodes from this one down to its deepest descendant: 1 for a node without
    // children.
    int32_t GetHeight() const { return m_height; }

protected:
    friend class SceneNode;

    Transform m_localTransform;
    Transform m_worldTransform;
    bool m_updateWorldTransform;
    Pointer<BoundingVolume> m_worldBound;
    bool m_updateWorldBound;
    Node* m_parent;
    // Set while a SceneNode holds this node as its child: m_parent then names that node. A
    // node has one holder, so the parent links form trees; a parent link read from a record
    // stands only when the node it names took this one.
    bool m_taken;
    int32_t m_height;
};

QYX_REGISTER_CLASS(Node)

class File;

// Loads a scene file through the scene codec its extension selects. root receives a plain
// pointer; the caller keeps it in a Pointer. 0, 1 (the codec failed) or 3 (a null argument
// or no codec).
int LoadSceneFromFile(File* file, Object** root);

}

#endif
