/*
 * Tests the mixer that turns a track phase into blend stages, and the records it saves and loads.
 * An update advances TrackPhase by the elapsed time over TrackPeriod, picks up to two frames whose
 * windows hold the phase, and gives each a stage with a weight. The stage then maps the phase to a
 * local time and finds the pair of keys around it and the fraction between them. The fixture
 * supplies a controller and three animations; the later tests compare saved bytes with hand-built
 * ones and feed in cut or wrong records to check the logged errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/Log.h"
#include "core/Stream.h"
#include "scene/AnimationController.h"
#include "scene/NodeAnimationController.h"
#include "scene/Vector3Buffer.h"
#include "tests/scene/AnimationTestSupport.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using QyxTest::F64;

namespace
{

// The mixer alone, with its local-time rule in reach.
class ProbeController : public AnimationController
{
public:
    using AnimationController::LocalTime;
};

// Gives each test a new controller with a period of 1, so seconds and phase are the same measure,
// and three animations with keys at 0 and 0.5. The stretch from 0.5 back to the first key is an
// interval too: local time 0.75 lies halfway through it.
class AnimationControllerTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        controller = new ProbeController();
        controller->TrackPeriod = 1.0;
        walk = QyxTest::MakeTimedAnimation("walk", {0, 0.5});
        run = QyxTest::MakeTimedAnimation("run", {0, 0.5});
        jump = QyxTest::MakeTimedAnimation("jump", {0, 0.5});
    }
    void TearDown() override
    {
        // The references are dropped before the base fixture is torn down, so these objects do not
        // outlive what it has set up.
        controller = nullptr;
        walk = run = jump = nullptr;
        QyxTest::SceneGraphTest::TearDown();
    }

    // With the default loop mode, speed 1 and offset 0, local time is simply the position inside
    // the window: phase 0.375 in [0, 0.5] gives 0.75.
    static AnimationFrame Frame(Animation* animation, double start, double end, int32_t mode = ANIMATION_FRAME_LOOP,
                                double speed = 1.0, double offset = 0.0)
    {
        AnimationFrame frame;
        frame.animation = animation;
        frame.start = start;
        frame.end = end;
        frame.mode = mode;
        frame.speed = speed;
        frame.offset = offset;
        return frame;
    }
    // Puts the phase at a place and runs one update that does not move it.
    void UpdateAt(double phase)
    {
        // An update of zero seconds adds nothing to the phase but still selects frames, weights
        // and keys. It needs a non-zero TrackPeriod, since a zero period starts no stage.
        controller->TrackPhase = phase;
        controller->Update(0.0);
    }

    Pointer<ProbeController> controller;
    Pointer<NodeAnimation> walk;
    Pointer<NodeAnimation> run;
    Pointer<NodeAnimation> jump;
};

}

TEST_F(AnimationControllerTest, TrackPhaseWrapsPastOne)
{
    controller->TrackPeriod = 4.0;
    controller->TrackPhase = 0.9;
    // 0.6 s of a 4 s period is 0.15, so 0.9 becomes 1.05 and wraps to 0.05. The 8 s update below
    // adds two whole turns, which drop out and leave the same phase.
    controller->Update(0.6);
    EXPECT_NEAR(controller->TrackPhase, 0.05, 1e-12);
    controller->Update(8.0);
    EXPECT_NEAR(controller->TrackPhase, 0.05, 1e-12);
}

TEST_F(AnimationControllerTest, NegativePhaseIsNotWrappedAndTakesNoFrameFromZero)
{
    controller->AppendFrame(Frame(walk, 0.0, 1.0));
    controller->TrackPhase = 0.1;
    // The phase goes from 0.1 to -0.2 and stays there instead of wrapping to 0.8. A window
    // starting at 0 does not hold it, so no stage appears until the next update brings the phase
    // back.
    controller->Update(-0.3);
    EXPECT_NEAR(controller->TrackPhase, -0.2, 1e-12);
    EXPECT_EQ(controller->GetStageCount(), 0);
    controller->Update(0.3);
    EXPECT_NEAR(controller->TrackPhase, 0.1, 1e-12);
    ASSERT_EQ(controller->GetStageCount(), 1);
    EXPECT_EQ(controller->GetStage(0).animation, walk.Get());
}

TEST_F(AnimationControllerTest, ZeroPeriodNeverStartsAStage)
{
    controller->TrackPeriod = 0.0;
    controller->AppendFrame(Frame(walk, 0.0, 1.0));
    // The phase lies inside walk's window, so a missing stage is due to the zero period and not to
    // a missed frame. The phase itself must stay at 0.5, with no division by zero showing up in
    // it.
    controller->TrackPhase = 0.5;
    controller->Update(1.0);
    controller->Update(0.25);
    EXPECT_EQ(controller->TrackPhase, 0.5);
    EXPECT_EQ(controller->GetStageCount(), 0);
}

TEST_F(AnimationControllerTest, InactiveControllerChangesNothing)
{
    controller->AppendFrame(Frame(walk, 0.0, 1.0));
    // Being inactive stops both halves of the update: the phase does not advance, and the frame
    // that holds phase 0 gets no stage.
    controller->SetActive(false);
    controller->Update(0.5);
    EXPECT_EQ(controller->TrackPhase, 0.0);
    EXPECT_EQ(controller->GetStageCount(), 0);
}

TEST_F(AnimationControllerTest, CrossFadeWeightsFollowTheOverlap)
{
    struct Case
    {
        bool laterFirst;
        double phase;
        float stage0;
        float stage1;
    };
    // A = [0, 0.6] and B = [0.4, 1.0]; the later window rises from 0 at 0.4 to 1 at 0.6.
    const Case cases[] = {
        {false, 0.5, 0.5f, 0.5f},
        {false, 0.45, 0.75f, 0.25f},
        {false, 0.4, 1.0f, 0.0f},
        {false, 0.6, 0.0f, 1.0f},
        // B first in the array drives stage 0 and fades in by the second rule.
        {true, 0.45, 0.25f, 0.75f},
        {true, 0.55, 0.75f, 0.25f},
    };
    // At phase 0.45 the later window is (0.45 - 0.4) / 0.2 = 0.25 of the way in, and the earlier
    // one gets the remaining 0.75. Phases 0.4 and 0.6 still yield two stages, so window ends count
    // as inside.
    for (const Case& c : cases)
    {
        // A new controller for each case, because appended frames would otherwise pile up and the
        // first two would keep winning.
        controller = new ProbeController();
        controller->TrackPeriod = 1.0;
        AnimationFrame a = Frame(walk, 0.0, 0.6);
        AnimationFrame b = Frame(run, 0.4, 1.0);
        controller->AppendFrame(c.laterFirst ? b : a);
        controller->AppendFrame(c.laterFirst ? a : b);
        UpdateAt(c.phase);
        ASSERT_EQ(controller->GetStageCount(), 2);
        // Stage order follows the order of the frames in the array, not their start times.
        EXPECT_EQ(controller->GetStage(0).animation, c.laterFirst ? run.Get() : walk.Get());
        EXPECT_EQ(controller->GetStage(1).animation, c.laterFirst ? walk.Get() : run.Get());
        EXPECT_NEAR(controller->GetStage(0).weight, c.stage0, 1e-6) << c.phase;
        EXPECT_NEAR(controller->GetStage(1).weight, c.stage1, 1e-6) << c.phase;
    }
}

TEST_F(AnimationControllerTest, NestedOrEqualWindowsWeighHalfEach)
{
    controller->AppendFrame(Frame(walk, 0.0, 1.0));
    // This window lies wholly inside the first, so there is no stretch where one ends as the other
    // begins and no ramp to compute. Both stages get a fixed 0.5.
    controller->AppendFrame(Frame(run, 0.2, 0.4));
    UpdateAt(0.3);
    EXPECT_EQ(controller->GetStage(0).weight, 0.5f);
    EXPECT_EQ(controller->GetStage(1).weight, 0.5f);
}

TEST_F(AnimationControllerTest, OnlyTheFirstTwoFramesHoldingThePhaseCount)
{
    controller->AppendFrame(Frame(walk, 0.0, 0.5));
    // This window does not hold 0.3 and is passed over without using up a stage, so run, third in
    // the array, becomes stage 1. The fourth frame holds the phase as well but comes too late.
    controller->AppendFrame(Frame(jump, 0.6, 0.9));
    controller->AppendFrame(Frame(run, 0.0, 1.0));
    controller->AppendFrame(Frame(jump, 0.0, 1.0));
    UpdateAt(0.3);
    ASSERT_EQ(controller->GetStageCount(), 2);
    EXPECT_EQ(controller->GetStage(0).animation, walk.Get());
    EXPECT_EQ(controller->GetStage(1).animation, run.Get());
}

TEST_F(AnimationControllerTest, LeavingTheOverlapEmptiesStageOne)
{
    controller->AppendFrame(Frame(walk, 0.0, 0.6));
    controller->AppendFrame(Frame(run, 0.4, 1.0));
    UpdateAt(0.5);
    // Past 0.6 just the run frame holds the phase. It moves from stage 1 to stage 0, and stage 1
    // is emptied but not removed, so the stage count stays 2.
    UpdateAt(0.7);
    ASSERT_EQ(controller->GetStageCount(), 2);
    // The later frame is now frame A and takes stage 0 with weight 1.
    EXPECT_EQ(controller->GetStage(0).animation, run.Get());
    EXPECT_EQ(controller->GetStage(0).weight, 1.0f);
    EXPECT_EQ(controller->GetStage(1).animation, nullptr);
    EXPECT_EQ(controller->GetStage(1).weight, 0.0f);
}

TEST_F(AnimationControllerTest, StageZeroKeepsItsStateWhenNoFrameHoldsThePhase)
{
    controller->AppendFrame(Frame(walk, 0.0, 0.5));
    UpdateAt(0.375);
    ASSERT_EQ(controller->GetStageCount(), 1);
    EXPECT_EQ(controller->GetStage(0).keyIndex, 1u);
    EXPECT_NEAR(controller->GetStage(0).fraction, 0.5, 1e-12);
    // A weight the mixer would not choose by itself: a lone frame gets 1. If it survives the next
    // update, that update left the stage alone.
    controller->SetStageWeight(0, 0.25f);
    UpdateAt(0.8);
    EXPECT_EQ(controller->GetStage(0).animation, walk.Get());
    EXPECT_EQ(controller->GetStage(0).weight, 0.25f);
    EXPECT_EQ(controller->GetStage(0).keyIndex, 1u);
    EXPECT_NEAR(controller->GetStage(0).fraction, 0.5, 1e-12);
}

TEST_F(AnimationControllerTest, FrameWithoutAnimationEmptiesItsStageButCreatesNone)
{
    controller->AppendFrame(Frame(nullptr, 0.0, 0.5));
    controller->AppendFrame(Frame(walk, 0.6, 1.0));
    // With no stage yet, a frame without an animation does not add one. Once walk has created
    // stage 0, the same frame clears its animation and sets its weight to 1.
    UpdateAt(0.25);
    EXPECT_EQ(controller->GetStageCount(), 0);
    UpdateAt(0.75);
    ASSERT_EQ(controller->GetStageCount(), 1);
    UpdateAt(0.25);
    ASSERT_EQ(controller->GetStageCount(), 1);
    EXPECT_EQ(controller->GetStage(0).animation, nullptr);
    EXPECT_EQ(controller->GetStage(0).weight, 1.0f);
}

TEST_F(AnimationControllerTest, LocalTimeByModeAndStage)
{
    // One call of the local-time rule: the frame's window, mode, speed and offset, the phase, and
    // the result expected in each stage. The two differ where local time lands exactly on the end:
    // stage 0 starts over at 0, while stage 1 may hold 1.
    struct Case
    {
        double start, end;
        int32_t mode;
        double speed, offset, phase;
        double stage0, stage1;
    };
    // Worked example: ping-pong with speed 2 at phase 0.75 gives t = 1.5, whose whole part 1 is
    // odd, so it plays backwards at 1 - 0.5 = 0.5. In once mode t is held between 0 and 1, so a
    // speed of 1.5 ends like a speed of 1, and a negative t gives 0.
    const Case cases[] = {
        // Once: stage 0 maps t = 1 to 0, stage 1 holds 1.
        {0, 1, ANIMATION_FRAME_ONCE, 1, 0, 1.0, 0.0, 1.0},
        {0, 1, ANIMATION_FRAME_ONCE, 1, 0, 0.4, 0.4, 0.4},
        {0, 1, ANIMATION_FRAME_ONCE, 1.5, 0, 1.0, 0.0, 1.0},
        {0, 1, ANIMATION_FRAME_ONCE, 1, -0.2, 0.1, 0.0, 0.0},
        {0.3, 0.5, ANIMATION_FRAME_ONCE, 1, 0, 0.5, 0.0, 1.0},
        {0.3, 0.5, ANIMATION_FRAME_ONCE, 1, 0, 0.3, 0.0, 0.0},
        // Loop.
        {0, 1, ANIMATION_FRAME_LOOP, 2, 0, 0.75, 0.5, 0.5},
        {0, 1, ANIMATION_FRAME_LOOP, 2, 0, 0.5, 0.0, 0.0},
        // An offset of the window's width shifts the local time by one.
        {0.2, 0.6, ANIMATION_FRAME_LOOP, 1, 0.4, 0.3, 0.25, 0.25},
        // Ping-pong with speed 2: up over the first half, down over the second.
        {0, 1, ANIMATION_FRAME_PING_PONG, 2, 0, 0.25, 0.5, 0.5},
        {0, 1, ANIMATION_FRAME_PING_PONG, 2, 0, 0.5, 0.0, 1.0},
        {0, 1, ANIMATION_FRAME_PING_PONG, 2, 0, 0.75, 0.5, 0.5},
        {0, 1, ANIMATION_FRAME_PING_PONG, 2, 0, 1.0, 0.0, 0.0},
        // -1 is odd: t = -0.3 plays 0.3.
        {0, 1, ANIMATION_FRAME_PING_PONG, 1, -0.3, 0.0, 0.3, 0.3},
        // Any other mode plays ping-pong.
        {0, 1, 7, 2, 0, 0.75, 0.5, 0.5},
        {0, 1, -1, 2, 0, 0.6, 0.8, 0.8},
        // A window of no width holds its animation's start.
        {0.5, 0.5, ANIMATION_FRAME_LOOP, 1, 0, 0.5, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        AnimationFrame frame = Frame(walk, c.start, c.end, c.mode, c.speed, c.offset);
        EXPECT_NEAR(ProbeController::LocalTime(frame, c.phase, 0), c.stage0, 1e-12)
            << "mode " << c.mode << " phase " << c.phase;
        EXPECT_NEAR(ProbeController::LocalTime(frame, c.phase, 1), c.stage1, 1e-12)
            << "mode " << c.mode << " phase " << c.phase;
    }
}

TEST_F(AnimationControllerTest, OnceAtTheWindowEndPlaysZeroInStageZeroAndOneInStageOne)
{
    // Both frames end at 0.5; stage 1 reaches the wrapping interval's far end.
    controller->AppendFrame(Frame(walk, 0.0, 0.5, ANIMATION_FRAME_ONCE));
    // Local time 1 is past the key at 0.5, so stage 1 sits between that key and the first one a
    // turn later: (1 - 0.5) / 0.5 = 1. Stage 0 gets local time 0 and rests on key 0.
    controller->AppendFrame(Frame(run, 0.0, 0.5, ANIMATION_FRAME_ONCE));
    UpdateAt(0.5);
    EXPECT_EQ(controller->GetStage(0).keyIndex, 0u);
    EXPECT_EQ(controller->GetStage(0).fraction, 0.0);
    EXPECT_EQ(controller->GetStage(1).keyIndex, 1u);
    EXPECT_EQ(controller->GetStage(1).nextKeyIndex, 0u);
    EXPECT_NEAR(controller->GetStage(1).fraction, 1.0, 1e-12);
}

TEST_F(AnimationControllerTest, BlendStageFindsItsKeysAndFraction)
{
    BlendStage stage;
    stage.animation = QyxTest::MakeTimedAnimation("a", {0.2, 0.6});
    // Times before the first key belong to the wrapping interval, from 0.6 to 0.2 a turn later,
    // which is 0.6 long. Time 0.1 is 0.4 + 0.1 = 0.5 into it; time 0.8 below is 0.2 into the same
    // interval.
    stage.Update(0.1);
    EXPECT_EQ(stage.keyIndex, 1u);
    EXPECT_EQ(stage.nextKeyIndex, 0u);
    EXPECT_NEAR(stage.fraction, 0.5 / 0.6, 1e-12);
    stage.Update(0.4);
    EXPECT_EQ(stage.keyIndex, 0u);
    EXPECT_EQ(stage.nextKeyIndex, 1u);
    EXPECT_NEAR(stage.fraction, 0.5, 1e-12);
    stage.Update(0.8);
    EXPECT_EQ(stage.keyIndex, 1u);
    EXPECT_NEAR(stage.fraction, 0.2 / 0.6, 1e-12);

    // One key, or two at the same time: no span, fraction 0.
    stage.animation = QyxTest::MakeTimedAnimation("one", {0.3});
    stage.Update(0.9);
    EXPECT_EQ(stage.keyIndex, 0u);
    EXPECT_EQ(stage.nextKeyIndex, 0u);
    EXPECT_EQ(stage.fraction, 0.0);
    stage.animation = QyxTest::MakeTimedAnimation("same", {0.4, 0.4});
    // Both keys are at 0.4, so the span between them is zero and the fraction must be 0, not the
    // result of a division by zero.
    stage.Update(0.5);
    EXPECT_EQ(stage.fraction, 0.0);

    // No keys: nothing changes.
    stage.keyIndex = 5;
    // Arbitrary marks that no lookup would produce, so the checks show that an animation without
    // keys leaves the stage's earlier state as it was.
    stage.fraction = 0.75;
    stage.animation = new NodeAnimation();
    stage.Update(0.5);
    EXPECT_EQ(stage.keyIndex, 5u);
    EXPECT_EQ(stage.fraction, 0.75);
}

TEST_F(AnimationControllerTest, StageOperations)
{
    // Setting the weight of a stage that does not exist is ignored, while setting an animation at
    // index 2 creates the stages up to it. The fillers in between have no animation and weight 1.
    controller->SetStageWeight(0, 0.5f);
    EXPECT_EQ(controller->GetStageCount(), 0);

    controller->SetStageAnimation(walk, 2, 0.3f);
    ASSERT_EQ(controller->GetStageCount(), 3);
    EXPECT_EQ(controller->GetStage(0).animation, nullptr);
    EXPECT_EQ(controller->GetStage(0).weight, 1.0f);
    EXPECT_EQ(controller->GetStage(2).animation, walk.Get());
    EXPECT_EQ(controller->GetStage(2).weight, 0.3f);

    Pointer<NodeAnimation> secondWalk = QyxTest::MakeTimedAnimation("walk", {0});
    controller->AppendAnimation(walk);
    controller->AppendAnimation(nullptr);
    controller->AppendAnimation(run);
    controller->AppendAnimation(secondWalk);
    // Two animations are called "walk", and the one appended last is taken. The null entry in the
    // list must not disturb the search.
    controller->SetStageAnimationByName(String("walk"), 0, 0.75f);
    EXPECT_EQ(controller->GetStage(0).animation, secondWalk.Get());
    EXPECT_EQ(controller->GetStage(0).weight, 0.75f);
    // Names compare case-sensitively; no match leaves the stage idle with the new weight.
    controller->SetStageAnimationByName(String("Walk"), 2, 0.125f);
    EXPECT_EQ(controller->GetStage(2).animation, nullptr);
    EXPECT_EQ(controller->GetStage(2).weight, 0.125f);
}

TEST_F(AnimationControllerTest, ResetClearsStagesAndPhaseButKeepsTheData)
{
    controller->AppendAnimation(walk);
    controller->AppendFrame(Frame(walk, 0.0, 0.6));
    controller->AppendFrame(Frame(run, 0.4, 1.0));
    UpdateAt(0.5);
    int32_t frames = controller->GetFrameCount();
    // Afterwards run has two holders, the fixture's pointer and the frame that stays in the array.
    // A stage that kept its animation would make it three.
    controller->Reset();
    EXPECT_EQ(controller->GetStageCount(), 0);
    EXPECT_EQ(controller->TrackPhase, 0.0);
    EXPECT_EQ(controller->TrackPeriod, 1.0);
    EXPECT_EQ(controller->GetFrameCount(), frames);
    EXPECT_EQ(controller->GetAnimationCount(), 1);
    // The stages let their animations go.
    EXPECT_EQ(run->GetReferences(), 2);
}

TEST_F(AnimationControllerTest, UnattachedNodeControllerStillAdvancesItsTrack)
{
    // No node is attached, so there is nothing to pose, yet 0.5 s of a 2 s period still moves the
    // phase to 0.25. That is halfway between the keys at 0 and 0.5.
    Pointer<NodeAnimationController> node = new NodeAnimationController();
    node->TrackPeriod = 2.0;
    node->AppendFrame(Frame(walk, 0.0, 1.0));
    node->Update(0.5);
    EXPECT_NEAR(node->TrackPhase, 0.25, 1e-12);
    ASSERT_EQ(node->GetStageCount(), 1);
    EXPECT_NEAR(node->GetStage(0).fraction, 0.5, 1e-12);
}

TEST_F(AnimationControllerTest, LookupsReachTheAnimations)
{
    controller->SetName(String("mixer"));
    // The null entry comes first so that both the name search and the type collection have to get
    // past it to reach the real animations.
    controller->AppendAnimation(nullptr);
    controller->AppendAnimation(walk);
    controller->AppendAnimation(run);
    // The search covers the controller itself as well as the animations it holds.
    EXPECT_EQ(controller->FindObjectByName(String("mixer")), controller.Get());
    EXPECT_EQ(controller->FindObjectByName(String("run")), run.Get());
    EXPECT_EQ(controller->FindObjectByName(String("jump")), nullptr);
    ObjectArray found(4, 4);
    controller->CollectObjectsOfType(&NodeAnimation::TYPE, found);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], walk.Get());
    EXPECT_EQ(found[1], run.Get());
}

TEST_F(AnimationControllerTest, RecordMatchesGoldenBytesAndLoadsBack)
{
    Pointer<NodeAnimationController> node = new NodeAnimationController(String("camera"));
    Pointer<NodeAnimation> still = new NodeAnimation(String("still"));
    node->AppendAnimation(still);
    node->AppendAnimation(nullptr);
    // The numbers are exact in binary, so the loaded frame can be compared with EXPECT_EQ without
    // a tolerance.
    node->AppendFrame(Frame(still, 0.25, 0.75, ANIMATION_FRAME_PING_PONG, 2.0, 0.125));
    node->TrackPeriod = 12.5;
    node->TrackPhase = 0.3;
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(node), 0);

    Bytes expected;
    // The still animation is written in full at its first mention; the frame further down refers
    // to it by id alone. A null entry is written as -1. The period closes the record, and neither
    // the phase nor the stages are part of it.
    expected.NewObject(node->GetId(), "Qyx.NodeAnimationController", "camera").U8(1);
    expected.I32(2).NewObject(still->GetId(), "Qyx.NodeAnimation", "still").I32(0).I32(-1);
    expected.I32(1).I32(still->GetId()).I32(ANIMATION_FRAME_PING_PONG);
    F64(expected, 0.25);
    F64(expected, 0.75);
    F64(expected, 2.0);
    F64(expected, 0.125);
    F64(expected, 12.5);
    ASSERT_EQ(QyxTest::Written(stream), expected.data);

    std::unique_ptr<Stream> in(QyxTest::ReadStream(expected.data));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<NodeAnimationController> copy = static_cast<NodeAnimationController*>(object);
    ASSERT_EQ(copy->GetType(), &NodeAnimationController::TYPE);
    EXPECT_EQ(copy->TrackPeriod, 12.5);
    // The source had a phase of 0.3. It is not in the record, so a loaded controller begins at 0
    // with no stages.
    EXPECT_EQ(copy->TrackPhase, 0.0);
    EXPECT_EQ(copy->GetStageCount(), 0);
    ASSERT_EQ(copy->GetAnimationCount(), 2);
    EXPECT_EQ(copy->GetAnimation(0)->GetName(), "still");
    EXPECT_EQ(copy->GetAnimation(1), nullptr);
    ASSERT_EQ(copy->GetFrameCount(), 1);
    const AnimationFrame& frame = copy->GetFrame(0);
    // The frame's link must resolve to the very object in the animation list, not to a second
    // copy.
    EXPECT_EQ(frame.animation, copy->GetAnimation(0));
    EXPECT_EQ(frame.mode, ANIMATION_FRAME_PING_PONG);
    EXPECT_EQ(frame.start, 0.25);
    EXPECT_EQ(frame.end, 0.75);
    EXPECT_EQ(frame.speed, 2.0);
    EXPECT_EQ(frame.offset, 0.125);
}

TEST_F(AnimationControllerTest, BlendStageRecordIsALinkAndAWeight)
{
    BlendStage stage;
    stage.weight = 0.375f;
    // Set to show that key state stays out of the record: the expected bytes hold just the null
    // link and the weight.
    stage.keyIndex = 3;
    Stream stream(0, 64);
    ASSERT_EQ(stage.Save(stream), 0);
    Bytes expected;
    expected.I32(-1).F32(0.375f);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(expected.data));
    BlendStage copy;
    ASSERT_EQ(copy.Load(*in), 0);
    EXPECT_EQ(copy.weight, 0.375f);
    EXPECT_EQ(copy.animation, nullptr);
}

TEST_F(AnimationControllerTest, DamagedRecordsFailWithTheirMessages)
{
    // The record after the Object part: active, then the animation and frame data.
    auto Record = [](const std::function<void(Bytes&)>& body) {
        Bytes bytes;
        bytes.Text("mixer").I32(0).U8(1);
        body(bytes);
        return bytes.data;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string message;
        // A message that must not appear, or empty when there is nothing to rule out. It tells
        // apart failures that lie close together in the same frame.
        std::string notLogged;
    };
    // The counts of 1 and 1000 have no data behind them and are reported as bad counts, not as
    // failed elements. The last case gives the period 4 of its 8 bytes.
    std::vector<Case> cases;
    // A buffer where an animation belongs.
    cases.push_back({Record([](Bytes& b) { b.I32(1).NewObject(910, "Qyx.Vector3Buffer", "v").I32(0); }),
                     "Невозможно загрузить анимацию. Имя[mixer] ID[", ""});
    cases.push_back({Record([](Bytes& b) { b.I32(1); }), "Невозможно загрузить количество анимаций. ID[", ""});
    cases.push_back({Record([](Bytes& b) { b.I32(0).I32(1000); }),
                     "Невозможно загрузить количество фреймов анимаций. ID[", ""});
    // A frame cut after its mode.
    cases.push_back({Record([](Bytes& b) {
                         // No animations, one frame, a null link and a mode. The seven zeros then
                         // give 28 of the 32 bytes that start, end, speed and offset need, so the
                         // link loads and the numbers fail.
                         b.I32(0).I32(1).I32(-1).I32(1);
                         for (int i = 0; i < 7; ++i)
                             b.I32(0);
                     }),
                     "Невозможно загрузить фрейм анимаций. Имя[mixer] ID[", "Невозможно загрузить анимацию фрейма"});
    cases.push_back({Record([](Bytes& b) { b.I32(0).I32(0).I32(0); }), "Невозможно загрузить период трэка. ID[", ""});
    for (const Case& c : cases)
    {
        std::unique_ptr<Stream> in(QyxTest::ReadStream(c.bytes));
        Pointer<NodeAnimationController> node = new NodeAnimationController();
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(node->Load(*in), 1) << c.message;
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message)) << c.message;
        if (!c.notLogged.empty())
        {
            EXPECT_FALSE(QyxTest::Logged(log, LOG_ERROR, c.notLogged)) << c.message;
        }
    }
}

TEST_F(AnimationControllerTest, FrameCutAfterItsModeLogsTheDataMessage)
{
    Bytes bytes;
    // A null link and a mode, then 8 bytes, enough for start alone. The load must fail on the
    // missing numbers with the message for the data, as the link was read.
    bytes.I32(-1).I32(1).I32(0).I32(0);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(bytes.data));
    AnimationFrame frame;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(frame.Load(*in), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить данные стадии блендинга анимации."));
}

TEST_F(AnimationControllerTest, SaveFailuresNameTheField)
{
    Pointer<NodeAnimationController> node = new NodeAnimationController(String("n"));
    node->AppendFrame(Frame(nullptr, 0.0, 1.0));
    const std::string id = std::to_string(node->GetId());
    struct Case
    {
        // Bytes the stream can take. Each value lets the fields before the named one fit and stops
        // inside or right before it: 30 leaves 12 bytes for the 40-byte frame, and 58 leaves none
        // for the period.
        uint32_t room;
        std::string message;
    };
    // Object part 9 bytes, active 1, count 4, frame count 4, frame 40, period 8.
    const Case cases[] = {
        {10, "Невозможно сохранить количество анимаций. Имя[n] ID[" + id + "]"},
        {14, "Невозможно сохранить количество фреймов анимаций. Имя[n] ID[" + id + "]"},
        {30, "Невозможно сохранить фрейм анимаций. Имя[n] ID[" + id + "]"},
        {58, "Невозможно сохранить период трэка. Имя[n] ID[" + id + "]"},
    };
    for (const Case& c : cases)
    {
        // The stream must stay at this size for the save to fail, hence the 0 as second argument,
        // where the streams that are meant to grow pass a positive number.
        Stream stream(c.room, 0);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(node->Save(stream), 1) << c.room;
        EXPECT_TRUE(log->Contains(LOG_ERROR, c.message)) << c.room;
    }
}
