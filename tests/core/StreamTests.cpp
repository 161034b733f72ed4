/*
 * Checks the stream's byte encoding, its failure state, the growth of its buffer and the reading
 * of linked objects, including damaged and overly deep data. Expected bytes are assembled by hand
 * and compared with what was written, or wrapped in a stream and read back. An object is written
 * in full where it is first met and afterwards by its id alone, with the stream's id table linking
 * the two. A failure inside the stream stays set and blocks later transfers, whereas a file's
 * refusal shows in the return value alone, and the tests keep these two apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/MemoryFile.h"
#include "core/Stream.h"
#include "core/Transform.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/Quaternion.h"
#include "tests/core/TestClasses.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

class StreamTest : public testing::Test
{
protected:
    // A fatal assertion here skips the test body, so no test runs on an engine that failed to
    // start.
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override { EngineTerminate(); }
};

// Little-endian byte builders for hand-written expectations.
struct Bytes
{
    Bytes& I32(int32_t v)
    {
        // Shifting the unsigned value keeps the bytes of negative numbers well defined: -2 becomes
        // FE FF FF FF.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& Text(const char* s)
    {
        // The length counts bytes and no terminating zero is stored: "r" becomes 01 00 00 00 72.
        I32(static_cast<int32_t>(std::strlen(s)));
        data.insert(data.end(), s, s + std::strlen(s));
        return *this;
    }
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Written(const Stream& stream)
{
    // Ends at the position, not at GetSize, which is the capacity and is usually larger. Call it
    // before rewinding, since at position 0 the result is empty.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

// Sized to the data exactly, so that reading beyond it fails. The caller takes ownership.
Stream* ReadStream(const std::vector<uint8_t>& bytes)
{
    Stream* stream = new Stream(static_cast<uint32_t>(bytes.size()), 16);
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Objects nested ten deeper than a read may go, with ids from 100.
std::vector<uint8_t> DeepNesting()
{
    Bytes bytes;
    // Each record stops after its value, where the link to the owned object belongs, so the next
    // record becomes that object. The last one is cut off, which means the data cannot load as a
    // whole even without a depth limit.
    for (int i = 0; i < Stream::MAX_READ_DEPTH + 10; ++i)
        bytes.I32(100 + i).Text("Qyx.TestLinkObject").Text("n").I32(0).I32(0);
    return bytes.data;
}

bool HasLineStartingWith(const QyxTest::ScopedLogCapture& log, const std::string& prefix)
{
    for (const QyxTest::LogLine& line : log.Lines())
    {
        // The comparison is limited to the prefix; a line shorter than the prefix simply does not
        // match.
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

}

TEST_F(StreamTest, GraphEncodingMatchesGoldenBytes)
{
    // root owns child; child links back to root; root links to child a second time.
    Pointer<TestLinkObject> root = new TestLinkObject(String("r"));
    TestLinkObject* child = new TestLinkObject(String("c"));
    root->value = 7;
    root->owned = child;
    // owned holds a reference, link does not. The loop root -> child -> root therefore keeps
    // neither object alive.
    root->link = child;
    child->value = -2;
    child->link = root;

    Stream stream(0, 1024);
    ASSERT_EQ(stream.WriteObject(root), 0);

    Bytes expected;
    // Ids depend on how many objects were made before, so they are taken from the objects. The
    // record runs id, class, name, controller count, value, owned, link; the child's whole record
    // stands in the place of root's owned, and root's link follows after it.
    expected.I32(root->GetId()).Text("Qyx.TestLinkObject").Text("r").I32(0).I32(7);
    expected.I32(child->GetId()).Text("Qyx.TestLinkObject").Text("c").I32(0).I32(-2);
    expected.I32(-1);               // child's owned: null
    expected.I32(root->GetId());    // child's link: root, already written
    expected.I32(child->GetId());   // root's link: child, already written
    EXPECT_EQ(Written(stream), expected.data);
    // GetSize is the capacity: the first write grew the buffer from 0 by one step of 1024.
    EXPECT_EQ(stream.GetSize(), 1024u);

    std::unique_ptr<Stream> in(ReadStream(expected.data));
    Object* loaded = nullptr;
    ASSERT_EQ(in->ReadObject(loaded), 0);
    Pointer<TestLinkObject> r = static_cast<TestLinkObject*>(loaded);
    ASSERT_EQ(r->GetType(), &TestLinkObject::TYPE);
    TestLinkObject* c = static_cast<TestLinkObject*>(r->owned.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(r->GetName() == "r");
    EXPECT_EQ(r->value, 7);
    EXPECT_EQ(r->link, c);
    EXPECT_EQ(c->value, -2);
    EXPECT_EQ(c->link, r.Get());
    // Both owned and link of the loaded root lead to this object, but just one of them is counted.
    EXPECT_EQ(c->GetReferences(), 1);
}

TEST_F(StreamTest, NullLinkIsMinusOne)
{
    Stream stream(0, 16);
    ASSERT_EQ(stream.WriteObject(nullptr), 0);
    EXPECT_EQ(Written(stream), Bytes().I32(-1).data);
    stream.SetPosition(0);
    QyxTest::ScopedLogCapture log;
    // Starts as a non-null address that is never followed, so a null afterwards must have been set
    // by the read.
    Object* out = reinterpret_cast<Object*>(&stream);
    EXPECT_EQ(stream.ReadObject(out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Read ID[-1]"));
}

TEST_F(StreamTest, TextsRoundTripAndEmbeddedZeroCutsThem)
{
    Stream stream(0, 8);
    stream.WriteText(String());
    // The explicit length brings the zero into the text. What comes back is "a", and the next text
    // still reads correctly, so the stored length agrees with the stored bytes.
    stream.WriteText(String("a\0b", 3));
    stream.WriteText(String("Имя"));
    EXPECT_EQ(stream.GetSize() % 8, 0u);
    stream.SetPosition(0);
    String empty("x"), cut, name;
    EXPECT_EQ(stream.ReadText(empty), 0);
    EXPECT_EQ(stream.ReadText(cut), 0);
    EXPECT_EQ(stream.ReadText(name), 0);
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(cut == "a");
    EXPECT_TRUE(name == "Имя");
    // The length is in characters: these three Cyrillic letters take six bytes in UTF-8.
    EXPECT_EQ(name.GetLength(), 3);
}

TEST_F(StreamTest, BadTextLengthsFailWithoutAllocating)
{
    // A negative length, one far beyond the four bytes that follow, and the largest int32, where
    // adding anything in signed 32-bit arithmetic would overflow.
    const int32_t lengths[] = {-1, 1000, 0x7FFFFFFF};
    for (int32_t length : lengths)
    {
        QyxTest::ScopedLogCapture log;
        std::unique_ptr<Stream> stream(ReadStream(Bytes().I32(length).I32(0).data));
        String text("keep");
        EXPECT_EQ(stream->ReadText(text), 1) << length;
        EXPECT_EQ(stream->GetState(), 1);
        // The target is left as it was when the read fails.
        EXPECT_TRUE(text == "keep");
        EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно считать данные. Буффер переполнен."));
    }
}

TEST_F(StreamTest, FailuresAreStickyAndLogged)
{
    QyxTest::ScopedLogCapture log;
    // Room for one int32 and no growth: the first write fills the buffer exactly, and the second
    // would need 8 bytes.
    Stream full(4, 0);
    EXPECT_EQ(full.WriteInt32(1), 0);
    EXPECT_EQ(full.WriteInt32(2), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Приращение буффера равно 0."));
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно записать данные вследствие малого размера буффера."));
    // Rewinding does not clear the failure. The first value is intact at position 0, yet reading
    // it is refused.
    full.SetPosition(0);
    int32_t value = 0;
    EXPECT_EQ(full.ReadInt32(value), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Неправильное состояние потока."));

    Stream empty(0, 16);
    // No buffer exists before the first write, and even a read of zero bytes then counts as a
    // failure.
    EXPECT_EQ(empty.Read(&value, 0), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно считать данные. Буффер не существует."));
    EXPECT_EQ(empty.GetState(), 1);
}

TEST_F(StreamTest, NestedSaveCannotClearAnEarlierFailure)
{
    // The child's Save answers 0 although the stream already failed under it.
    class QuietFailure : public TestLinkObject
    {
    public:
        int Save(Stream& stream) override
        {
            stream.SetFailed();
            return 0;
        }
    };
    Pointer<TestLinkObject> root = new TestLinkObject(String("r"));
    root->owned = new QuietFailure;
    Stream stream(0, 64);
    // The child's 0 is not enough for success: the outer write has to consult the stream's state
    // as well, and must not reset it on the way.
    EXPECT_NE(stream.WriteObject(root), 0);
    EXPECT_NE(stream.GetState(), 0);
}

TEST_F(StreamTest, SmallValuesKeepTheirEncodings)
{
    Stream stream(0, 64);
    stream.WriteBool(true);
    stream.WriteByte(2);
    stream.WriteShort(-2);
    stream.WriteFloat(1.0f);
    int32_t triple[3] = {0, 1, 2};
    stream.Write3Int32(triple);
    Transform t;
    stream.WriteTransform(t);
    std::vector<uint8_t> bytes = Written(stream);
    // Bool, byte, short, float, three int32 and the transform, without padding. The short thus
    // starts at offset 2 and the float at offset 4.
    ASSERT_EQ(bytes.size(), 1u + 1 + 2 + 4 + 12 + 40);
    EXPECT_EQ(bytes[0], 1);
    // -2 as a short is 0xFFFE, stored with the low byte first.
    EXPECT_EQ(bytes[2], 0xFE);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[7], 0x3F);   // 1.0f is 0x3F800000
    EXPECT_EQ(bytes[6], 0x80);

    stream.SetPosition(0);
    bool first = false, second = false;
    EXPECT_EQ(stream.ReadBool(first), 0);
    EXPECT_EQ(stream.ReadBool(second), 0);   // byte 2 reads as true
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    int16_t s = 0;
    float f = 0;
    int32_t readTriple[3] = {9, 9, 9};
    stream.ReadShort(s);
    stream.ReadFloat(f);
    stream.Read3Int32(readTriple);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(readTriple[2], 2);
    Transform loaded;
    EXPECT_EQ(stream.ReadTransform(loaded), 0);
    // A loaded transform has both identity flags off, although it was written from a
    // default-constructed one and its scale is 1, 1, 1.
    EXPECT_FALSE(loaded.isIdentity);
    EXPECT_FALSE(loaded.isRotationIdentity);
    EXPECT_EQ(loaded.scale, Vector3(1, 1, 1));
}

TEST_F(StreamTest, UnknownAndAbstractTypesEndTheGraph)
{
    struct Case
    {
        const char* type;
        const char* message;
    };
    // Two different failures: no creating function is known for the name, or the function is found
    // but makes no object because the class is abstract. The id in the messages is the one from
    // the data.
    const Case cases[] = {
        {"Qyx.Nothing", "Невозможно найти функцию создания объекта. RTTI[Qyx.Nothing] ID[42]"},
        {"Qyx.Controller", "Невозможно создать объект. RTTI[Qyx.Controller] ID[42]"},
        {"Qyx.Object", "Невозможно создать объект. RTTI[Qyx.Object] ID[42]"},
    };
    for (const Case& c : cases)
    {
        QyxTest::ScopedLogCapture log;
        // The data ends after the class name; creation fails before anything more is needed.
        std::unique_ptr<Stream> stream(ReadStream(Bytes().I32(42).Text(c.type).data));
        Object* out = nullptr;
        EXPECT_EQ(stream->ReadObject(out), 1) << c.type;
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(log->Contains(LOG_ERROR, c.message)) << c.type;
    }
}

TEST_F(StreamTest, FailedGraphIsReleasedAndNothingHandedOut)
{
    // A parent whose child record is cut short: the objects made so far must not leak
    // (the sanitizer build checks) and the caller gets nothing.
    Bytes bytes;
    bytes.I32(10).Text("Qyx.TestLinkObject").Text("p").I32(0).I32(1);
    // Stands in the place of the parent's owned object and ends after the controller count, so the
    // child's value is missing. By then both objects have been created.
    bytes.I32(11).Text("Qyx.TestLinkObject").Text("c").I32(0);
    std::unique_ptr<Stream> stream(ReadStream(bytes.data));
    Object* out = nullptr;
    EXPECT_NE(stream->ReadObject(out), 0);
    EXPECT_EQ(out, nullptr);
    // The table is emptied with the failed graph, so no id in it can lead to a released object.
    EXPECT_EQ(stream->GetIdTable().GetCount(), 0);
}

TEST_F(StreamTest, DeepNestingIsRefused)
{
    std::unique_ptr<Stream> stream(ReadStream(DeepNesting()));
    QyxTest::ScopedLogCapture log;
    Object* out = nullptr;
    EXPECT_NE(stream->ReadObject(out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(HasLineStartingWith(log, "Невозможно загрузить объект"));
}

TEST_F(StreamTest, ControllerCountPastTheDataIsRefused)
{
    // The data ends at the count, so not one of the million links can follow it.
    std::unique_ptr<Stream> stream(ReadStream(Bytes().I32(5).Text("Qyx.TestController").Text("x").I32(1000000).data));
    Object* out = nullptr;
    EXPECT_EQ(stream->ReadObject(out), 1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(StreamTest, LinkOfTheWrongClassIsRefusedAndReleased)
{
    Pointer<TestLinkObject> plain = new TestLinkObject(String("plain"));
    Stream stream(0, 64);
    ASSERT_EQ(stream.WriteObject(plain), 0);
    stream.SetPosition(0);
    // With the table still filled, the id would count as known. Emptied, it makes the read create
    // a new object, which is then refused for its class and has to be released.
    stream.GetIdTable().RemoveAll();
    // The sanitizer build reports the refused object if it is left behind.
    TestController* controller = nullptr;
    EXPECT_EQ(stream.ReadObjectOf(controller), 1);
    EXPECT_EQ(controller, nullptr);
    EXPECT_EQ(stream.GetState(), 1);
}

TEST_F(StreamTest, LargeWritesGrowInWholeSteps)
{
    // 4 MiB in 1 KiB steps: the capacity is still a multiple of the step.
    std::vector<uint8_t> big(4 * 1024 * 1024 + 5, 0xAB);
    Stream stream(0, 1024);
    ASSERT_EQ(stream.Write(big.data(), static_cast<uint32_t>(big.size())), 0);
    // 4 MiB + 5 bytes is rounded up to the next whole step, 4097 * 1024, in a single write.
    EXPECT_EQ(stream.GetSize(), static_cast<uint32_t>(4 * 1024 * 1024 + 1024));
    EXPECT_EQ(stream.GetPosition(), big.size());
    // 1019 bytes are still free, so this one fits without growth.
    ASSERT_EQ(stream.WriteByte(1), 0);
    EXPECT_EQ(stream.GetSize(), static_cast<uint32_t>(4 * 1024 * 1024 + 1024));
    EXPECT_EQ(stream.GetBuffer()[big.size() - 1], 0xAB);
}

TEST_F(StreamTest, TheIdTableGrowsWithTheLinksOfTheGraph)
{
    // Thousands of objects in one span: the table has a bucket for every id written and read,
    // so that a link costs about one comparison at any size.
    const int32_t count = 5000;
    std::vector<Pointer<TestLinkObject>> objects;
    Stream out(0, 1 << 16);
    for (int32_t i = 0; i < count; ++i)
    {
        objects.push_back(new TestLinkObject(String("o")));
        objects.back()->value = i;
        ASSERT_EQ(out.WriteObject(objects.back()), 0);
    }
    EXPECT_EQ(out.GetIdTable().GetCount(), count);
    // At least one bucket per id keeps the lists within a bucket short; a table fixed at its
    // starting size of 32 would average over 150 ids in each.
    EXPECT_GE(out.GetIdTable().GetBucketCount(), count);

    std::unique_ptr<Stream> in(ReadStream(Written(out)));
    std::vector<Pointer<Object>> loaded;
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = nullptr;
        ASSERT_EQ(in->ReadObject(object), 0);
        ASSERT_NE(object, nullptr);
        // Takes a reference to each object as soon as it is handed out, before the next read.
        loaded.push_back(object);
        ASSERT_EQ(static_cast<TestLinkObject*>(object)->value, i);
    }
    EXPECT_EQ(in->GetIdTable().GetCount(), count);
    EXPECT_GE(in->GetIdTable().GetBucketCount(), count);
    // Emptied for the next span, it gives its buckets back.
    in->GetIdTable().RemoveAll();
    EXPECT_EQ(in->GetIdTable().GetBucketCount(), 32);
}

TEST_F(StreamTest, TransfersAFileRefusesFailWithTheRefusal)
{
    // A closed file, or one open in the other mode, refuses every transfer without touching
    // the stream's state: each typed transfer must still report the refusal.
    struct Case
    {
        const char* what;
        bool write;
        // Takes a Stream, so the same call works on any file derived from it.
        std::function<int(Stream&)> transfer;
    };
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    Quaternion q;
    Transform t;
    int32_t three[3] = {1, 2, 3};
    int32_t four[4] = {1, 2, 3, 4};
    float floats[4] = {1, 2, 3, 4};
    bool flag = false;
    String text("text");
    Object* object = nullptr;
    Pointer<TestLinkObject> linked = new TestLinkObject(String("linked"));
    // The lambdas capture by reference, so all cases share the variables above, and the checks
    // after the loop cover every refused read into flag, text and object.
    const std::vector<Case> cases = {
        {"ReadBool", false, [&](Stream& s) { return s.ReadBool(flag); }},
        {"ReadVector2", false, [&](Stream& s) { return s.ReadVector2(v2); }},
        {"ReadVector3", false, [&](Stream& s) { return s.ReadVector3(v3); }},
        {"ReadVector4", false, [&](Stream& s) { return s.ReadVector4(v4); }},
        {"ReadQuaternion", false, [&](Stream& s) { return s.ReadQuaternion(q); }},
        {"ReadTransform", false, [&](Stream& s) { return s.ReadTransform(t); }},
        {"Read3Int32", false, [&](Stream& s) { return s.Read3Int32(three); }},
        {"Read4Int32", false, [&](Stream& s) { return s.Read4Int32(four); }},
        {"Read4Float", false, [&](Stream& s) { return s.Read4Float(floats); }},
        {"ReadText", false, [&](Stream& s) { return s.ReadText(text); }},
        {"ReadObject", false, [&](Stream& s) { return s.ReadObject(object); }},
        {"WriteVector2", true, [&](Stream& s) { return s.WriteVector2(v2); }},
        {"WriteVector3", true, [&](Stream& s) { return s.WriteVector3(v3); }},
        {"WriteVector4", true, [&](Stream& s) { return s.WriteVector4(v4); }},
        {"WriteQuaternion", true, [&](Stream& s) { return s.WriteQuaternion(q); }},
        {"WriteTransform", true, [&](Stream& s) { return s.WriteTransform(t); }},
        {"Write3Int32", true, [&](Stream& s) { return s.Write3Int32(three); }},
        {"Write4Int32", true, [&](Stream& s) { return s.Write4Int32(four); }},
        {"Write4Float", true, [&](Stream& s) { return s.Write4Float(floats); }},
        {"WriteText", true, [&](Stream& s) { return s.WriteText(text); }},
        {"WriteObject", true, [&](Stream& s) { return s.WriteObject(linked); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryFile closed(String("closed.bin"));
        EXPECT_EQ(c.transfer(closed), 1);
        // The state stays 0 after a refusal. A transfer made of several smaller ones that answered
        // with the state would report success here, so it has to pass on the return value.
        EXPECT_EQ(closed.GetState(), 0);
        // The read cases are tried on a closed file alone, the write cases also on one open for
        // reading.
        if (c.write)
        {
            // Open for reading: writes are refused.
            MemoryFile reading(String("reading.bin"));
            uint8_t* source = new uint8_t[64]();
            reading.SetSource(source, 64);
            ASSERT_EQ(reading.Open(File::MODE_READ), 0);
            EXPECT_EQ(c.transfer(reading), 1);
            EXPECT_EQ(reading.GetState(), 0);
        }
    }
    EXPECT_FALSE(flag);
    EXPECT_TRUE(text == "text");
    EXPECT_EQ(object, nullptr);
}

TEST_F(StreamTest, DeepNestingNamesTheLinkItRefuses)
{
    std::unique_ptr<Stream> stream(ReadStream(DeepNesting()));
    QyxTest::ScopedLogCapture log;
    Object* out = nullptr;
    // Ids count up from 100 with the depth. With a limit of 3, objects 100 to 102 would be
    // accepted and 103 refused, which is 100 plus the limit.
    EXPECT_NE(stream->ReadObject(out), 0);
    // The link one past the limit is the one refused.
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить объект: слишком глубокая вложенность. ID["
                                             + std::to_string(100 + Stream::MAX_READ_DEPTH) + "]"));
}
