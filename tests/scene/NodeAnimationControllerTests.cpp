/*
 * Checks how a node animation controller blends its stages into the transform of its node, and how
 * a skeleton controller drives a set of such controllers as its bones. Most controller tests set
 * the track phase by hand and update with a zero step, so the sampled key and fraction are known
 * exactly. The skeleton tests cover handing stages down to the bones, running bones that are kept
 * inactive, refusing bone links that would make a loop, and the stored record with its failure
 * messages. The skeleton's bones have tracks of their own, so their phase and period can differ
 * from the skeleton's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "scene/Node.h"
#include "scene/NodeAnimationController.h"
#include "scene/SceneNode.h"
#include "scene/SkeletonAnimationController.h"
#include "scene/SoundNodeAnimation.h"
#include "scene/Vector3Buffer.h"
#include "tests/scene/AnimationTestSupport.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using QyxTest::F64;
using QyxTest::NodeKey;

namespace
{

// Sine and cosine of 45 degrees; as z and w of a quaternion they make a quarter turn about z.
const float HALF_SQRT2 = 0.70710678f;

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The range 0 to 1 covers the whole track, so the track phase serves directly as the time at which
// keys are looked up.
AnimationFrame WholeTrack(Animation* animation)
{
    AnimationFrame frame;
    frame.animation = animation;
    frame.start = 0.0;
    frame.end = 1.0;
    return frame;
}

class NodeAnimationControllerTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        node = new Node(String("node"));
        controller = new NodeAnimationController();
        // With a period of 1 a time step equals a phase step: Update(0.125) moves the phase by
        // 0.125.
        controller->TrackPeriod = 1.0;
        node->AttachController(controller);
        // Along x from 0 to 2 in the first half of the axis.
        slide = QyxTest::MakeNodeAnimation("slide", {{0.0, Vector3(0, 0, 0)}, {0.5, Vector3(2, 0, 0)}});
        // Both keys hold the same value, so the sample is (0, 4, 0) wherever between them it is
        // taken, and the y axis shows this stage's share alone.
        hold = QyxTest::MakeNodeAnimation("hold", {{0.0, Vector3(0, 4, 0)}, {0.5, Vector3(0, 4, 0)}});
    }
    void TearDown() override
    {
        // The fixture's own references go before the base TearDown, so none of these objects is
        // kept alive past it by a member.
        node = nullptr;
        controller = nullptr;
        slide = hold = nullptr;
        QyxTest::SceneGraphTest::TearDown();
    }

    // Sets the previous value that the first stage blends against, with no rotation and unit
    // scale.
    void StartAt(const Vector3& translation)
    {
        node->SetLocalTransform(Transform(translation, Quaternion(), Vector3(1, 1, 1)));
    }
    // The zero default step leaves the phase where it was put, so the sample is taken exactly
    // there.
    void UpdateAt(double phase, double dt = 0.0)
    {
        controller->TrackPhase = phase;
        controller->Update(dt);
    }

    Pointer<Node> node;
    Pointer<NodeAnimationController> controller;
    Pointer<NodeAnimation> slide;
    Pointer<NodeAnimation> hold;
};

}

TEST_F(NodeAnimationControllerTest, OneStageAtFullWeightReplacesTheTransform)
{
    controller->AppendFrame(WholeTrack(slide));
    // A start value far from the animation, so that any share of it left over at full weight would
    // show.
    StartAt(Vector3(9, 9, 9));
    // Cleared beforehand so that the check below proves that Update raised it again.
    node->SetUpdateWorldTransform(false);
    // Local time 0.125: key 0, fraction 0.25.
    UpdateAt(0.125);
    const Transform& local = node->GetLocalTransform();
    // The fraction 0.125 / 0.5 = 0.25 of the way from 0 to 2 gives 0.5.
    ExpectVector(local.translation, Vector3(0.5f, 0, 0));
    ExpectVector(local.scale, Vector3(1, 1, 1));
    // Both flags must be off after a write, even though this rotation is in fact the identity;
    // code that trusts a flag left on would skip the new values.
    EXPECT_FALSE(local.isIdentity);
    EXPECT_FALSE(local.isRotationIdentity);
    EXPECT_TRUE(node->GetUpdateWorldTransform());

    // dt = 0 again at weight 1: the same result.
    controller->Update(0.0);
    ExpectVector(node->GetLocalTransform().translation, Vector3(0.5f, 0, 0));
}

TEST_F(NodeAnimationControllerTest, TwoStagesBlendInTurnAndKeepAShareOfThePreviousValue)
{
    // Both stages have weight 0.5 here and are applied one after the other, each to the result of
    // the one before. For x: 8 becomes 8 x 0.5 + 0.5 x 0.5 = 4.25, then 4.25 x 0.5 + 0 = 2.125.
    // For y: 0 stays 0, then 4 x 0.5 = 2.
    controller->AppendFrame(WholeTrack(slide));
    controller->AppendFrame(WholeTrack(hold));
    StartAt(Vector3(8, 0, 0));
    UpdateAt(0.125);
    // 0.25 previous + 0.25 sample 0 + 0.5 sample 1.
    ExpectVector(node->GetLocalTransform().translation, Vector3(2.125f, 2, 0));
    // A zero step repeats the blend and moves further towards the last stage's sample.
    controller->Update(0.0);
    // The same two steps from the new value: x goes 2.125, 1.3125, 0.65625 and y goes 2, 1, 2.5.
    // Repeating an update is therefore harmless at full weight but not below it.
    ExpectVector(node->GetLocalTransform().translation, Vector3(0.65625f, 2.5f, 0));
}

TEST_F(NodeAnimationControllerTest, NoStageRewritesTheNodesOwnValues)
{
    StartAt(Vector3(1, 2, 3));
    Transform identity;
    // Replaces the translation set above, so the values expected after the update are those of the
    // identity.
    node->SetLocalTransform(identity);
    node->SetUpdateWorldTransform(false);
    controller->Update(0.1);
    const Transform& local = node->GetLocalTransform();
    EXPECT_EQ(local.translation, Vector3(0, 0, 0));
    EXPECT_EQ(local.rotation, Quaternion());
    EXPECT_EQ(local.scale, Vector3(1, 1, 1));
    // Update writes the transform back even with no stage to sample: the values stay, but the
    // identity flags end up off and the world transform is due for an update.
    EXPECT_FALSE(local.isIdentity);
    EXPECT_FALSE(local.isRotationIdentity);
    EXPECT_TRUE(node->GetUpdateWorldTransform());
}

TEST_F(NodeAnimationControllerTest, RotationAndScaleInterpolate)
{
    // A quarter turn about z stored with a negative w: the dot product with the identity is
    // negative, so the shorter arc runs through an eighth turn.
    Pointer<NodeAnimation> turn = QyxTest::MakeNodeAnimation(
        "turn", {{0.0, Vector3(), Quaternion(), Vector3(1, 1, 1)},
                 {0.5, Vector3(), Quaternion(0, 0, -HALF_SQRT2, -HALF_SQRT2), Vector3(3, 5, 1)}});
    // Phase 0.25 lies halfway between the keys at 0 and 0.5. Scale goes from (1, 1, 1) to (3, 5,
    // 1), hence (2, 3, 1).
    controller->AppendFrame(WholeTrack(turn));
    UpdateAt(0.25);
    const Transform& local = node->GetLocalTransform();
    // Sine and cosine of 22.5 degrees, half the angle of an eighth turn. Magnitudes are compared
    // because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(local.rotation.z), 0.38268343f, 1e-5);
    EXPECT_NEAR(std::fabs(local.rotation.w), 0.92387953f, 1e-5);
    // Equal signs of z and w fix the direction of the turn, which the magnitudes above leave open.
    EXPECT_GT(local.rotation.z * local.rotation.w, 0.0f);
    EXPECT_NEAR(local.rotation.x, 0.0f, 1e-6);
    ExpectVector(local.scale, Vector3(2, 3, 1));
}

TEST_F(NodeAnimationControllerTest, StagesThatCannotBeSampledContributeNothing)
{
    StartAt(Vector3(7, 0, 0));
    // Key indices left by a four-key animation, then a two-key one in the stage.
    Pointer<NodeAnimation> longer = QyxTest::MakeTimedAnimation("long", {0, 0.25, 0.5, 0.75});
    controller->AppendFrame(WholeTrack(longer));
    UpdateAt(0.8);
    // Phase 0.8 lies past the key at 0.75, so the stage now remembers index 3, which the two-key
    // animation put in next does not have.
    ASSERT_EQ(controller->GetStage(0).keyIndex, 3u);
    controller->SetStageAnimation(slide, 0, 1.0f);
    // Set again because the update at 0.8 has overwritten it.
    StartAt(Vector3(7, 0, 0));
    // The zero period belongs to the setup that leaves the old key index in the stage. At weight 1
    // a sample of the slide would give an x from 0 to 2, so the 7 that stays shows the stage was
    // passed over.
    controller->TrackPeriod = 0.0;
    controller->Update(0.0);
    ExpectVector(node->GetLocalTransform().translation, Vector3(7, 0, 0));

    // Sound keys are no node keys.
    Pointer<SoundNodeAnimation> cue = new SoundNodeAnimation(String("cue"));
    cue->AppendKey(new SoundNodeKeyframe());
    controller->SetStageAnimation(cue, 0, 1.0f);
    // An animation without a single key, put into a second stage that the call creates. Neither it
    // nor the sound cue may pull x away from 7.
    controller->SetStageAnimation(new NodeAnimation(), 1, 1.0f);
    controller->Update(0.0);
    ExpectVector(node->GetLocalTransform().translation, Vector3(7, 0, 0));
}

TEST_F(NodeAnimationControllerTest, ControlledObjectOfAnotherClassIsLeftAlone)
{
    Pointer<Vector3Buffer> buffer = new Vector3Buffer(1, nullptr);
    Pointer<NodeAnimationController> other = new NodeAnimationController();
    other->TrackPeriod = 1.0;
    other->AppendFrame(WholeTrack(slide));
    buffer->AttachController(other);
    other->Update(0.125);
    // The track still advances; just the writing is left out when the controlled object is not a
    // node.
    EXPECT_NEAR(other->TrackPhase, 0.125, 1e-12);
    EXPECT_EQ(buffer->GetElements()[0], Vector3(0, 0, 0));
}

TEST_F(NodeAnimationControllerTest, TheWorldTransformFollowsInTheSameUpdate)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    root->SetLocalTransform(Transform(Vector3(0, 0, 10), Quaternion(), Vector3(1, 1, 1)));
    root->AttachChild(node);
    controller->AppendFrame(WholeTrack(slide));
    controller->TrackPhase = 0.0;
    // The step moves the phase to 0.125, which puts the node at x 0.5 under a parent at z 10.
    // Controllers must run before world transforms are composed, or the world position would lag
    // one update behind.
    root->UpdateSubtree(0.125, true);
    ExpectVector(node->GetWorldTransform().translation, Vector3(0.5f, 0, 10));
}

namespace
{

// A skeleton of three bone nodes, each with its own controller kept inactive in its node's
// list, and animations of its own.
class SkeletonTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        skeleton = new SkeletonAnimationController(String("skeleton"));
        for (int i = 0; i < 3; ++i)
        {
            bones[i] = new Node(String(("bone" + std::to_string(i)).c_str()));
            boneControllers[i] = new NodeAnimationController();
            // An active bone controller would be run by its node as well as by the skeleton and
            // would advance twice in a frame. The skeleton switches it on for its own run.
            boneControllers[i]->SetActive(false);
            bones[i]->AttachController(boneControllers[i]);
            ASSERT_EQ(skeleton->AppendBoneController(boneControllers[i]), 0);
        }
    }
    void TearDown() override
    {
        skeleton = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            bones[i] = nullptr;
            boneControllers[i] = nullptr;
        }
        QyxTest::SceneGraphTest::TearDown();
    }

    Pointer<SkeletonAnimationController> skeleton;
    Pointer<Node> bones[3];
    Pointer<NodeAnimationController> boneControllers[3];
};

}

TEST_F(SkeletonTest, StageAnimationReachesEveryBone)
{
    Pointer<NodeAnimation> pose = QyxTest::MakeTimedAnimation("pose", {0});
    // Stage 1 is set while there are no stages at all, so skeleton and bones both have to grow to
    // two.
    skeleton->SetStageAnimation(pose, 1, 0.4f);
    ASSERT_EQ(skeleton->GetStageCount(), 2);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(boneControllers[i]->GetStageCount(), 2) << i;
        EXPECT_EQ(boneControllers[i]->GetStage(1).animation, pose.Get());
        EXPECT_EQ(boneControllers[i]->GetStage(1).weight, 0.4f);
    }
    // Weights go to the bones that have the stage.
    boneControllers[2]->RemoveAllStages();
    skeleton->SetStageWeight(1, 0.9f);
    EXPECT_EQ(skeleton->GetStage(1).weight, 0.9f);
    EXPECT_EQ(boneControllers[0]->GetStage(1).weight, 0.9f);
    EXPECT_EQ(boneControllers[2]->GetStageCount(), 0);
}

TEST_F(SkeletonTest, StageAnimationByNameUsesEachBonesOwnAnimation)
{
    Pointer<NodeAnimation> own0 = QyxTest::MakeTimedAnimation("wave", {0});
    Pointer<NodeAnimation> own1 = QyxTest::MakeTimedAnimation("wave", {0});
    Pointer<NodeAnimation> other = QyxTest::MakeTimedAnimation("bow", {0});
    boneControllers[0]->AppendAnimation(own0);
    // The wanted name comes second in this bone's list, so the search must go by name and not take
    // the first animation.
    boneControllers[1]->AppendAnimation(other);
    boneControllers[1]->AppendAnimation(own1);
    boneControllers[2]->AppendAnimation(other);
    // This bone has no animation named wave. The stage filled beforehand shows what a failed
    // search does to it.
    boneControllers[2]->SetStageAnimation(other, 0, 0.3f);

    skeleton->SetStageAnimationByName(String("wave"), 0, 1.0f);
    EXPECT_EQ(boneControllers[0]->GetStage(0).animation, own0.Get());
    EXPECT_EQ(boneControllers[0]->GetStage(0).weight, 1.0f);
    EXPECT_EQ(boneControllers[1]->GetStage(0).animation, own1.Get());
    EXPECT_EQ(boneControllers[1]->GetStage(0).weight, 1.0f);
    // No match: the stage is emptied and keeps its weight.
    EXPECT_EQ(boneControllers[2]->GetStage(0).animation, nullptr);
    EXPECT_EQ(boneControllers[2]->GetStage(0).weight, 0.3f);
    // The skeleton owns no animation of that name.
    ASSERT_EQ(skeleton->GetStageCount(), 1);
    EXPECT_EQ(skeleton->GetStage(0).animation, nullptr);
}

TEST_F(SkeletonTest, UpdateRunsTheBonesAndSwitchesThemOffAgain)
{
    Pointer<NodeAnimation> rise = QyxTest::MakeNodeAnimation("rise", {{0.0, Vector3(0, 0, 0)}, {0.5, Vector3(0, 2, 0)}});
    skeleton->TrackPeriod = 1.0;
    skeleton->AppendFrame(WholeTrack(rise));
    for (int i = 0; i < 3; ++i)
    {
        // Twice the skeleton's period: the same step of 0.25 moves a bone's phase by 0.125 and the
        // skeleton's by 0.25, so a bone that merely copied the skeleton's phase would be caught.
        boneControllers[i]->TrackPeriod = 2.0;
        boneControllers[i]->AppendFrame(WholeTrack(rise));
    }
    // The nodes' own runs skip the inactive bone controllers.
    bones[0]->UpdateSubtree(0.25, true);
    EXPECT_EQ(boneControllers[0]->TrackPhase, 0.0);

    skeleton->Update(0.25);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(boneControllers[i]->IsActive()) << i;
        EXPECT_EQ(boneControllers[i]->GetStage(0).animation, rise.Get());
        // The bone's own track: phase 0.125, fraction 0.25.
        EXPECT_NEAR(boneControllers[i]->TrackPhase, 0.125, 1e-12);
        // 0.125 / 0.5 = 0.25 of the way up to 2 is 0.5.
        ExpectVector(bones[i]->GetLocalTransform().translation, Vector3(0, 0.5f, 0));
    }
    EXPECT_NEAR(skeleton->TrackPhase, 0.25, 1e-12);

    // An inactive skeleton must not run its bones either; another run would have taken their phase
    // to 0.25.
    skeleton->SetActive(false);
    skeleton->Update(0.25);
    EXPECT_NEAR(boneControllers[0]->TrackPhase, 0.125, 1e-12);
}

TEST_F(SkeletonTest, ResetEmptiesTheBonesStagesButNotTheirPhase)
{
    skeleton->SetStageAnimation(QyxTest::MakeTimedAnimation("pose", {0}), 0, 1.0f);
    // Phases that differ from 0 and from each other, so it is clear which of them Reset puts back.
    boneControllers[1]->TrackPhase = 0.6;
    skeleton->TrackPhase = 0.3;
    skeleton->Reset();
    EXPECT_EQ(skeleton->GetStageCount(), 0);
    EXPECT_EQ(skeleton->TrackPhase, 0.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boneControllers[i]->GetStageCount(), 0);
    EXPECT_EQ(boneControllers[1]->TrackPhase, 0.6);
}

TEST_F(SkeletonTest, OnlyASkeletonThatWouldRunItselfIsRefusedAsABone)
{
    // Code 3 is the refusal. The skeleton would be its own bone and would run itself without end.
    EXPECT_EQ(skeleton->AppendBoneController(skeleton), 3);
    // A skeleton of its own is a bone like any other.
    Pointer<SkeletonAnimationController> other = new SkeletonAnimationController();
    EXPECT_EQ(skeleton->AppendBoneController(other), 0);
    EXPECT_EQ(skeleton->GetBoneControllerCount(), 4);
    // One that runs this skeleton through its bones, directly or further down, is not.
    Pointer<SkeletonAnimationController> outer = new SkeletonAnimationController();
    // The chain is now outer, skeleton, other. Adding outer to other would close it through three
    // controllers, adding skeleton through two, so the check has to follow the bones all the way
    // down.
    ASSERT_EQ(outer->AppendBoneController(skeleton), 0);
    EXPECT_EQ(other->AppendBoneController(outer), 3);
    EXPECT_EQ(other->AppendBoneController(skeleton), 3);
    EXPECT_EQ(other->GetBoneControllerCount(), 0);
    // The accepted nesting runs: every level switches its bones off again.
    skeleton->SetActive(true);
    // Runs the three plain bones and the nested skeleton, which must be inactive afterwards like
    // any bone.
    skeleton->Update(0.1);
    EXPECT_FALSE(other->IsActive());
    // What holds itself through its bones would leak: the graph is taken apart instead.
    ReleaseObjectGraph(outer);
    // The test still holds outer, yet its bone list is emptied: release cuts the links even in
    // objects that stay alive.
    EXPECT_EQ(outer->GetBoneControllerCount(), 0);
}

TEST_F(SkeletonTest, RecordMatchesGoldenBytesAndLoadsBack)
{
    Pointer<SkeletonAnimationController> small = new SkeletonAnimationController(String("s"));
    small->TrackPeriod = 3.0;
    Pointer<NodeAnimationController> bone = new NodeAnimationController(String("b"));
    bone->SetActive(false);
    small->AppendBoneController(bone);
    // An empty slot is allowed and counted. It is stored as -1 in place of an object, so the
    // positions of the other bones survive the round trip.
    small->AppendBoneController(nullptr);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(small), 0);

    Bytes expected;
    expected.NewObject(small->GetId(), "Qyx.SkeletonAnimationController", "s").U8(1).I32(0).I32(0);
    F64(expected, 3.0);
    // The bone is written in full at its first mention. Its active byte is 0, and since it is a
    // plain controller its part ends after the period, with no bone count.
    expected.I32(2).NewObject(bone->GetId(), "Qyx.NodeAnimationController", "b").U8(0).I32(0).I32(0);
    F64(expected, 0.0);
    expected.I32(-1);
    ASSERT_EQ(QyxTest::Written(stream), expected.data);

    std::unique_ptr<Stream> in(QyxTest::ReadStream(expected.data));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<SkeletonAnimationController> copy = static_cast<SkeletonAnimationController*>(object);
    EXPECT_EQ(copy->TrackPeriod, 3.0);
    ASSERT_EQ(copy->GetBoneControllerCount(), 2);
    ASSERT_NE(copy->GetBoneController(0), nullptr);
    EXPECT_EQ(copy->GetBoneController(0)->GetName(), "b");
    EXPECT_FALSE(copy->GetBoneController(0)->IsActive());
    EXPECT_EQ(copy->GetBoneController(1), nullptr);
}

TEST_F(SkeletonTest, DamagedBoneListsAreRefused)
{
    // Writes a valid skeleton up to and including its period. Each case continues with the bone
    // count, or stops there.
    auto Record = [](int32_t id) {
        Bytes bytes;
        bytes.NewObject(id, "Qyx.SkeletonAnimationController", "s").U8(1).I32(0).I32(0);
        F64(bytes, 1.0);
        return bytes;
    };
    struct Case
    {
        Bytes bytes;
        std::string message;
    };
    std::vector<Case> cases;
    // Itself as its own bone: it would run itself for ever.
    cases.push_back({Record(920).I32(1).I32(920), "Невозможно загрузить контроллер анимации костей. Имя[s] ID["});
    // A skeleton whose bone is a skeleton that has it as its bone.
    {
        Bytes outer = Record(925);
        outer.I32(1).NewObject(926, "Qyx.SkeletonAnimationController", "t").U8(1).I32(0).I32(0);
        F64(outer, 1.0);
        // The inner skeleton names 925 as its bone while 925 is still loading, so the loop must be
        // found before either of them is complete.
        outer.I32(1).I32(925);
        cases.push_back({outer, "Невозможно загрузить контроллер анимации костей. Имя[s] ID["});
    }
    // A node where a controller belongs.
    cases.push_back({Record(921).I32(1).NewObject(922, "Qyx.Node", "n"),
                     "Невозможно загрузить контроллер анимации костей. Имя[s] ID["});
    // A count of 100 with no bytes behind it. The message is the one for the count, so it is
    // refused there and not at the first bone.
    cases.push_back({Record(923).I32(100), "Невозможно загрузить количество контроллеров анимации костей. ID["});
    cases.push_back({Record(924), "Невозможно загрузить количество контроллеров анимации костей. ID["});
    for (const Case& c : cases)
    {
        std::unique_ptr<Stream> in(QyxTest::ReadStream(c.bytes.data));
        QyxTest::ScopedLogCapture log;
        Object* object = nullptr;
        EXPECT_NE(in->ReadObject(object), 0) << c.message;
        // A refused skeleton must not reach the caller, not even in part.
        EXPECT_EQ(object, nullptr);
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message)) << c.message;
    }
}

TEST_F(SkeletonTest, SaveFailuresNameTheField)
{
    const std::string id = std::to_string(skeleton->GetId());
    // Object part 17 bytes, active 1, two counts 8, period 8: the bone count at 34.
    struct Case
    {
        uint32_t room;
        std::string message;
    };
    // With 34 bytes of room nothing is left for the bone count. With 40 the count fits and ends at
    // 38, and the two bytes left are too few even for the first bone's id.
    const Case cases[] = {
        {34, "Невозможно сохранить количество контроллеров анимации костей. Имя[skeleton] ID[" + id + "]"},
        {40, "Невозможно сохранить контроллер анимации костей. Имя[skeleton] ID[" + id + "]"},
    };
    for (const Case& c : cases)
    {
        // A growth of 0 keeps the stream at the given room, so the write that crosses the limit
        // fails. Save is called directly, so no id or class name comes before the 34 bytes counted
        // above.
        Stream stream(c.room, 0);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(skeleton->Save(stream), 1);
        EXPECT_TRUE(log->Contains(LOG_ERROR, c.message)) << c.room;
    }
}
