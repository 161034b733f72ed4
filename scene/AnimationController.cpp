/*
 * Plays animations along a repeating track. Update advances the phase, takes up to two frames
 * whose windows hold it, gives their animations to stages 0 and 1, sets the blend weights and then
 * updates each stage with a time local to its frame. That order matters, since giving a stage a
 * new animation also resets its weight. Animations, frames and the period are saved and loaded
 * here, while the stages are built on demand as the track plays.
 */
#include "scene/AnimationController.h"

#include <cmath>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(AnimationController, Controller)

namespace
{
// Animations and frames both start with a link of at least four bytes: a count beyond that
// is corrupt, and a shorter stream fails in the item that it cuts.
const uint32_t LINK_SIZE = 4;
// More stages than an int32 count can hold cannot be made.
const uint32_t MAX_STAGE_INDEX = 0x7FFFFFFEu;
}

AnimationController::AnimationController(const String& name)
    : Controller(name), TrackPeriod(0.0), TrackPhase(0.0), m_animations(1, 1), m_stages(1, 1),
      m_frames(1, 1)
{
}

AnimationController::~AnimationController()
{
}

// Makes the index valid by appending default stages up to it, or returns false. Callers take a
// reference to a stage only after this call, as growing the array may move its elements.
bool AnimationController::GrowStages(uint32_t stage)
{
    if (stage > MAX_STAGE_INDEX)
        return false;
    while (static_cast<uint32_t>(m_stages.GetCount()) <= stage)
    {
        int32_t count = m_stages.GetCount();
        m_stages.Append(BlendStage());
        // Append reports no failure, so an unchanged count is the sign of one; without this test
        // the loop would never end.
        if (m_stages.GetCount() == count)
            return false;
    }
    return true;
}

void AnimationController::SetStageAnimation(Animation* animation, uint32_t stage, float weight)
{
    if (!GrowStages(stage))
        return;
    BlendStage& target = m_stages[static_cast<int32_t>(stage)];
    target.animation = animation;
    target.weight = weight;
}

// A name that no animation bears leaves the stage without one. The search does not stop at a
// match, so the last of several with the same name wins.
void AnimationController::SetStageAnimationByName(const String& name, uint32_t stage, float weight)
{
    if (!GrowStages(stage))
        return;
    BlendStage& target = m_stages[static_cast<int32_t>(stage)];
    target.animation = nullptr;
    target.weight = weight;
    for (int32_t i = 0; i < m_animations.GetCount(); ++i)
    {
        Animation* animation = m_animations[i];
        if (animation && animation->GetName() == name)
            target.animation = animation;
    }
}

// Unlike the two setters above it makes no stage: a weight for a missing one is ignored.
void AnimationController::SetStageWeight(uint32_t stage, float weight)
{
    if (stage < static_cast<uint32_t>(m_stages.GetCount()))
        m_stages[static_cast<int32_t>(stage)].weight = weight;
}

// Animations, frames and period stay, so the next Update builds its stages anew from the track's
// start.
void AnimationController::Reset()
{
    m_stages.RemoveAll();
    TrackPhase = 0.0;
}

double AnimationController::LocalTime(const AnimationFrame& frame, double phase, uint32_t stage)
{
    double width = frame.end - frame.start;
    // A window of no width has no time of its own; it holds its animation's start.
    if (width == 0.0)
        return 0.0;
    // Phase 0.5625 in a window from 0.25 to 0.75 with speed 2 and offset 0 gives 1.25. Played
    // once, that is 0 on stage 0 and 1 on stage 1; looped, it is 0.25; in the remaining, mirrored
    // case, 0.75.
    double t = ((phase - frame.start) * frame.speed + frame.offset) / width;
    // Stage 0 never plays local time 1: the end of a pass reads as its start.
    if (frame.mode == ANIMATION_FRAME_ONCE)
    {
        if (stage == 0)
            return (t < 0.0 || t >= 1.0) ? 0.0 : t;
        if (t > 1.0)
            return 1.0;
        return t < 0.0 ? 0.0 : t;
    }
    // floor rounds down for negative times too, so local stays in 0 to 1: t = -0.25 gives n = -1
    // and local 0.75, mirrored 0.25.
    double n = std::floor(t);
    double local = t - n;
    // Parity of the signed repetition count: -1 is odd.
    if (frame.mode != ANIMATION_FRAME_LOOP && std::fmod(n, 2.0) != 0.0)
        local = 1.0 - local;
    // Mirroring can yield exactly 1, as for t = 1, where local is 0 before the flip.
    if (stage == 0 && local >= 1.0)
        return 0.0;
    return local;
}

