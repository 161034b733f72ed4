/*
 * Drives a group of bone animation controllers from one controller. Stage changes are applied to
 * the skeleton itself and then repeated on each bone, while Update advances the bones after the
 * skeleton. AppendBoneController and Load admit a bone only after CanBeBone, since a skeleton
 * reached through its own bones would update itself without end. Null bones are admitted, so the
 * loops that call into a bone test for null.
 */
#include "scene/SkeletonAnimationController.h"

#include <unordered_set>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SkeletonAnimationController, AnimationController)

SkeletonAnimationController::SkeletonAnimationController(const String& name)
    : AnimationController(name), m_boneControllers(1, 1)
{
}

SkeletonAnimationController::~SkeletonAnimationController()
{
}

// If T is a bone of S, asking T to take S walks from S to T, meets this and refuses. A null, or a
// controller that is no skeleton, ends its branch at once, so such a candidate is accepted.
bool SkeletonAnimationController::CanBeBone(const AnimationController* controller) const
{
    // Walks the skeletons below the candidate; each is looked at once, however shared.
    std::unordered_set<const Object*> seen;
    Array<const AnimationController*> pending(16, 16);
    pending.Append(controller);
    while (pending.GetCount() > 0)
    {
        const AnimationController* current = pending[pending.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1);
        if (!current || !current->IsOfType(SkeletonAnimationController::TYPE))
            continue;
        if (current == this)
            return false;
        // Without this, a skeleton shared by several others would be walked again for each path
        // that leads to it.
        if (!seen.insert(current).second)
            continue;
        const SkeletonAnimationController* skeleton = static_cast<const SkeletonAnimationController*>(current);
        for (int32_t i = 0; i < skeleton->m_boneControllers.GetCount(); ++i)
            pending.Append(skeleton->m_boneControllers[i].Get());
    }
    return true;
}

// A refusal returns 3 and changes nothing. Stages set on the skeleton earlier are not copied to
// the new bone.
int SkeletonAnimationController::AppendBoneController(AnimationController* controller)
{
    if (!CanBeBone(controller))
        return 3;
    m_boneControllers.Append(controller);
    return 0;
}

// The bones get their changes through AnimationController's own operations: a bone never
// passes them on further.
void SkeletonAnimationController::SetStageAnimation(Animation* animation, uint32_t stage, float weight)
{
    AnimationController::SetStageAnimation(animation, stage, weight);
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        AnimationController* bone = m_boneControllers[i];
        if (bone)
            bone->AnimationController::SetStageAnimation(animation, stage, weight);
    }
}

void SkeletonAnimationController::SetStageAnimationByName(const String& name, uint32_t stage, float weight)
{
    // Each bone looks the name up among its own animations, so one name can select a different
    // Animation object for each bone.
    AnimationController::SetStageAnimationByName(name, stage, weight);
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        AnimationController* bone = m_boneControllers[i];
        if (!bone)
            continue;
        // A new stage comes with the default weight, and a bone without a match keeps the
        // weight its stage had.
        if (stage >= static_cast<uint32_t>(bone->GetStageCount()))
            bone->AnimationController::SetStageAnimation(nullptr, stage, BlendStage().weight);
        // The stage may still not exist after the attempt to add it, and GetStage below needs an
        // index in range.
        if (stage >= static_cast<uint32_t>(bone->GetStageCount()))
            continue;
        // The weight is read before the old animation is cleared. A stage at 0.4 asked for weight
        // 1 ends at 1 if a name matches; otherwise it stays at 0.4 with no animation.
        float kept = bone->GetStage(static_cast<int32_t>(stage)).weight;
        bone->AnimationController::SetStageAnimation(nullptr, stage, kept);
        for (int32_t j = 0; j < bone->GetAnimationCount(); ++j)
        {
            // The loop does not stop at a match: of two animations with the same name, the later
            // one stays.
            Animation* animation = bone->GetAnimation(j);
            if (animation && animation->GetName() == name)
                bone->AnimationController::SetStageAnimation(animation, stage, weight);
        }
    }
}

void SkeletonAnimationController::SetStageWeight(uint32_t stage, float weight)
{
    AnimationController::SetStageWeight(stage, weight);
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        AnimationController* bone = m_boneControllers[i];
        if (bone)
            bone->AnimationController::SetStageWeight(stage, weight);
    }
}

// Bones lose their stages instead of being reset, so stages must be set again before a bone has
// anything to blend.
void SkeletonAnimationController::Reset()
{
    AnimationController::Reset();
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        AnimationController* bone = m_boneControllers[i];
        if (bone)
            bone->RemoveAllStages();
    }
}

void SkeletonAnimationController::Update(double dt)
{
    AnimationController::Update(dt);
    if (!m_active)
        return;
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        // Held for the call: a bone's update must not be able to drop its last reference.
        Pointer<AnimationController> bone = m_boneControllers[i];
        if (!bone)
            continue;
        // The bone is active only for this call; an Update that reaches it from elsewhere finds it
        // inactive. The call is virtual, unlike the stage changes, so a bone that is itself a
        // skeleton updates its own bones in turn.
        bone->SetActive(true);
        bone->Update(dt);
        bone->SetActive(false);
    }
}

int SkeletonAnimationController::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (AnimationController::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteUInt32(static_cast<uint32_t>(m_boneControllers.GetCount())) != 0)
    {
        LogError("Невозможно сохранить количество контроллеров анимации костей. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t i = 0; i < m_boneControllers.GetCount(); ++i)
    {
        if (stream.WriteObject(m_boneControllers[i]) != 0)
        {
            LogError("Невозможно сохранить контроллер анимации костей. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    return 0;
}

int SkeletonAnimationController::Load(Stream& stream)
{
    if (AnimationController::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    uint32_t count = 0;
    stream.ReadUInt32(count);
    // Each link takes at least four bytes.
    if (stream.GetState() != 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * 4))
    {
        LogError("Невозможно загрузить количество контроллеров анимации костей. ID[%d] Имя[%s]", m_id,
                 m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    m_boneControllers.Reserve(m_boneControllers.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        // CanBeBone also runs on loaded links, because a stream could describe a loop that
        // AppendBoneController would have refused. Bones read before a failure stay in the array.
        AnimationController* bone = nullptr;
        if (stream.ReadObjectOf<AnimationController>(bone) != 0 || !CanBeBone(bone))
        {
            LogError("Невозможно загрузить контроллер анимации костей. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            stream.SetFailed();
            return 1;
        }
        m_boneControllers.Append(bone);
    }
    return 0;
}

void SkeletonAnimationController::VisitLinks(LinkVisitor& visitor)
{
    AnimationController::VisitLinks(visitor);
    visitor.Links(m_boneControllers);
}

}
