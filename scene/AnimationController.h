#ifndef QYX_ANIMATIONCONTROLLER_H
#define QYX_ANIMATIONCONTROLLER_H

#include <cstdint>

#include "core/Array.h"
#include "core/Pointer.h"
#include "scene/Animation.h"
#include "scene/AnimationFrame.h"
#include "scene/BlendStage.h"
#include "scene/Controller.h"

namespace Qyx
{

// The clock and mixer of the animation controllers. A track phase runs from 0 to 1 once per
// TrackPeriod seconds; the first two frames whose windows hold the phase drive stages 0 and
// 1, cross-faded where the windows overlap, and each stage finds its keys. What the stages
// are used for is the subclasses' business.
class AnimationController : public Controller
{
    QYX_DECLARE_CLASS(AnimationController)

public:
    explicit AnimationController(const String& name = String());
    ~AnimationController() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;
    void ShowSearchParts(ObjectSearch& search) override;

    void Update(double dt) override;
    // No stages, phase 0; the streamed data stay.
    void Reset() override;

    // Update makes its stage changes through these three, so a subclass sees every one.
    // Missing stages up to the index are created.
    virtual void SetStageAnimation(Animation* animation, uint32_t stage, float weight);
    // The last animation of that exact name, or none; the weight is set either way.
    virtual void SetStageAnimationByName(const String& name, uint32_t stage, float weight);
    // Only on an existing stage.
    virtual void SetStageWeight(uint32_t stage, float weight);

    void AppendAnimation(Animation* animation) { m_animations.Append(animation); }
    int32_t GetAnimationCount() const { return m_animations.GetCount(); }
    Animation* GetAnimation(int32_t index) const { return m_animations[index]; }
    void AppendFrame(const AnimationFrame& frame) { m_frames.Append(frame); }
    int32_t GetFrameCount() const { return m_frames.GetCount(); }
    const AnimationFrame& GetFrame(int32_t index) const { return m_frames[index]; }
    int32_t GetStageCount() const { return m_stages.GetCount(); }
    const BlendStage& GetStage(int32_t index) const { return m_stages[index]; }
    // Every stage back to its defaults, the count to 0.
    void RemoveAllStages() { m_stages.RemoveAll(); }

    // Seconds per pass of the phase; streamed.
    double TrackPeriod;
    // Position on the track, normally in [0, 1); not streamed.
    double TrackPhase;

protected:
    // Grows the stages up to index stage; false when the index cannot be held.
    bool GrowStages(uint32_t stage);
    // The frame's local time on its animation's axis, by its mode and the rule of the stage
    // it drives.
    static double LocalTime(const AnimationFrame& frame, double phase, uint32_t stage);
    Array<Pointer<Animation>> m_animations;
    Array<BlendStage> m_stages;
    Array<AnimationFrame> m_frames;
};

QYX_REGISTER_CLASS(AnimationController)

}

#endif
