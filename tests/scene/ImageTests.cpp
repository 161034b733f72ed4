/*
 * Checks how images compute their data size, how they are written to a stream and how they come
 * back, either as an empty pixel block of the stored size or as pixels decoded from a named file.
 * Expected records are built byte by byte with the fixture's helpers and compared with what Save
 * wrote; damaged ones are fed to Load the same way. Results are judged by return codes, the
 * stream's state, the pixel block and the text of log messages. Every test runs between
 * EngineInitialize and EngineTerminate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/Stream.h"
#include "scene/Image.h"
#include "scene/VolumeImage.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

class ImageTest : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on an engine that did
    // not start.
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override { EngineTerminate(); }

    // Appends the value with its lowest byte first: 64 becomes 40 00 00 00 in hex. The cast to
    // unsigned comes before the shift so that negative values give their plain bit pattern, -1
    // becoming four FF bytes.
    static void Put(std::vector<uint8_t>& bytes, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }

    // An image record without a file name: empty object name, no controllers, empty file
    // name, then the stored ints.
    static std::vector<uint8_t> SizeRecord(const std::vector<int32_t>& values)
    {
        std::vector<uint8_t> bytes;
        // Three zero ints make a 12-byte head, so SizeRecord({8, 8, 6, 0}) is 28 bytes long.
        Put(bytes, 0);
        Put(bytes, 0);
        Put(bytes, 0);
        for (int32_t value : values)
            Put(bytes, value);
        return bytes;
    }

    static std::unique_ptr<Stream> StreamOf(const std::vector<uint8_t>& bytes)
    {
        std::unique_ptr<Stream> stream(new Stream(static_cast<uint32_t>(bytes.size()), 0));
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the position at the end; without the rewind Load would find nothing to
        // read.
        stream->SetPosition(0);
        return stream;
    }

    // Fills the id and name into an expected message. The text is cut at 255 bytes, and a Cyrillic
    // letter takes two of them in UTF-8, so a much longer message would no longer match the log.
    static std::string Message(const char* format, int32_t id, const char* name)
    {
        char text[256];
        std::snprintf(text, sizeof(text), format, static_cast<int>(id), name);
        return text;
    }
};

}

TEST_F(ImageTest, TheDataSizeIsBytesPerPixelTimesTheSize)
{
    struct Case
    {
        int32_t format;
        int32_t width;
        int32_t height;
        int64_t size;
    };
    // RGB takes 3 bytes a pixel (3 x 1 x 3 = 9), RGBA 4 (64 x 32 x 4 = 8192) and BYTE 1 (5 x 7 =
    // 35). The depth formats, a negative side and the unknown format 7 all give size 0, and then
    // no block may exist.
    const Case cases[] = {
        {IMAGE_FORMAT_RGB, 3, 1, 9},       {IMAGE_FORMAT_RGBA, 64, 32, 8192}, {IMAGE_FORMAT_BYTE, 5, 7, 35},
        {IMAGE_FORMAT_DEPTH, 64, 64, 0},   {IMAGE_FORMAT_DEPTH_TARGET, 512, 512, 0},
        {IMAGE_FORMAT_RGBA, -4, 4, 0},     {7, 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        Pointer<Image> image = new Image(String("sized"), c.format, c.width, c.height);
        EXPECT_EQ(image->GetDataSize(), c.size) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(image->GetData() != nullptr, c.size != 0);
    }

    Pointer<VolumeImage> cube = new VolumeImage;
    cube->SetWidth(4);
    cube->SetHeight(4);
    cube->SetFormat(IMAGE_FORMAT_RGBA);
    // With the depth not yet set the volume counts as empty, although width, height and format are
    // known. A slice is 4 x 4 x 4 = 64 bytes, and six of them make 384.
    EXPECT_EQ(cube->GetDataSize(), 0);
    cube->SetDepth(6);
    EXPECT_EQ(cube->GetSliceSize(), 64);
    EXPECT_EQ(cube->GetDataSize(), 384);
}

TEST_F(ImageTest, ARunTimeImageStoresItsSizeAndFormatButNoPixels)
{
    Pointer<Image> image = new Image(String("target"), IMAGE_FORMAT_RGBA, 64, 32);
    // Fills all 64 x 32 x 4 bytes with a value that the expected record does not contain, so
    // pixels written by Save would show up in the comparison.
    std::memset(image->GetData(), 0xAB, 8192);
    Stream stream(0, 64);
    ASSERT_EQ(image->Save(stream), 0);
    std::vector<uint8_t> expected;
    // Name length and name, controller count, empty file name, width, height, format: 4 + 6 + 4 +
    // 4 + 12 = 30 bytes. RGBA is stored as 1.
    Put(expected, 6);
    expected.insert(expected.end(), {'t', 'a', 'r', 'g', 'e', 't'});
    Put(expected, 0);
    Put(expected, 0);
    Put(expected, 64);
    Put(expected, 32);
    Put(expected, 1);
    // The length has to match first, because memcmp below reads expected.size() bytes from the
    // stream's buffer; an ASSERT stops the test before that.
    ASSERT_EQ(stream.GetPosition(), expected.size());
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.data(), expected.size()), 0);

    // The loaded block has the full size: writing all of it stays inside (AddressSanitizer).
    stream.SetPosition(0);
    Pointer<Image> loaded = new Image;
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(loaded->Load(stream), 0);
    EXPECT_EQ(loaded->GetWidth(), 64);
    EXPECT_EQ(loaded->GetHeight(), 32);
    EXPECT_EQ(loaded->GetFormat(), IMAGE_FORMAT_RGBA);
    ASSERT_NE(loaded->GetData(), nullptr);
    std::memset(loaded->GetData(), 0, 8192);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Изображение [target] загружено."));
}

TEST_F(ImageTest, AVolumeImageStoresWidthHeightDepthFormatAndLogsNothing)
{
    Pointer<VolumeImage> image = new VolumeImage;
    image->SetWidth(8);
    image->SetHeight(8);
    image->SetDepth(6);
    image->SetFormat(IMAGE_FORMAT_RGB);
    Stream stream(0, 64);
    ASSERT_EQ(image->Save(stream), 0);
    // The depth stands between height and format, and RGB is stored as 0.
    const std::vector<uint8_t> expected = SizeRecord({8, 8, 6, 0});
    ASSERT_EQ(stream.GetPosition(), expected.size());
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.data(), expected.size()), 0);

    stream.SetPosition(0);
    Pointer<VolumeImage> loaded = new VolumeImage;
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(loaded->Load(stream), 0);
    EXPECT_EQ(loaded->GetDepth(), 6);
    // 8 x 8 pixels of 3 bytes in 6 slices, 1152 bytes in all; the memset below touches every one
    // of them.
    EXPECT_EQ(loaded->GetDataSize(), 8 * 8 * 3 * 6);
    ASSERT_NE(loaded->GetData(), nullptr);
    std::memset(loaded->GetData(), 0, 8 * 8 * 3 * 6);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ImageTest, AnImageWithAFileNameIsStoredByTheNameAlone)
{
    Pointer<Image> image = new Image;
    image->SetName(String("bark"));
    image->SetFileName(String("bark1.jpg"));
    // Set on purpose although the record must not hold them: with a file name present, the record
    // ends after that name, 4 + 4 + 4 + 4 + 9 = 25 bytes.
    image->SetWidth(256);
    image->SetHeight(256);
    Stream stream(0, 64);
    ASSERT_EQ(image->Save(stream), 0);
    std::vector<uint8_t> expected;
    Put(expected, 4);
    expected.insert(expected.end(), {'b', 'a', 'r', 'k'});
    Put(expected, 0);
    Put(expected, 9);
    const char* file = "bark1.jpg";
    expected.insert(expected.end(), file, file + 9);
    ASSERT_EQ(stream.GetPosition(), expected.size());
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.data(), expected.size()), 0);

    // No archive holds the file: the load names it.
    stream.SetPosition(0);
    Pointer<Image> loaded = new Image;
    QyxTest::ScopedLogCapture log;
    // Two messages come from one failure: the warning is the one LoadFromFile gives for a null
    // file, and the error is Load's own, naming the file. Load answers 1 where LoadFromFile
    // answers 3.
    EXPECT_EQ(loaded->Load(stream), 1);
    // The name read from the record stays in the image even though its file could not be found.
    EXPECT_EQ(loaded->GetFileName(), String("bark1.jpg"));
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на файл равен 0 при загрузке изображения [bark]."));
    EXPECT_TRUE(log->Contains(LOG_ERROR, Message("Невозможно загрузить изображение из файла. ID[%d] Имя[%s] "
                                                 "Файл[bark1.jpg]",
                                                 loaded->GetId(), "bark")));
}

TEST_F(ImageTest, CorruptStoredSizesAreRefusedBeforeAnythingIsAllocated)
{
    const char* width = "Невозможно загрузить ширину изображения. ID[%d] Имя[%s]";
    const char* height = "Невозможно загрузить высоту изображения. ID[%d] Имя[%s]";
    const char* format = "Невозможно загрузить формат изображения. ID[%d] Имя[%s]";
    struct Case
    {
        const char* what;
        bool volume;
        std::vector<int32_t> values;
        const char* message;
    };
    // The message tells at which field the load stopped. Depth and total size have no message of
    // their own and are reported as the height. The two size cases need 65536 x 65536 x 4 = 2^34
    // and 4096 x 4096 x 64 x 4 = 2^32 bytes; both would wrap to 0 in 32-bit arithmetic and look
    // like an empty image.
    const Case cases[] = {
        {"negative width", false, {-1, 4, 0}, width},
        {"negative height", false, {4, -4, 0}, height},
        {"unknown format", false, {4, 4, 5}, format},
        {"negative format", false, {4, 4, -1}, format},
        {"size past int32", false, {65536, 65536, 1}, height},
        {"no format", false, {4, 4}, format},
        {"no width", false, {}, width},
        {"negative depth", true, {4, 4, -6, 0}, height},
        {"missing depth", true, {4, 4}, height},
        {"volume past int32", true, {4096, 4096, 64, 1}, height},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Stream> stream = StreamOf(SizeRecord(c.values));
        Pointer<Image> image = c.volume ? static_cast<Image*>(new VolumeImage) : new Image;
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(image->Load(*stream), 1);
        // The stream has to be marked as failed even where all ints were read and merely had bad
        // values, so that whoever reads on from it notices.
        EXPECT_NE(stream->GetState(), 0);
        EXPECT_EQ(image->GetData(), nullptr);
        EXPECT_TRUE(log->Contains(LOG_ERROR, Message(c.message, image->GetId(), "")));
    }
}

TEST_F(ImageTest, DepthImagesLoadWithoutAPixelBlock)
{
    for (int32_t format : {IMAGE_FORMAT_DEPTH, IMAGE_FORMAT_DEPTH_TARGET})
    {
        std::unique_ptr<Stream> stream = StreamOf(SizeRecord({512, 512, format}));
        Pointer<Image> image = new Image;
        // A size of 0 is a valid outcome for these formats: the load succeeds without a block,
        // unlike the corrupt records, which also end with no block but return 1.
        ASSERT_EQ(image->Load(*stream), 0);
        EXPECT_EQ(image->GetDataSize(), 0);
        EXPECT_EQ(image->GetData(), nullptr);
    }
}

TEST_F(ImageTest, LoadFromFileWantsAFileAndACodecForIt)
{
    Pointer<Image> image = new Image;
    image->SetName(String("picture"));
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(image->LoadFromFile(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на файл равен 0 при загрузке изображения [picture]."));

    File file(String("picture.xyz"));
    // The file exists as an object, but no codec takes its extension. The code is 3 as for a null
    // file, so the warning text alone tells the two apart, and the image stays without size or
    // block.
    EXPECT_EQ(image->LoadFromFile(&file), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Не найден кодек для файла при загрузке изображения [picture]."));
    EXPECT_EQ(image->GetData(), nullptr);
    EXPECT_EQ(image->GetWidth(), 0);
}

TEST_F(ImageTest, TheFileConstructorNamesTheImageAfterTheFile)
{
    File file(String("logo.xyz"));
    // An empty name makes the image take the file's name; a given name wins, as the second image
    // shows. The names are set although no codec handles this extension.
    Pointer<Image> unnamed = new Image(&file, String());
    EXPECT_EQ(unnamed->GetName(), String("logo.xyz"));
    EXPECT_EQ(unnamed->GetFileName(), String("logo.xyz"));
    Pointer<Image> named = new Image(&file, String("logo"));
    EXPECT_EQ(named->GetName(), String("logo"));
}

TEST_F(ImageTest, SetDataHandsTheBlockOverAndFreesTheOldOne)
{
    Pointer<Image> image = new Image(String("swap"), IMAGE_FORMAT_BYTE, 2, 2);
    uint8_t* block = new uint8_t[4]{1, 2, 3, 4};
    // The image owns the block from here on, so the test must not delete it.
    image->SetData(block);
    EXPECT_EQ(image->GetData(), block);
    // Handing over the block the image already has must not free it; otherwise the read of the
    // last byte below would touch freed memory.
    image->SetData(block);
    EXPECT_EQ(image->GetData()[3], 4);
}

TEST_F(ImageTest, ANamedImageIsDecodedFromTheFileSystemWhenLoaded)
{
    // A 2x1 24-bit BMP: the 54-byte header, then one row of B, G, R pixels padded to 8 bytes.
    std::vector<uint8_t> bmp = {'B', 'M'};
    auto put32 = [&bmp](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto put16 = [&bmp](uint16_t value) {
        bmp.push_back(static_cast<uint8_t>(value));
        bmp.push_back(static_cast<uint8_t>(value >> 8));
    };
    // The size field is the whole file, 54 + 8 = 62, and 54 is where the pixels start: 14 bytes of
    // file header and 40 of info header. Then come width 2, height 1, one plane and 24 bits per
    // pixel.
    put32(62);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(1);
    put16(1);
    put16(24);
    for (uint32_t value : {0u, 8u, 3780u, 3780u, 0u, 0u})
        put32(value);
    // Two pixels take 6 bytes, and the two zeros fill the row up to a multiple of four. The first
    // pixel, 30, 20, 10 in B, G, R, must come out as 10, 20, 30.
    bmp.insert(bmp.end(), {30, 20, 10, 60, 50, 40, 0, 0});

    // The codec and the archive have to be in place before the object is read, since the load
    // itself looks up the file and decodes it.
    ASSERT_EQ(CodecManager::LoadCodec(String("BMPImageCodec"), nullptr), 0);
    Directory* archive = new Directory(String("Media.rar2"));
    MemoryFile* file = new MemoryFile(String("wall.bmp"));
    // The file gets a heap copy instead of the vector's own storage. After the calls below the
    // test deletes neither block, file nor directory.
    uint8_t* block = new uint8_t[bmp.size()];
    std::memcpy(block, bmp.data(), bmp.size());
    file->SetSource(block, static_cast<uint32_t>(bmp.size()));
    ASSERT_EQ(archive->AttachFile(file), 0);
    ASSERT_EQ(FileManager::GetRoot()->AttachDirectory(archive), 0);

    Pointer<Image> image = new Image;
    image->SetName(String("wall"));
    image->SetFileName(String("wall.bmp"));
    Stream stream(0, 64);
    ASSERT_EQ(stream.WriteObject(image), 0);
    stream.SetPosition(0);
    // The table is emptied so that the id in the record does not lead back to the image just
    // written; the read has to build a new one and decode its file.
    stream.GetIdTable().RemoveAll();
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    ASSERT_EQ(stream.ReadObject(object), 0);
    Pointer<Image> loaded = static_cast<Image*>(object);
    EXPECT_EQ(loaded->GetWidth(), 2);
    EXPECT_EQ(loaded->GetHeight(), 1);
    EXPECT_EQ(loaded->GetFormat(), IMAGE_FORMAT_RGB);
    ASSERT_NE(loaded->GetData(), nullptr);
    const uint8_t expected[] = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(std::memcmp(loaded->GetData(), expected, sizeof(expected)), 0);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Изображение [wall] загружено."));
}
