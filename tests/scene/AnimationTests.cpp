/*
 * Checks node and sound animations: finding a key by time, the exact bytes of a saved record,
 * round trips, and what is logged and kept when a stream is damaged or too small. Expected and
 * damaged records are put together by hand in Bytes, then compared with what the stream wrote or
 * handed to a reading stream. In such a record the key count comes just before the keys, and a key
 * starts with its time as a double. Tests of a failure open a log capture before the call, because
 * the message is part of what they check.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Log.h"
#include "core/Stream.h"
#include "scene/NodeAnimation.h"
#include "scene/SoundNodeAnimation.h"
#include "tests/scene/AnimationTestSupport.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using QyxTest::F64;

namespace
{

class AnimationTest : public QyxTest::SceneGraphTest
{
};

// Searches the whole list, from key 0 to the last. The times must not be empty, since size() - 1
// would then wrap to a huge index.
uint32_t IndexAt(const std::vector<double>& times, double t)
{
    Pointer<NodeAnimation> animation = QyxTest::MakeTimedAnimation("a", times);
    return FindKeyIndex(animation->GetKeys(), 0, static_cast<uint32_t>(times.size() - 1), t);
}

// The record of one node key.
Bytes& NodeKeyRecord(Bytes& bytes, double time, const float fields[10])
{
    // A key takes 48 bytes: 8 for the time, then ten floats in the order translation (3), rotation
    // (4), scale (3).
    F64(bytes, time);
    for (int i = 0; i < 10; ++i)
        bytes.F32(fields[i]);
    return bytes;
}

}

TEST(FindKeyIndexTest, LastKeyAtOrBeforeTheTime)
{
    struct Case
    {
        std::vector<double> times;
        double t;
        uint32_t expected;
    };
    // A time equal to a key's time picks that key, so 0.25 gives 1, while 0.1 still belongs to key
    // 0. With a single key the answer is 0 for a time before, at or after it.
    const Case cases[] = {
        {{0, 0.25, 0.5, 0.75}, 0.6, 2},
        {{0, 0.25, 0.5, 0.75}, 0.75, 3},
        {{0, 0.25, 0.5, 0.75}, 0.99, 3},
        {{0, 0.25, 0.5, 0.75}, 0.25, 1},
        {{0, 0.25, 0.5, 0.75}, 0.0, 0},
        {{0, 0.25, 0.5, 0.75}, 0.1, 0},
        // Before the first key: the interval that wraps round from the last key.
        {{0.2, 0.6}, 0.1, 1},
        {{0.2, 0.6}, 0.2, 0},
        {{0.2, 0.6}, 0.7, 1},
        {{0.3}, 0.0, 0},
        {{0.3}, 0.3, 0},
        {{0.3}, 0.9, 0},
        {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, 0.45, 3},
        {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, 0.05, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexAt(c.times, c.t), c.expected) << "t = " << c.t << ", keys " << c.times.size();
}

TEST(FindKeyIndexTest, RepeatedTimesFollowTheBisection)
{
    // Keys 1, 2 and 3 share 0.5: the bisection meets key 1 first when it lands on the left.
    EXPECT_EQ(IndexAt({0, 0.5, 0.5, 0.5, 0.9}, 0.5), 1u);
    // Once the time is past the run, the last of the equal keys is the answer: 0.6 lies between
    // key 3 at 0.5 and key 4 at 0.9.
    EXPECT_EQ(IndexAt({0, 0.5, 0.5, 0.5, 0.9}, 0.6), 3u);
}

TEST_F(AnimationTest, NodeAnimationRecordMatchesGoldenBytes)
{
    // The second key leaves out rotation and scale, so the defaults of NodeKey reach the stream.
    // They are the 0, 0, 0, 1 and 1, 1, 1 that end the second expected row.
    Pointer<NodeAnimation> animation = QyxTest::MakeNodeAnimation(
        "walk", {{0.0, Vector3(1, 2, 3), Quaternion(0, 0, 0.6f, 0.8f), Vector3(2, 2, 2)},
                 {0.5, Vector3(-1, 0, 0.5f)}});
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(animation), 0);

    Bytes expected;
    expected.NewObject(animation->GetId(), "Qyx.NodeAnimation", "walk").I32(2);
    const float first[10] = {1, 2, 3, 0, 0, 0.6f, 0.8f, 2, 2, 2};
    const float second[10] = {-1, 0, 0.5f, 0, 0, 0, 1, 1, 1, 1};
    NodeKeyRecord(expected, 0.0, first);
    NodeKeyRecord(expected, 0.5, second);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);
}

TEST_F(AnimationTest, NodeAnimationRoundTripKeepsEveryBit)
{
    // Values such as 0.1f and 0.3333333333 have no exact binary form, so a time narrowed to float
    // on the way would come back different.
    Pointer<NodeAnimation> animation = QyxTest::MakeNodeAnimation(
        "turn", {{0.125, Vector3(0.1f, -7.5f, 1e-3f), Quaternion(0.1f, 0.2f, 0.3f, 0.927f), Vector3(0.5f, 1, 3)},
                 {0.3333333333, Vector3(4, 5, 6), Quaternion(-0.5f, 0.5f, -0.5f, 0.5f), Vector3(1, 1, 0.25f)},
                 {0.9, Vector3()}});
    Pointer<Object> loaded = QyxTest::RoundTrip(animation);
    ASSERT_TRUE(loaded);
    // The type is asserted first because the static_cast below checks nothing at run time.
    ASSERT_EQ(loaded->GetType(), &NodeAnimation::TYPE);
    NodeAnimation* copy = static_cast<NodeAnimation*>(loaded.Get());
    EXPECT_EQ(copy->GetName(), "turn");
    ASSERT_EQ(copy->GetKeyCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const NodeKeyframe* a = animation->GetNodeKey(i);
        const NodeKeyframe* b = copy->GetNodeKey(i);
        // Comparing the eight bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
        EXPECT_EQ(std::memcmp(&a->time, &b->time, 8), 0) << i;
        EXPECT_EQ(a->translation, b->translation) << i;
        EXPECT_EQ(a->rotation, b->rotation) << i;
        EXPECT_EQ(a->scale, b->scale) << i;
    }
}

TEST_F(AnimationTest, SoundNodeAnimationRecordAndAnyNonZeroPlayByte)
{
    Pointer<SoundNodeAnimation> animation = new SoundNodeAnimation(String("cue"));
    // This key keeps the values its constructor gave it. The expected bytes below require them to
    // be time 0 and play set.
    SoundNodeKeyframe* on = new SoundNodeKeyframe();
    SoundNodeKeyframe* off = new SoundNodeKeyframe();
    off->time = 0.5;
    off->play = false;
    animation->AppendKey(on);
    animation->AppendKey(off);
    Stream stream(0, 64);
    ASSERT_EQ(stream.WriteObject(animation), 0);
    Bytes expected;
    expected.NewObject(animation->GetId(), "Qyx.SoundNodeAnimation", "cue").I32(2);
    // A sound key is nine bytes, the time and one byte for play.
    F64(expected, 0.0).U8(1);
    F64(expected, 0.5).U8(0);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    Bytes record;
    record.NewObject(900, "Qyx.SoundNodeAnimation", "cue").I32(2);
    // Saving writes 1 for true, but loading has to accept 2 as well, so a loader that compared the
    // byte with 1 would fail here.
    F64(record, 0.25).U8(2);
    F64(record, 0.75).U8(0);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(record.data));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<SoundNodeAnimation> copy = static_cast<SoundNodeAnimation*>(object);
    ASSERT_EQ(copy->GetKeyCount(), 2);
    EXPECT_EQ(copy->GetSoundNodeKey(0)->time, 0.25);
    EXPECT_TRUE(copy->GetSoundNodeKey(0)->play);
    EXPECT_FALSE(copy->GetSoundNodeKey(1)->play);
}

TEST_F(AnimationTest, EmptyAnimationSavesAndLoadsACountOfZero)
{
    Pointer<NodeAnimation> animation = new NodeAnimation(String("idle"));
    // Receives the bytes written during the round trip, so one pass checks both the saved form and
    // the loaded object.
    std::vector<uint8_t> saved;
    Pointer<Object> loaded = QyxTest::RoundTrip(animation, &saved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<NodeAnimation*>(loaded.Get())->GetKeyCount(), 0);
    Bytes expected;
    expected.NewObject(animation->GetId(), "Qyx.NodeAnimation", "idle").I32(0);
    EXPECT_EQ(saved, expected.data);
}

TEST_F(AnimationTest, BareAnimationIsNotCreatableByTheStream)
{
    Bytes record;
    // The record is well formed but names the base type, so the type name is what ReadObject has
    // to refuse.
    record.NewObject(901, "Qyx.Animation", "a").I32(0);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(record.data));
    Object* object = nullptr;
    EXPECT_NE(in->ReadObject(object), 0);
    EXPECT_EQ(object, nullptr);
}

TEST_F(AnimationTest, StreamEndingInsideANodeKeyLogsTheKeyThenTheAnimation)
{
    Bytes record;
    record.NewObject(902, "Qyx.NodeAnimation", "cut").I32(2);
    const float fields[10] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1};
    NodeKeyRecord(record, 0.0, fields);
    // The second key has its time and two of its ten floats, 16 bytes out of 48. Its time
    // therefore loads and its fields do not.
    F64(record, 0.5).F32(1).F32(2);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(record.data));

    Pointer<NodeAnimation> animation = new NodeAnimation();
    // Load is called directly, without ReadObject, so the position has to be moved past the object
    // header to the name. The 17 is the length of "Qyx.NodeAnimation".
    in->SetPosition(4 + 4 + 17);
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(animation->Load(*in), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить данные кифрейма."));
    // The name was read before the keys and so appears in the message. The ID is that of the new
    // object, not the 902 in the header that was skipped.
    const std::string message = "Невозможно загрузить кифрейм анимации. Имя[cut] ID[" + std::to_string(animation->GetId()) + "]";
    EXPECT_TRUE(log->Contains(LOG_ERROR, message));
    // The key that failed is dropped; the one before it stays.
    EXPECT_EQ(animation->GetKeyCount(), 1);
    EXPECT_EQ(animation->GetNodeKey(0)->translation, Vector3(1, 2, 3));
}

TEST_F(AnimationTest, StreamEndingInsideAKeyTimeLogsTheParentMessage)
{
    Bytes record;
    // This record has no object header, because Load starts at the name. The name is followed by a
    // controller count of 0 and a key count of 2.
    record.Text("t").I32(0).I32(2);
    const float fields[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    NodeKeyRecord(record, 0.0, fields);
    // Only four bytes are left where the second key's time needs eight, so the key fails before it
    // gets to its own fields.
    record.I32(0);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(record.data));
    Pointer<NodeAnimation> animation = new NodeAnimation();
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(animation->Load(*in), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить родительские данные кифрейма."));
    // The absent message tells this failure apart from one inside the key's fields, which the test
    // above covers.
    EXPECT_FALSE(log->Contains(LOG_ERROR, "Невозможно загрузить данные кифрейма."));
    EXPECT_EQ(animation->GetKeyCount(), 1);
}

TEST_F(AnimationTest, CountBeyondTheBytesLeftIsRefusedBeforeAnyKey)
{
    Bytes record;
    // The count is -16 as a signed number and 4294967280 as an unsigned one, while only one
    // 48-byte key follows.
    record.Text("big").I32(0).I32(static_cast<int32_t>(0xFFFFFFF0u));
    const float fields[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    NodeKeyRecord(record, 0.0, fields);
    std::unique_ptr<Stream> in(QyxTest::ReadStream(record.data));
    Pointer<NodeAnimation> animation = new NodeAnimation();
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(animation->Load(*in), 1);
    const std::string message = "Невозможно загрузить количество кифреймов анимации. ID[" + std::to_string(animation->GetId()) + "] Имя[big]";
    EXPECT_TRUE(log->Contains(LOG_ERROR, message));
    // A whole key was there to be read, so zero keys shows that the count was refused before the
    // loop over keys began.
    EXPECT_EQ(animation->GetKeyCount(), 0);
    EXPECT_NE(in->GetState(), 0);
}

TEST_F(AnimationTest, SaveIntoAFullStreamStopsAtTheFailingStep)
{
    Pointer<NodeAnimation> animation = QyxTest::MakeTimedAnimation("k", {0, 0.5});
    // Room for the name and the controller count only.
    Stream stream(4 + 1 + 4, 0);
    QyxTest::ScopedLogCapture log;
    // The nine bytes are used up by the name (4 + 1) and the controller count (4), which makes the
    // key count the first write that does not fit.
    EXPECT_EQ(animation->Save(stream), 1);
    const std::string message = "Невозможно сохранить количество кифреймов анимации. Имя[k] ID[" + std::to_string(animation->GetId()) + "]";
    EXPECT_TRUE(log->Contains(LOG_ERROR, message));

    // Room up to the middle of the first key: the key's own message, then the animation's.
    Stream short_(4 + 1 + 4 + 4 + 8 + 12, 0);
    // Without this, messages from the first save could satisfy the checks on the second.
    log.Clear();
    // The 33 bytes hold the name and controller count (9), the key count (4), the first time (8)
    // and its translation (12). The write runs out at the rotation.
    EXPECT_EQ(animation->Save(short_), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно сохранить данные кифрейма."));
    const std::string keyMessage = "Невозможно сохранить кифрейм анимации. Имя[k] ID[" + std::to_string(animation->GetId()) + "]";
    EXPECT_TRUE(log->Contains(LOG_ERROR, keyMessage));
}

TEST_F(AnimationTest, LookupsAnswerAsObjectsDo)
{
    Pointer<NodeAnimation> animation = QyxTest::MakeTimedAnimation("named", {0, 0.5});
    // An animation answers to its own name, and an unknown name gives null.
    EXPECT_EQ(animation->FindObjectByName(String("named")), animation.Get());
    EXPECT_EQ(animation->FindObjectByName(String("other")), nullptr);
    ObjectArray found(4, 4);
    // The base type is asked for, so a NodeAnimation has to be collected as a kind of Animation.
    animation->CollectObjectsOfType(&Animation::TYPE, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], animation.Get());
}
