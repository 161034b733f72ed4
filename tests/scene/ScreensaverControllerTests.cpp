/*
 * Checks how a controller that cycles through camera shots picks the next one, how long each lasts
 * and how it is saved and loaded. Most tests build sets with MakeSet, put them in a controller and
 * call ChooseSet, Reset or Update, then look at the current set, the history, the elapsed time and
 * the renderer's camera. Where the exact choice matters, Script replaces the random source with a
 * fixed list. That source is static and so shared by all controllers, which is why the fixture
 * resets it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/NodeAnimationController.h"
#include "scene/ScreensaverController.h"
#include "scene/TargetCameraController.h"
#include "tests/scene/AnimationTestSupport.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using QyxTest::F64;

namespace
{

// A scripted generator: the values in order, then 0 for ever.
std::vector<int> g_script;
// Index of the next scripted value. Script sets it back to 0 together with the new list, because
// an old index would skip values or count the list as used up.
size_t g_next = 0;
int Scripted()
{
    return g_next < g_script.size() ? g_script[g_next++] : 0;
}

class ScreensaverControllerTest : public QyxTest::SceneGraphTest
{
protected:
    // The fixed seed makes whatever draws from std::rand see the same sequence in every run, so
    // the tests that set no script do not vary.
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        std::srand(1234);
    }
    // The source outlives the controllers, so without this a later test would go on drawing from
    // the script of an earlier one.
    void TearDown() override
    {
        ScreensaverController::SetRandomSource(nullptr);
        QyxTest::SceneGraphTest::TearDown();
    }

    // The random source is given as a plain function pointer, which cannot carry data. The list
    // and its index therefore live in globals that Scripted reads.
    static void Script(std::vector<int> values)
    {
        g_script = values;
        g_next = 0;
        ScreensaverController::SetRandomSource(&Scripted);
    }

    // A set whose camera moves with a track of cameraPeriod seconds and, when targetPeriod is
    // not 0, looks at a target moving with one of targetPeriod seconds.
    static ScreensaverSet MakeSet(double cameraPeriod, double targetPeriod = 0.0, double duration = 1.0)
    {
        ScreensaverSet set;
        set.camera = new Camera(String("eye"));
        // A period of 0 means that the controller is left out altogether, not that it gets a track
        // of length 0.
        if (cameraPeriod != 0.0)
        {
            Pointer<NodeAnimationController> path = new NodeAnimationController(String("path"));
            path->TrackPeriod = cameraPeriod;
            set.camera->AttachController(path);
        }
        if (targetPeriod != 0.0)
        {
            Pointer<Camera> target = new Camera(String("target"));
            Pointer<NodeAnimationController> move = new NodeAnimationController(String("move"));
            move->TrackPeriod = targetPeriod;
            target->AttachController(move);
            Pointer<TargetCameraController> aim = new TargetCameraController(String("aim"));
            aim->SetTarget(target);
            set.camera->AttachController(aim);
        }
        // This has to come after the attachments, since it searches the controllers the camera has
        // at that moment.
        set.FindControllers();
        // The stored duration is only a starting value: choosing the set can replace or lower it
        // according to the tracks.
        set.Duration = duration;
        return set;
    }

    static Pointer<ScreensaverController> WithSets(int32_t count, double period = 8.0)
    {
        // Each set has a camera track and no target, so with the default period every shot lasts 8
        // seconds, whatever MakeSet stored.
        Pointer<ScreensaverController> controller = new ScreensaverController(String("shots"));
        for (int32_t i = 0; i < count; ++i)
            controller->AppendSet(MakeSet(period));
        return controller;
    }

    static int Read(const Bytes& bytes, Pointer<Object>& out)
    {
        std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
        Object* object = nullptr;
        int result = stream->ReadObject(object);
        // The object goes to the caller's Pointer while the stream still exists. After a failed
        // read the tests expect null here, which also drops what the Pointer held before.
        out = object;
        return result;
    }
};

}

TEST_F(ScreensaverControllerTest, AFreshControllerShowsNothing)
{
    Pointer<ScreensaverController> controller = new ScreensaverController;
    EXPECT_EQ(controller->GetCurrentSet(), -1);
    EXPECT_EQ(controller->GetHistorySize(), ScreensaverController::NO_HISTORY);
    // With no set to show, time is not counted either: the elapsed time stays 0 after 5 seconds,
    // and choosing a set finds none.
    controller->Update(5.0);
    controller->ChooseSet();
    EXPECT_EQ(controller->GetCurrentSet(), -1);
    EXPECT_EQ(controller->GetElapsed(), 0.0);
    EXPECT_EQ(renderer->GetCamera(), nullptr);
}

TEST_F(ScreensaverControllerTest, TheRecordIsTheControllerPartAndTheSets)
{
    Pointer<ScreensaverController> controller = new ScreensaverController(String("shots"));
    ScreensaverSet set;
    set.StartTime = 2.5;
    set.Duration = 8.0;
    controller->AppendSet(set);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(controller), 0);
    Bytes expected;
    // After the controller part come the set count 1 and the camera link, here -1 because the set
    // has no camera.
    expected.NewObject(controller->GetId(), "Qyx.ScreensaverController", "shots").U8(1).I32(1).I32(-1);
    // The inner call appends first, so the start time 2.5 comes before the duration 8. Both are
    // doubles, not floats like the values in a node record.
    F64(F64(expected, 2.5), 8.0);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    // The same bytes load: the set without a camera is chosen and keeps its Duration.
    Pointer<Object> object;
    ASSERT_EQ(Read(expected, object), 0);
    ScreensaverController* loaded = static_cast<ScreensaverController*>(object.Get());
    ASSERT_EQ(loaded->GetSetCount(), 1);
    // Loading already chooses a set, and a set without a camera is not passed over.
    EXPECT_EQ(loaded->GetCurrentSet(), 0);
    EXPECT_EQ(loaded->GetSet(0).StartTime, 2.5);
    EXPECT_EQ(loaded->GetSet(0).Duration, 8.0);
    EXPECT_EQ(loaded->GetSet(0).camera, nullptr);

    // No sets at all: the load succeeds and nothing is current.
    Bytes empty;
    empty.NewObject(4, "Qyx.ScreensaverController", "none").U8(1).I32(0);
    ASSERT_EQ(Read(empty, object), 0);
    EXPECT_EQ(static_cast<ScreensaverController*>(object.Get())->GetCurrentSet(), -1);
}

TEST_F(ScreensaverControllerTest, LoadFindsTheCameraAndTargetControllersAndStartsASet)
{
    Pointer<ScreensaverController> controller = new ScreensaverController(String("shots"));
    // Tracks of 10 and 8 seconds with a stored duration of 3. All three differ, so the 8 found
    // after loading can only come from the target's track.
    controller->AppendSet(MakeSet(10.0, 8.0, 3.0));
    Pointer<Object> object = QyxTest::RoundTrip(controller);
    ASSERT_TRUE(object);
    ScreensaverController* loaded = static_cast<ScreensaverController*>(object.Get());
    ASSERT_EQ(loaded->GetSetCount(), 1);
    const ScreensaverSet& set = loaded->GetSet(0);
    ASSERT_TRUE(set.camera);
    ASSERT_TRUE(set.cameraController);
    ASSERT_TRUE(set.targetController);
    EXPECT_EQ(std::string(set.cameraController->GetName().GetText()), "path");
    EXPECT_EQ(std::string(set.targetController->GetName().GetText()), "move");
    // The controllers found must belong to the loaded camera and not to the one that was saved.
    EXPECT_EQ(set.cameraController->GetControlledObject(), set.camera.Get());
    // The shorter of the two tracks.
    EXPECT_EQ(set.Duration, 8.0);
    EXPECT_EQ(loaded->GetCurrentSet(), 0);
    // The first choice made by the load also hands the camera to the renderer, without any call to
    // Update.
    EXPECT_EQ(renderer->GetCamera(), set.camera.Get());
}

TEST_F(ScreensaverControllerTest, TheLastMatchingControllerWins)
{
    ScreensaverSet set = MakeSet(4.0, 6.0);
    // Attached later, so earlier in the list: the older ones come later and win.
    Pointer<NodeAnimationController> newer = new NodeAnimationController(String("newer"));
    set.camera->AttachController(newer);
    Pointer<TargetCameraController> blind = new TargetCameraController(String("blind"));
    Pointer<Camera> still = new Camera(String("still"));
    blind->SetTarget(still);
    set.camera->AttachController(blind);
    ScreensaverSet found;
    // Only the camera is given, so both controllers must come from the search. Its list now reads
    // blind, newer, aim, path: newer is found first and then replaced by path.
    found.camera = set.camera;
    found.FindControllers();
    EXPECT_EQ(std::string(found.cameraController->GetName().GetText()), "path");
    // The target of "blind" has no animation: the one found through "aim" stays.
    ASSERT_TRUE(found.targetController);
    EXPECT_EQ(std::string(found.targetController->GetName().GetText()), "move");
}

TEST_F(ScreensaverControllerTest, ChoicesAvoidTheLastHalfOfTheSets)
{
    // n = 4 remembers 2. The history is filled with 1 and 3; then 3 and 1 are refused and
    // 2 is taken; then 3 is refused again (still remembered) and 0 taken.
    Pointer<ScreensaverController> controller = WithSets(4);
    // The first choice uses 1 and 3 to fill the history, refuses 3 and 1 and takes 2. The second
    // refuses 3 and takes 0, and the third takes 3. The final 1 is not drawn.
    Script({1, 3, 3, 1, 2, 3, 0, 3, 1});
    controller->ChooseSet();
    EXPECT_EQ(controller->GetCurrentSet(), 2);
    ASSERT_EQ(controller->GetHistorySize(), 2u);
    // The oldest entry is first: 1 has dropped out, 3 has moved up and the new choice 2 is at the
    // end.
    EXPECT_EQ(controller->GetHistory()[0], 3u);
    EXPECT_EQ(controller->GetHistory()[1], 2u);
    controller->ChooseSet();
    EXPECT_EQ(controller->GetCurrentSet(), 0);
    EXPECT_EQ(controller->GetHistory()[0], 2u);
    EXPECT_EQ(controller->GetHistory()[1], 0u);
    // 3 has left the history: it may be shown now.
    controller->ChooseSet();
    EXPECT_EQ(controller->GetCurrentSet(), 3);

    // A changed number of sets gets a new history, filled at random again.
    controller->AppendSet(MakeSet(8.0));
    controller->AppendSet(MakeSet(8.0));
    // Six sets remember three. The history starts as 5, 2, 5, since the filling may repeat a
    // value; then 5 and 2 are refused and 1 is taken, which leaves 2, 5, 1.
    Script({5, 2, 5, 5, 2, 1});
    controller->ChooseSet();
    EXPECT_EQ(controller->GetHistorySize(), 3u);
    EXPECT_EQ(controller->GetCurrentSet(), 1);
    const uint32_t history[3] = {2, 5, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(controller->GetHistory()[i], history[i]) << i;
}

TEST_F(ScreensaverControllerTest, ThirteenSetsNeverRepeatWithinSevenChoices)
{
    Pointer<ScreensaverController> controller = WithSets(13);
    std::vector<int32_t> choices;
    for (int i = 0; i < 100; ++i)
    {
        controller->Reset();
        choices.push_back(controller->GetCurrentSet());
    }
    // Half of 13, rounded down, is 6. A choice differs from the six before it, so any seven in a
    // row are different, and that is the window the inner loop compares.
    EXPECT_EQ(controller->GetHistorySize(), 6u);
    for (size_t i = 0; i < choices.size(); ++i)
    {
        ASSERT_GE(choices[i], 0);
        ASSERT_LT(choices[i], 13);
        for (size_t j = i + 1; j < choices.size() && j < i + 7; ++j)
            EXPECT_NE(choices[i], choices[j]) << i << " " << j;
    }
}

TEST_F(ScreensaverControllerTest, TwoSetsAlternateAndOneIsAlwaysShown)
{
    Pointer<ScreensaverController> two = WithSets(2);
    two->ChooseSet();
    int32_t previous = two->GetCurrentSet();
    for (int i = 0; i < 20; ++i)
    {
        two->ChooseSet();
        // Two sets remember one, the set now showing, so only the other can be chosen.
        EXPECT_EQ(two->GetCurrentSet(), 1 - previous);
        previous = two->GetCurrentSet();
    }

    Pointer<ScreensaverController> one = WithSets(1);
    AnimationController* path = one->GetSet(0).cameraController;
    for (int i = 0; i < 3; ++i)
    {
        // The phase and the stage are put in by hand, so that the checks below can tell a real
        // restart from an animation that was never moved.
        path->TrackPhase = 0.6;
        path->SetStageAnimation(nullptr, 0, 1.0f);
        one->Reset();
        EXPECT_EQ(one->GetCurrentSet(), 0);
        // Its animation starts again from the beginning.
        EXPECT_EQ(path->TrackPhase, 0.0);
        EXPECT_EQ(path->GetStageCount(), 0);
    }
    // Half of one set rounds down to 0, so no history is made. With one, the only set would be
    // refused for ever.
    EXPECT_EQ(one->GetHistorySize(), ScreensaverController::NO_HISTORY);
}

TEST_F(ScreensaverControllerTest, ASwitchKeepsTheOvershootAndStartsTheNewShotThatFarIn)
{
    Pointer<ScreensaverController> controller = new ScreensaverController;
    controller->AppendSet(MakeSet(8.0));
    controller->AppendSet(MakeSet(8.0));
    // The value 1 fills the history of one entry and 0 is the first choice. At the switch the
    // history holds 0, so 1 is accepted at once.
    Script({1, 0, 1});
    controller->ChooseSet();
    ASSERT_EQ(controller->GetCurrentSet(), 0);
    EXPECT_EQ(renderer->GetCamera(), controller->GetSet(0).camera.Get());

    controller->Update(7.9);
    EXPECT_EQ(controller->GetCurrentSet(), 0);
    controller->Update(0.25);
    ASSERT_EQ(controller->GetCurrentSet(), 1);
    // 7.9 + 0.25 = 8.15 seconds, 0.15 more than the shot's 8. The rest is carried over, otherwise
    // every switch would lose a little time.
    EXPECT_NEAR(controller->GetElapsed(), 0.15, 1e-12);
    EXPECT_EQ(renderer->GetCamera(), controller->GetSet(1).camera.Get());
    AnimationController* path = controller->GetSet(1).cameraController;
    // The path has yet to get its own update of 0.25 in the same frame, so it is started that much
    // early: (0.15 - 0.25) / 8 = -0.1 / 8. A start at 0.15 / 8 would count the step twice.
    EXPECT_NEAR(path->TrackPhase, -0.1 / 8.0, 1e-12);
    // Its own update later in the frame brings it to where the shot now is.
    path->Update(0.25);
    EXPECT_NEAR(path->TrackPhase, 0.15 / 8.0, 1e-12);
}

TEST_F(ScreensaverControllerTest, OneSwitchPerUpdateHoweverLongTheStep)
{
    Pointer<ScreensaverController> controller = WithSets(3);
    controller->Reset();
    int32_t first = controller->GetCurrentSet();
    controller->Update(20.0);
    EXPECT_NE(controller->GetCurrentSet(), first);
    // One switch takes away one duration, 20 - 8 = 12. That is again longer than a shot, but the
    // next switch waits for the next call.
    EXPECT_NEAR(controller->GetElapsed(), 12.0, 1e-12);
    int32_t second = controller->GetCurrentSet();
    // A step of 0 is enough, since 12 seconds are already waiting. The second switch leaves 12 - 8
    // = 4, which is below 8, so the sequence has caught up.
    controller->Update(0.0);
    EXPECT_NE(controller->GetCurrentSet(), second);
    EXPECT_NEAR(controller->GetElapsed(), 4.0, 1e-12);

    // An inactive controller counts nothing.
    controller->SetActive(false);
    controller->Update(100.0);
    EXPECT_NEAR(controller->GetElapsed(), 4.0, 1e-12);
}

TEST_F(ScreensaverControllerTest, ASetTakesItsDurationFromItsTracks)
{
    // With a camera track its period counts, lowered to the target's if that is shorter, and the
    // stored value plays no part. The first two rows give 8 and 6 although 1 is stored.
    const struct
    {
        double camera, target, stored, duration;
    } cases[] = {
        {10.0, 8.0, 1.0, 8.0},
        {6.0, 8.0, 1.0, 6.0},
        {0.0, 8.0, 20.0, 8.0},  // no camera track: the stored value, lowered
        {0.0, 8.0, 5.0, 5.0},
        {0.0, 0.0, 3.5, 3.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.camera << " " << c.target << " " << c.stored);
        Pointer<ScreensaverController> controller = new ScreensaverController;
        controller->AppendSet(MakeSet(c.camera, c.target, c.stored));
        // The duration is settled when the set is chosen, so it is read only after this call.
        controller->ChooseSet();
        EXPECT_EQ(controller->GetSet(0).Duration, c.duration);
    }
}

TEST_F(ScreensaverControllerTest, DamagedRecordsFailTheLoad)
{
    const char* type = "Qyx.ScreensaverController";
    Bytes huge;
    // The count claims 2147483647 sets while the stream holds a single link, so it must be refused
    // before room is made for them.
    huge.NewObject(4, type, "s").U8(1).I32(0x7fffffff).I32(-1);
    // The camera link introduces a controller, which is no camera.
    Bytes wrong;
    wrong.NewObject(4, type, "s").U8(1).I32(1).NewObject(5, "Qyx.TargetCameraController", "aim").U8(1).I32(-1);
    // Both doubles are present, so the type of the linked object is the only thing wrong with this
    // record.
    F64(F64(wrong, 0.0), 1.0);
    // A camera, then the stream ends inside the set's doubles.
    Bytes cut;
    cut.NewObject(4, type, "s").U8(1).I32(1).NewObject(5, "Qyx.Camera", "eye").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    cut.F32(0.78f).F32(0.1f).F32(1000.0f);
    // The start time is complete, but only 4 of the duration's 8 bytes follow.
    F64(cut, 0.0).I32(0);
    const struct
    {
        // The detail is the message logged for the set itself, ahead of the controller's own. It
        // is null for the huge count, where no set is read.
        const Bytes* bytes;
        const char* detail;
        const char* message;
    } cases[] = {
        {&huge, nullptr, "Невозможно загрузить количество сетов. ID["},
        {&wrong, "Невозможно загрузить камеру сета контроллера скринсейвера.", "Невозможно загрузить сет. Имя[s] ID["},
        {&cut, "Невозможно загрузить данные сета контроллера скринсейвера.", "Невозможно загрузить сет. Имя[s] ID["},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        QyxTest::ScopedLogCapture log;
        Pointer<Object> object;
        EXPECT_NE(Read(*c.bytes, object), 0);
        EXPECT_EQ(object, nullptr);
        if (c.detail)
        {
            EXPECT_TRUE(log->Contains(LOG_ERROR, c.detail));
        }
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message));
        // A failed load must not have chosen a set, not even in the last case, where the camera
        // itself was read in full.
        EXPECT_EQ(renderer->GetCamera(), nullptr);
    }
}
