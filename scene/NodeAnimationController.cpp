#include "scene/NodeAnimationController.h"

#include "scene/Node.h"
#include "scene/NodeAnimation.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NodeAnimationController, AnimationController)

NodeAnimationController::NodeAnimationController(const String& name) : AnimationController(name)
{
}

void NodeAnimationController::Update(double dt)
{
    AnimationController::Update(dt);
    if (!m_active)
        return;
    if (!m_controlledObject || !m_controlledObject->IsOfType(Node::TYPE))
        return;
    Node* node = static_cast<Node*>(m_controlledObject);

    // From whatever the node holds now; each stage moves the value its weight of the way
    // towards its own sample, so stage 0 at weight 1 replaces it.
    const Transform& local = node->GetLocalTransform();
    Quaternion r = local.rotation;
    Vector3 t = local.translation;
    Vector3 s = local.scale;
    for (int32_t i = 0; i < m_stages.GetCount(); ++i)
    {
        const BlendStage& stage = m_stages[i];
        // Only node keys can be sampled; a stage given another kind of animation, or key
        // indices left from a longer one, contributes nothing.
        Animation* animation = stage.animation;
        if (!animation || !animation->IsOfType(NodeAnimation::TYPE))
            continue;
        uint32_t count = static_cast<uint32_t>(animation->GetKeyCount());
        if (count == 0 || stage.keyIndex >= count || stage.nextKeyIndex >= count)
            continue;
        const NodeAnimation* keys = static_cast<NodeAnimation*>(animation);
        const NodeKeyframe* a = keys->GetNodeKey(static_cast<int32_t>(stage.keyIndex));
        const NodeKeyframe* b = keys->GetNodeKey(static_cast<int32_t>(stage.nextKeyIndex));
        float f = static_cast<float>(stage.fraction);
        float w = stage.weight;

        Quaternion q;
        q.Slerp(f, a->rotation, b->rotation);
        Quaternion previous = r;
        r.Slerp(w, previous, q);

        Vector3 kt = a->translation + (b->translation - a->translation).Scale(f);
        t = t + (kt - t).Scale(w);
        Vector3 ks = a->scale + (b->scale - a->scale).Scale(f);
        s = s + (ks - s).Scale(w);
    }
    // The constructor clears both identity flags.
    node->SetLocalTransform(Transform(t, r, s));
    node->SetUpdateWorldTransform(true);
}

}