void AnimationController::Update(double dt)
{
    if (!m_active)
        return;

    // A track of no period stands still and takes no frame.
    bool running = TrackPeriod != 0.0;
    if (running)
    {
        // The phase counts in periods: with a period of 10, a step of 0.5 adds 0.05.
        TrackPhase += dt / TrackPeriod;
        // Takes off all whole periods at once, so a long step works too: 2.3 becomes 0.3.
        if (TrackPhase >= 1.0)
            TrackPhase -= std::floor(TrackPhase);
    }

    // The first two frames that hold the phase drive stages 0 and 1.
    int32_t taken[2] = {-1, -1};
    uint32_t takenCount = 0;
    // The order in m_frames, not the start time, decides which frame gets stage 0. A third frame
    // over the same phase is ignored.
    for (int32_t i = 0; running && i < m_frames.GetCount() && takenCount < 2; ++i)
    {
        const AnimationFrame& frame = m_frames[i];
        if (frame.start <= TrackPhase && TrackPhase <= frame.end)
            taken[takenCount++] = i;
    }
    for (uint32_t q = 0; q < takenCount; ++q)
    {
        Animation* animation = m_frames[taken[q]].animation;
        Animation* current = q < static_cast<uint32_t>(m_stages.GetCount())
                                 ? m_stages[static_cast<int32_t>(q)].animation.Get()
                                 : nullptr;
        // Set only on a change, as setting also puts the weight to 1. When an overlap ends and
        // only its second frame is left, that frame's animation moves from stage 1 to stage 0
        // here.
        if (current != animation)
            SetStageAnimation(animation, q, 1.0f);
    }

    if (takenCount == 2)
    {
        // The frame that starts later rises from 0 at its start to 1 at the other's end.
        const AnimationFrame& a = m_frames[taken[0]];
        const AnimationFrame& b = m_frames[taken[1]];
        if (a.start < b.start && a.end < b.end)
        {
            // Windows 0 to 0.6 and 0.4 to 1 at phase 0.45 give w = 0.05 / 0.2 = 0.25: the later
            // frame has a quarter, the earlier one three quarters.
            double w = (TrackPhase - b.start) / (a.end - b.start);
            SetStageWeight(1, static_cast<float>(w));
            SetStageWeight(0, static_cast<float>(1.0 - w));
        }
        else if (a.start > b.start && a.end > b.end)
        {
            // The same fade with the roles exchanged: the later frame comes first in the array and
            // so plays on stage 0.
            double w = (TrackPhase - a.start) / (b.end - a.start);
            SetStageWeight(0, static_cast<float>(w));
            SetStageWeight(1, static_cast<float>(1.0 - w));
        }
        else
        {
            // One window lies within the other or they share an edge, so neither fades into the
            // other and both count half.
            SetStageWeight(0, 0.5f);
            SetStageWeight(1, 0.5f);
        }
    }
    else if (m_stages.GetCount() >= 2 && m_stages[1].animation)
    {
        // Out of the overlap: stage 1 goes idle, stage 0 takes the whole weight.
        SetStageAnimation(nullptr, 1, 0.0f);
        // Runs once per overlap, because stage 1 then has no animation and fails the test above.
        // It also runs when no frame holds the phase; stage 0 then keeps its animation but is not
        // updated.
        SetStageWeight(0, 1.0f);
    }

    for (uint32_t q = 0; q < takenCount; ++q)
    {
        // A stage can be missing here if GrowStages failed.
        if (q < static_cast<uint32_t>(m_stages.GetCount()))
            m_stages[static_cast<int32_t>(q)].Update(LocalTime(m_frames[taken[q]], TrackPhase, q));
    }
}

void AnimationController::ShowSearchParts(ObjectSearch& search)
{
    Object::ShowSearchParts(search);
    for (int32_t i = 0; i < m_animations.GetCount(); ++i)
        search.Part(m_animations[i]);
}

// The order is the parent's data, animation count, animations, frame count, frames, period; Load
// reads the same sequence, so a change to one needs the same in the other.
int AnimationController::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteUInt32(static_cast<uint32_t>(m_animations.GetCount())) != 0)
    {
        LogError("Невозможно сохранить количество анимаций. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t i = 0; i < m_animations.GetCount(); ++i)
    {
        if (stream.WriteObject(m_animations[i]) != 0)
        {
            LogError("Невозможно сохранить анимацию. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    if (stream.WriteUInt32(static_cast<uint32_t>(m_frames.GetCount())) != 0)
    {
        LogError("Невозможно сохранить количество фреймов анимаций. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    for (int32_t i = 0; i < m_frames.GetCount(); ++i)
    {
        if (m_frames[i].Save(stream) != 0)
        {
            LogError("Невозможно сохранить фрейм анимаций. Имя[%s] ID[%d]", name, m_id);
            return 1;
        }
    }
    if (stream.WriteDouble(TrackPeriod) != 0)
    {
        LogError("Невозможно сохранить период трэка. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int AnimationController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    uint32_t count = 0;
    stream.ReadUInt32(count);
    // The product is taken in 64 bits: a corrupt count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass.
    if (stream.GetState() != 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * LINK_SIZE))
    {
        LogError("Невозможно загрузить количество анимаций. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    m_animations.Reserve(m_animations.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        Animation* animation = nullptr;
        if (stream.ReadObjectOf<Animation>(animation) != 0)
        {
            LogError("Невозможно загрузить анимацию. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
        m_animations.Append(animation);
    }
    // Cleared so that a failed read cannot leave the number of animations standing as the number
    // of frames.
    count = 0;
    stream.ReadUInt32(count);
    if (stream.GetState() != 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * LINK_SIZE))
    {
        LogError("Невозможно загрузить количество фреймов анимаций. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    m_frames.Reserve(m_frames.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationFrame frame;
        if (frame.Load(stream) != 0)
        {
            LogError("Невозможно загрузить фрейм анимаций. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
        m_frames.Append(frame);
    }
    if (stream.ReadDouble(TrackPeriod) != 0)
    {
        LogError("Невозможно загрузить период трэка. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

// Stages and frames hold links of their own beside the animation list, so all three are shown to
// the visitor.
void AnimationController::VisitLinks(LinkVisitor& visitor)
{
    Controller::VisitLinks(visitor);
    visitor.Links(m_animations);
    for (int32_t i = 0; i < m_stages.GetCount(); ++i)
        visitor.Link(m_stages[i].animation);
    for (int32_t i = 0; i < m_frames.GetCount(); ++i)
        visitor.Link(m_frames[i].animation);
}

}
