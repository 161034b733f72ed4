/*
 * Feeds timed play and stop keys to a SoundNodeAnimationController and checks the audio library
 * calls it causes and the enabled flag of its sound node. The fixture loads a tiny sound that gets
 * stream 7, attaches a controller with a one second track and forgets the calls made so far. A
 * test then lays keys on the track as frames, steps the controller by seconds and compares the
 * recorded calls in order. The last tests cover detaching, release and the saved record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "audio/AudioLibrary.h"
#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/SoundNode.h"
#include "scene/SoundNodeAnimation.h"
#include "scene/SoundNodeAnimationController.h"
#include "tests/scene/AnimationTestSupport.h"
#include "tests/scene/AudioCallRecorder.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using QyxTest::F64;
using Calls = std::vector<std::string>;

namespace
{

struct Cue
{
    double time;
    bool play;
};

// The keys go in as listed, so callers write their times in ascending order. The raw pointer is
// for the caller to hand to a controller or a Pointer.
SoundNodeAnimation* MakeCues(const char* name, const std::vector<Cue>& cues)
{
    SoundNodeAnimation* animation = new SoundNodeAnimation(String(name));
    for (const Cue& cue : cues)
    {
        SoundNodeKeyframe* key = new SoundNodeKeyframe();
        key->time = cue.time;
        key->play = cue.play;
        animation->AppendKey(key);
    }
    return animation;
}

// Start and end are phases of the track, fractions of its period and not seconds. With a period of
// 2.0, an end of 0.5 is reached after one second.
AnimationFrame Window(Animation* animation, double start, double end)
{
    AnimationFrame frame;
    frame.animation = animation;
    frame.start = start;
    frame.end = end;
    frame.mode = ANIMATION_FRAME_LOOP;
    frame.speed = 1.0;
    return frame;
}

class SoundNodeAnimationControllerTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        // The recorder must exist before the sound loads, since the stream number checked below
        // comes from it.
        audio.reset(new QyxTest::AudioCallRecorder);
        node = new SoundNode(String("bell"));
        MemoryFile* file = new MemoryFile(String("bell.ogg"));
        file->SetSource(new uint8_t[4]{'O', 'g', 'g', 'S'}, 4);
        Directory* archive = new Directory(String("Media.rar2"));
        archive->AttachFile(file);
        FileManager::GetRoot()->AttachDirectory(archive);
        ASSERT_EQ(node->LoadSound(file, false), 0);
        ASSERT_EQ(node->GetStream(), 7u);
        cue = new SoundNodeAnimationController(String("cue"));
        cue->TrackPeriod = 1.0;
        node->AttachController(cue);
        // Drops the calls of the load, so that a test's expected list starts with what the
        // controller does.
        audio->Clear();
    }
    void TearDown() override
    {
        // Controller and node go while the recorder still takes calls, because releasing the node
        // frees its stream.
        cue = nullptr;
        node = nullptr;
        audio.reset();
        QyxTest::SceneGraphTest::TearDown();
    }

    // One window over the whole track playing the animation.
    void Play(Animation* animation)
    {
        cue->AppendAnimation(animation);
        cue->AppendFrame(Window(animation, 0.0, 1.0));
    }

    Pointer<SoundNode> node;
    Pointer<SoundNodeAnimationController> cue;
    std::unique_ptr<QyxTest::AudioCallRecorder> audio;
};

// Expected when a play key rules and the channel reports inactive: the 1 restarts the sound from
// its beginning, the 0 lets it go on from where it is.
const Calls START = {"BASS_ChannelIsActive(7)", "BASS_ChannelPlay(7, 1)", "BASS_ChannelPlay(7, 0)"};
const Calls GO_ON = {"BASS_ChannelIsActive(7)", "BASS_ChannelPlay(7, 0)"};
// An active channel gets one stop more than one that is already silent.
const Calls STOP = {"BASS_ChannelIsActive(7)", "BASS_ChannelStop(7)", "BASS_ChannelStop(7)"};
const Calls STAY_STOPPED = {"BASS_ChannelIsActive(7)", "BASS_ChannelStop(7)"};

}

TEST_F(SoundNodeAnimationControllerTest, KeysStartStopAndRestartTheSound)
{
    Play(MakeCues("ring", {{0.0, true}, {0.5, false}}));
    const struct
    {
        // Seconds to advance. The rows add up to 0.1, 0.2, 0.6, 0.8 and 1.1, and the last wraps to
        // phase 0.1.
        double dt;
        uint32_t active;
        Calls calls;
        bool enabled;
    } steps[] = {
        {0.1, AUDIO_INACTIVE, START, true},       // phase 0.1: the first key, not yet playing
        {0.1, AUDIO_PLAYING, GO_ON, true},        // phase 0.2: still playing, goes on
        {0.4, AUDIO_PLAYING, STOP, false},        // phase 0.6: the stop key
        {0.2, AUDIO_INACTIVE, STAY_STOPPED, false},
        {0.3, AUDIO_INACTIVE, START, true},       // phase 0.1 of the next pass: from the beginning
    };
    for (const auto& step : steps)
    {
        // Taken before the step, so a failure names the phase the step started from.
        SCOPED_TRACE(cue->TrackPhase);
        audio->Clear();
        audio->SetActive(step.active);
        cue->Update(step.dt);
        EXPECT_EQ(audio->Calls(), step.calls);
        EXPECT_EQ(node->IsEnabled(), step.enabled);
    }
}

TEST_F(SoundNodeAnimationControllerTest, ALoneStopKeyKeepsTheSoundSilent)
{
    Play(MakeCues("mute", {{0.25, false}}));
    for (int i = 0; i < 3; ++i)
    {
        audio->Clear();
        cue->Update(0.3);
        EXPECT_EQ(audio->Calls(), STAY_STOPPED);
        EXPECT_FALSE(node->IsEnabled());
    }
    // The disabled node then makes no call of its own in the frame.
    audio->Clear();
    // The loop ended at phase 0.9, so this step wraps to 0.2, ahead of the key at 0.25, and the
    // lone key still rules.
    node->UpdateSubtree(0.3, true);
    EXPECT_EQ(audio->Calls(), STAY_STOPPED);
}

TEST_F(SoundNodeAnimationControllerTest, WithoutACurrentKeyTheSoundPlays)
{
    // No frame: no stage ever holds an animation.
    node->SetEnabled(false);
    // With no key to follow, the controller enables the node again and starts the sound. The node
    // was disabled first to make that visible.
    cue->Update(0.5);
    EXPECT_EQ(audio->Calls(), START);
    EXPECT_TRUE(node->IsEnabled());

    // A stage holding keys of another kind is passed over as well.
    Pointer<SoundNodeAnimationController> other = new SoundNodeAnimationController;
    Animation* path = QyxTest::MakeTimedAnimation("path", {0.0, 0.5});
    other->TrackPeriod = 1.0;
    other->AppendAnimation(path);
    other->AppendFrame(Window(path, 0.0, 1.0));
    node->AttachController(other);
    audio->Clear();
    audio->SetActive(AUDIO_PLAYING);
    // Phase 0.6 is past the second key at 0.5, so the stage does hold a current key, at index 1.
    // Its kind is what makes the controller pass it over.
    other->Update(0.6);
    ASSERT_EQ(other->GetStageCount(), 1);
    EXPECT_EQ(other->GetStage(0).keyIndex, 1u);
    EXPECT_EQ(audio->Calls(), GO_ON);
    node->RemoveAllControllers();
}

TEST_F(SoundNodeAnimationControllerTest, DuringACrossFadeTheSecondStageDecides)
{
    Pointer<SoundNodeAnimation> on = MakeCues("on", {{0.0, true}});
    Pointer<SoundNodeAnimation> off = MakeCues("off", {{0.0, false}});
    cue->AppendAnimation(on);
    cue->AppendAnimation(off);
    // The windows share the phases from 0.4 to 0.6. The first step ends at 0.3 with one stage, the
    // second at 0.5 with two, and there the stop key of the later frame wins.
    cue->AppendFrame(Window(on, 0.0, 0.6));
    cue->AppendFrame(Window(off, 0.4, 1.0));
    audio->SetActive(AUDIO_PLAYING);
    cue->Update(0.3);
    EXPECT_EQ(cue->GetStageCount(), 1);
    EXPECT_TRUE(cue->IsPlayCued());
    cue->Update(0.2);
    ASSERT_EQ(cue->GetStageCount(), 2);
    EXPECT_FALSE(cue->IsPlayCued());
    EXPECT_FALSE(node->IsEnabled());
}

TEST_F(SoundNodeAnimationControllerTest, ANodeWithoutAChannelOnlyFollowsTheKeys)
{
    Pointer<SoundNode> silent = new SoundNode(String("silent"));
    Pointer<SoundNodeAnimationController> controller = new SoundNodeAnimationController;
    controller->TrackPeriod = 1.0;
    Animation* ring = MakeCues("ring", {{0.0, true}, {0.5, false}});
    controller->AppendAnimation(ring);
    controller->AppendFrame(Window(ring, 0.0, 1.0));
    silent->AttachController(controller);
    // Phase 0.7 is past the stop key. The next step comes to 1.2, which is phase 0.2 of the next
    // pass, under the play key again.
    controller->Update(0.7);
    EXPECT_FALSE(silent->IsEnabled());
    controller->Update(0.5);
    EXPECT_TRUE(silent->IsEnabled());
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(SoundNodeAnimationControllerTest, OnAnotherNodeOrInactiveItOnlyKeepsItsTrack)
{
    // The stop key at 0.0 would disable the node if it were applied, so the enabled flag at the
    // end shows that it was not.
    Play(MakeCues("ring", {{0.0, false}}));
    Pointer<Camera> camera = new Camera;
    Pointer<SoundNodeAnimationController> elsewhere = new SoundNodeAnimationController;
    elsewhere->TrackPeriod = 2.0;
    camera->AttachController(elsewhere);
    elsewhere->Update(0.5);
    EXPECT_DOUBLE_EQ(elsewhere->TrackPhase, 0.25);

    cue->SetActive(false);
    cue->Update(0.5);
    EXPECT_EQ(cue->TrackPhase, 0.0);
    EXPECT_TRUE(node->IsEnabled());
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(SoundNodeAnimationControllerTest, LettingGoOfALiveNodeRestartsItsSound)
{
    node->RemoveAllControllers();
    // The fixture still holds the controller: nothing yet.
    EXPECT_TRUE(audio->Calls().empty());
    // The last hold goes here, and the controller's end restarts the channel of the node it was
    // detached from.
    cue = nullptr;
    EXPECT_EQ(audio->Calls(), Calls{"BASS_ChannelPlay(7, 1)"});

    // Going with its node, it leaves the freed channel alone.
    Pointer<SoundNode> other = new SoundNode;
    MemoryFile* file = static_cast<MemoryFile*>(FileManager::FindFile(String("bell.ogg")));
    ASSERT_EQ(other->LoadSound(file, false), 0);
    other->AttachController(new SoundNodeAnimationController);
    audio->Clear();
    // The node held the one pointer to its controller, so both end together: a single free and no
    // restart.
    other = nullptr;
    EXPECT_EQ(audio->Calls(), Calls{"BASS_StreamFree(7)"});
}

TEST_F(SoundNodeAnimationControllerTest, TheRecordIsTheAnimationControllers)
{
    Pointer<SoundNodeAnimationController> bare = new SoundNodeAnimationController(String("cue"));
    bare->TrackPeriod = 12.5;
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(bare), 0);
    Bytes expected;
    // The active flag, two empty lists for animations and frames, then the period as a double.
    expected.NewObject(bare->GetId(), "Qyx.SoundNodeAnimationController", "cue").U8(1).I32(0).I32(0);
    F64(expected, 12.5);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    Play(MakeCues("ring", {{0.0, true}, {0.5, false}}));
    Pointer<Object> copy = QyxTest::RoundTrip(cue);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->IsOfType(SoundNodeAnimationController::TYPE));
    SoundNodeAnimationController* loaded = static_cast<SoundNodeAnimationController*>(copy.Get());
    EXPECT_EQ(loaded->TrackPeriod, 1.0);
    ASSERT_EQ(loaded->GetAnimationCount(), 1);
    ASSERT_EQ(loaded->GetFrameCount(), 1);
    EXPECT_TRUE(loaded->GetAnimation(0)->IsOfType(SoundNodeAnimation::TYPE));
    // The frame must point at the loaded animation itself, not at a second copy of it.
    EXPECT_EQ(loaded->GetFrame(0).animation.Get(), loaded->GetAnimation(0));
}
