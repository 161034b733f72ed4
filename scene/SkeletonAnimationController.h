#ifndef QYX_SKELETONANIMATIONCONTROLLER_H
#define QYX_SKELETONANIMATIONCONTROLLER_H

#include <cstdint>

#include "scene/AnimationController.h"

namespace Qyx
{

// Groups the controllers of a skinned model's bones. It keeps a track and frames of its own,
// passes every stage change on to each bone controller, and runs the bone controllers
// itself, switching each on only for its own update (a bone controller that also sits in its
// node's list is kept inactive so the node's run skips it). Its own stages are never
// sampled.
class SkeletonAnimationController : public AnimationController
{
    QYX_DECLARE_CLASS(SkeletonAnimationController)

public:
    explicit SkeletonAnimationController(const String& name = String());
    ~SkeletonAnimationController() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    void Update(double dt) override;
    // Also empties the stages of every bone controller; their phases stay.
    void Reset() override;

    // The same stage change on itself and then on every bone controller.
    void SetStageAnimation(Animation* animation, uint32_t stage, float weight) override;
    // Each bone looks the name up among its own animations.
    void SetStageAnimationByName(const String& name, uint32_t stage, float weight) override;
    void SetStageWeight(uint32_t stage, float weight) override;

    // A bone controller may be a skeleton of its own, but not this one or one that runs this
    // one through its bones: the updates would run each other for ever. Answers 0, or 3 for
    // such a controller.
    int AppendBoneController(AnimationController* controller);
    int32_t GetBoneControllerCount() const { return m_boneControllers.GetCount(); }
    AnimationController* GetBoneController(int32_t index) const { return m_boneControllers[index]; }

protected:
    bool CanBeBone(const AnimationController* controller) const;

    Array<Pointer<AnimationController>> m_boneControllers;
};

QYX_REGISTER_CLASS(SkeletonAnimationController)

}

#endif
