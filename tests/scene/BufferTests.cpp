/*
 * Checks the typed array buffers at three levels: construction, their own Save and Load, and the
 * object stream that writes a type and id around them. Tests either build a buffer, write it and
 * compare the bytes, or assemble a record by hand and feed it to Load, which lets them present
 * sizes that no healthy buffer would store. Failures are judged by return code, stream state,
 * buffer contents and the captured log line together. The engine is started and stopped around
 * each test, so no objects are meant to outlive a test body.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Stream.h"
#include "scene/ColorBuffer.h"
#include "scene/FloatBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

// A failed ASSERT in SetUp makes the framework skip the test body, so no test runs on an engine
// that did not start.
class BufferTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override { EngineTerminate(); }

    // Reads one object written by WriteObject back from the start of the stream.
    static Object* ReadBack(Stream& stream)
    {
        // Writing leaves the position at the end and the written ids in the table. Both are reset
        // so that the read builds a new object instead of resolving an id to the original. The
        // result is a raw pointer, null on failure, which the caller puts into a Pointer.
        stream.SetPosition(0);
        stream.GetIdTable().RemoveAll();
        Object* object = nullptr;
        return stream.ReadObject(object) == 0 ? object : nullptr;
    }

    // A buffer record with a given name, quantity and element bytes, as it is stored.
    static std::vector<uint8_t> Record(const std::string& name, int32_t quantity, const std::vector<uint8_t>& data)
    {
        // The quantity is stored as given and is not compared with the data size, which is what
        // allows the corrupt records further down.
        std::vector<uint8_t> bytes;
        // Goes through uint32_t so that shifting a negative value is well defined: -1 becomes FF
        // FF FF FF, and 2 becomes 02 00 00 00.
        auto put = [&bytes](int32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        };
        put(static_cast<int32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        // The controller count, zero here, sits between the name and the quantity.
        put(0);
        put(quantity);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }

    // A stream holding exactly these bytes, ready to read.
    static std::unique_ptr<Stream> StreamOf(const std::vector<uint8_t>& bytes)
    {
        std::unique_ptr<Stream> stream(new Stream(static_cast<uint32_t>(bytes.size()), 0));
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream->SetPosition(0);
        return stream;
    }
};

// An empty make means that only creation by name is checked for that kind; elementSize is then not
// used.
struct KindCase
{
    const char* typeName;
    int32_t elementSize;
    std::function<Buffer*()> make;
};

}

TEST_F(BufferTest, EveryKindHasItsElementSizeAndIsNoOtherKind)
{
    const std::vector<KindCase> kinds = {
        {"Qyx.Vector3Buffer", 12, [] { return new Vector3Buffer(5, nullptr); }},
        {"Qyx.Vector2Buffer", 8, [] { return new Vector2Buffer(5, nullptr); }},
        {"Qyx.Vector4Buffer", 16, [] { return new Vector4Buffer(5, nullptr); }},
        {"Qyx.ColorBuffer", 16, [] { return new ColorBuffer(5, nullptr); }},
        {"Qyx.FloatBuffer", 4, nullptr},
        {"Qyx.IntBuffer", 4, [] { return new IntBuffer(5, nullptr); }},
    };
    for (const KindCase& kind : kinds)
    {
        SCOPED_TRACE(kind.typeName);
        Object* created = nullptr;
        ASSERT_EQ(CreateObjectByName(String(kind.typeName), &created), 0);
        // Takes a reference at once, so the object is released at the end of the iteration even if
        // a later check fails.
        Pointer<Object> hold = created;
        Buffer* empty = static_cast<Buffer*>(created);
        EXPECT_TRUE(empty->IsOfType(Buffer::TYPE));
        // Buffer is the direct parent, which makes the kinds siblings: none can pass for another
        // through inheritance.
        EXPECT_EQ(empty->GetType()->GetParent(), &Buffer::TYPE);
        EXPECT_EQ(empty->GetQuantity(), 0);
        EXPECT_EQ(empty->GetData(), nullptr);
        EXPECT_EQ(empty->GetDataSize(), 0);
        EXPECT_TRUE(empty->IsDirty());
        // A std::function built from nullptr tests false, so the FloatBuffer row stops here.
        if (kind.make)
        {
            Pointer<Buffer> buffer = kind.make();
            EXPECT_EQ(buffer->GetQuantity(), 5);
            EXPECT_NE(buffer->GetData(), nullptr);
            // The size is in bytes: five Vector3 elements give 5 * 12 = 60.
            EXPECT_EQ(buffer->GetDataSize(), 5 * kind.elementSize);
        }
    }
    // Both kinds have 16-byte elements, so size cannot tell them apart and only the type check
    // can.
    Pointer<ColorBuffer> colors = new ColorBuffer;
    EXPECT_FALSE(colors->IsOfType(Vector4Buffer::TYPE));
    EXPECT_FALSE(Pointer<Vector4Buffer>(new Vector4Buffer)->IsOfType(ColorBuffer::TYPE));
}

TEST_F(BufferTest, BufferItselfIsNotCreatable)
{
    Object* created = nullptr;
    EXPECT_EQ(CreateObjectByName(String("Qyx.Buffer"), &created), 1);
    EXPECT_EQ(created, nullptr);
}

TEST_F(BufferTest, VectorKindsStartZeroedAndAdoptGivenData)
{
    Pointer<Vector3Buffer> positions = new Vector3Buffer(5, nullptr);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(positions->GetElements()[i], Vector3(0.0f, 0.0f, 0.0f));
    Pointer<Vector4Buffer> weights = new Vector4Buffer(2, nullptr);
    EXPECT_EQ(weights->GetElements()[1], Vector4(0.0f, 0.0f, 0.0f, 0.0f));

    Vector2* coordinates = new Vector2[3];
    coordinates[2] = Vector2(0.5f, 0.25f);
    Pointer<Vector2Buffer> adopted = new Vector2Buffer(3, coordinates);
    // Equal addresses show that the array was taken over and not copied. The test must not delete
    // it afterwards.
    EXPECT_EQ(adopted->GetElements(), coordinates);
    EXPECT_EQ(adopted->GetQuantity(), 3);
    EXPECT_EQ(adopted->GetName(), String(""));

    // Quantity zero gives a null data pointer, not an allocated array of length zero.
    Pointer<IntBuffer> empty = new IntBuffer(0, nullptr);
    EXPECT_EQ(empty->GetData(), nullptr);
}

TEST_F(BufferTest, AConstructorAskedForANegativeQuantityLeavesAnEmptyBuffer)
{
    // The capture has to exist before the constructor runs, because the error is logged from
    // inside it.
    QyxTest::ScopedLogCapture log;
    Pointer<IntBuffer> buffer = new IntBuffer(-3, nullptr);
    EXPECT_EQ(buffer->GetQuantity(), 0);
    EXPECT_EQ(buffer->GetData(), nullptr);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "Недостаточно памяти для создания массива данных буффера. ID[%d].",
                  static_cast<int>(buffer->GetId()));
    EXPECT_TRUE(log->Contains(LOG_ERROR, expected));
}

TEST_F(BufferTest, SaveWritesTheObjectDataTheQuantityAndTheElementsInOneBlock)
{
    Vector2* coordinates = new Vector2[2];
    coordinates[0] = Vector2(1.0f, -2.0f);
    coordinates[1] = Vector2(0.5f, 3.0f);
    Pointer<Vector2Buffer> buffer = new Vector2Buffer(2, coordinates);
    buffer->SetName(String("uv"));

    Stream stream(0, 64);
    ASSERT_EQ(buffer->Save(stream), 0);
    // Little-endian: name length and bytes, no controllers, quantity 2, then four floats.
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00, 'u', 'v', 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x40,
    };
    // The length is 4 + 2 + 4 + 4 + 16 = 30 bytes. It is asserted first so that the memcmp below
    // compares only bytes that were written. In the floats, 1.0f is 0x3F800000 and so appears as
    // 00 00 80 3F.
    ASSERT_EQ(stream.GetPosition(), expected.size());
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.data(), expected.size()), 0);
}

TEST_F(BufferTest, AnEmptyBufferWritesQuantityZeroAndLoadsEmptyAndDirty)
{
    Pointer<IntBuffer> buffer = new IntBuffer;
    Stream stream(0, 64);
    ASSERT_EQ(buffer->Save(stream), 0);
    // Three 32-bit integers remain when there is no name and no data: name length, controller
    // count and quantity.
    EXPECT_EQ(stream.GetPosition(), 12u);
    const std::vector<uint8_t> expected = Record("", 0, {});
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.data(), expected.size()), 0);

    Pointer<IntBuffer> loaded = new IntBuffer;
    // Cleared so that the last check can only pass if Load sets the flag, even when it loads no
    // elements.
    loaded->SetDirty(false);
    stream.SetPosition(0);
    ASSERT_EQ(loaded->Load(stream), 0);
    EXPECT_EQ(loaded->GetQuantity(), 0);
    EXPECT_EQ(loaded->GetData(), nullptr);
    EXPECT_TRUE(loaded->IsDirty());
}

TEST_F(BufferTest, EveryKindComesBackThroughTheObjectStream)
{
    Vector3* points = new Vector3[2]{Vector3(1, 2, 3), Vector3(-4, 5.5f, 6)};
    ColorRGBA* colors = new ColorRGBA[1]{ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f)};
    // 70000 does not fit in 16 bits and -1 has all bits set, so a narrowed or wrongly extended
    // element would show up.
    int32_t* indices = new int32_t[3]{0, 70000, -1};
    Vector4* weights = new Vector4[1]{Vector4(0.1f, 0.2f, 0.3f, 0.4f)};
    std::vector<Pointer<Buffer>> originals = {new Vector3Buffer(2, points), new ColorBuffer(1, colors),
                                              new IntBuffer(3, indices), new Vector4Buffer(1, weights),
                                              new Vector2Buffer(4, nullptr)};
    for (const Pointer<Buffer>& original : originals)
    {
        SCOPED_TRACE(original->GetType()->GetName().GetText());
        original->SetName(String("data"));
        Stream stream(0, 256);
        ASSERT_EQ(stream.WriteObject(original), 0);
        Pointer<Object> loaded = ReadBack(stream);
        ASSERT_NE(loaded, nullptr);
        // Must be fatal: the static_cast below is only valid if the stream produced the same
        // class.
        ASSERT_EQ(loaded->GetType(), original->GetType());
        Buffer* buffer = static_cast<Buffer*>(loaded.Get());
        EXPECT_EQ(buffer->GetName(), String("data"));
        ASSERT_EQ(buffer->GetQuantity(), original->GetQuantity());
        EXPECT_EQ(std::memcmp(buffer->GetData(), original->GetData(), static_cast<size_t>(original->GetDataSize())), 0);
        EXPECT_TRUE(buffer->IsDirty());
    }
}

TEST_F(BufferTest, AFloatBufferLoadsFromItsRecord)
{
    const float sizes[2] = {1.5f, 8.0f};
    std::vector<uint8_t> data(sizeof(sizes));
    // Copies the floats in the machine's own byte order, which agrees with the record on a
    // little-endian machine.
    std::memcpy(data.data(), sizes, sizeof(sizes));
    std::unique_ptr<Stream> stream = StreamOf(Record("sizes", 2, data));
    Pointer<FloatBuffer> buffer = new FloatBuffer;
    ASSERT_EQ(buffer->Load(*stream), 0);
    ASSERT_EQ(buffer->GetQuantity(), 2);
    EXPECT_EQ(buffer->GetElements()[1], 8.0f);
    EXPECT_EQ(buffer->GetName(), String("sizes"));
}

TEST_F(BufferTest, CorruptQuantitiesAreRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        int32_t quantity;
        size_t elementBytes;
        const char* message;
    };
    // Vector3 elements take 12 bytes. 0x20000000 * 12 is 0x180000000, which no longer fits in 32
    // bits, so the size has to be checked in a wider type or by division. The last row needs 3 *
    // 12 = 36 bytes and has 24. Only the negative quantity gets the quantity message; the others
    // fail at the data step.
    const Case cases[] = {
        {"negative", -1, 0, "Невозможно загрузить количество данных буффера. ID[%d] Имя[%s]"},
        {"larger than the stream", 0x7FFFFFFF, 16, "Невозможно загрузить данные буффера. ID[%d] Имя[%s]"},
        {"size past int32", 0x20000000, 0, "Невозможно загрузить данные буффера. ID[%d] Имя[%s]"},
        {"one element short", 3, 2 * 12, "Невозможно загрузить данные буффера. ID[%d] Имя[%s]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Stream> stream = StreamOf(Record("bad", c.quantity, std::vector<uint8_t>(c.elementBytes, 0)));
        Pointer<Vector3Buffer> buffer = new Vector3Buffer;
        // Cleared first to show that a refused load leaves the flag alone, unlike a successful
        // one.
        buffer->SetDirty(false);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(buffer->Load(*stream), 1);
        EXPECT_NE(stream->GetState(), 0);
        EXPECT_EQ(buffer->GetQuantity(), 0);
        EXPECT_EQ(buffer->GetData(), nullptr);
        EXPECT_FALSE(buffer->IsDirty());
        char expected[160];
        // The name is already loaded when the quantity is refused, so the message can include it.
        std::snprintf(expected, sizeof(expected), c.message, static_cast<int>(buffer->GetId()), "bad");
        EXPECT_TRUE(log->Contains(LOG_ERROR, expected));
    }
}

TEST_F(BufferTest, AMissingQuantityFailsWithTheQuantityMessage)
{
    // Eight zero bytes give an empty name and no controllers; the two bytes left are half of a
    // quantity.
    std::unique_ptr<Stream> stream = StreamOf({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00});
    Pointer<IntBuffer> buffer = new IntBuffer;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(buffer->Load(*stream), 1);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "Невозможно загрузить количество данных буффера. ID[%d] Имя[]",
                  static_cast<int>(buffer->GetId()));
    EXPECT_TRUE(log->Contains(LOG_ERROR, expected));
}
