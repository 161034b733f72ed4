/*
 * Pins down the byte layout that the TGA and cube codecs read and write, using small files built
 * by hand. MakeTga lays out a header and data, SwapRedBlue and FlipRows turn image pixels into
 * file order, and the results of decoding or encoding are compared byte by byte. Return codes
 * matter as much as pixels: 0 for a picture, even one partly filled, 1 for refused input and 3 for
 * a pixel format that cannot be written. Log captures separate silent refusals from cut files,
 * which load with one warning. The cube tests build on the same helpers, since a cube file is six
 * TGA files in a row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "codecs/CubeFormat.h"
#include "codecs/PixelBlock.h"
#include "codecs/TgaFormat.h"
#include "core/Stream.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

const String NAME("test.tga");
// The bracketed part must stay equal to NAME, which the decoders receive for their messages.
const char* const TRUNCATED = "Файл изображения [test.tga] обрывается раньше конца данных.";

// Builds an 18-byte header, then the ID field, then the data as given. Nothing is checked against
// the sizes in the header, so tests can also make files that are too short or contradict
// themselves. The ID length has one byte, so an ID may have at most 255.
Bytes MakeTga(uint8_t type, int32_t width, int32_t height, uint8_t depth, uint8_t descriptor, const Bytes& data,
    const Bytes& id = Bytes())
{
    Bytes file(18, 0);
    file[0] = static_cast<uint8_t>(id.size());
    file[2] = type;
    PutLittle16(file, 12, static_cast<uint32_t>(width));
    PutLittle16(file, 14, static_cast<uint32_t>(height));
    file[16] = depth;
    file[17] = descriptor;
    file.insert(file.end(), id.begin(), id.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Image pixels R, G, B(, A) as file pixels B, G, R(, A).
Bytes SwapRedBlue(Bytes pixels, int32_t bytesPerPixel)
{
    // Steps by whole pixels, so a fourth byte, alpha, stays in place. Swapping twice restores the
    // input, so the same helper serves both directions.
    for (size_t i = 0; i + 2 < pixels.size(); i += bytesPerPixel)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

int Decode(const Bytes& file, PixelBlock& block)
{
    return TgaFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block);
}

}

TEST(TgaFormat, ShippedKindLoadsRowsInFileOrderAsRgba)
{
    // Type 2, 32 bits, descriptor 0x08 and the TGA 2.0 footer behind the pixels.
    Bytes pixels = MakePattern(3, 2, 4, 1);
    Bytes file = MakeTga(2, 3, 2, 32, 0x08, SwapRedBlue(pixels, 4));
    Bytes footer(26, 0);
    // The signature has 17 characters; copying 18 bytes takes its closing zero along and fills the
    // 26-byte footer exactly from offset 8. The decoder must not take these extra bytes for
    // pixels.
    std::memcpy(footer.data() + 8, "TRUEVISION-XFILE.", 18);
    file.insert(file.end(), footer.begin(), footer.end());

    PixelBlock block;
    ASSERT_EQ(Decode(file, block), 0);
    EXPECT_EQ(block.GetFormat(), PixelBlock::FORMAT_RGBA);
    EXPECT_EQ(block.GetWidth(), 3);
    EXPECT_EQ(block.GetHeight(), 2);
    EXPECT_EQ(BlockBytes(block), pixels);
}

TEST(TgaFormat, SaveWritesTopRowFirstAndLoadTurnsItBack)
{
    for (int32_t format : {PixelBlock::FORMAT_RGB, PixelBlock::FORMAT_RGBA})
    {
        SCOPED_TRACE(format);
        int32_t bytesPerPixel = PixelBlock::GetBytesPerPixel(format);
        Bytes pixels = MakePattern(4, 3, bytesPerPixel, 2);
        Stream stream(0, 1024);
        ASSERT_EQ(TgaFormat::Encode(pixels.data(), format, 4, 3, stream), 0);
        Bytes file = StreamBytes(stream);
        // Descriptor 0x28 joins 0x20, rows from the top, with 0x08, and is expected for 24-bit
        // files too. Image rows run from the bottom, hence the flip; for RGB the file has 18 + 4 *
        // 3 * 3 = 54 bytes.
        Bytes expected = MakeTga(2, 4, 3, static_cast<uint8_t>(8 * bytesPerPixel), 0x28,
            SwapRedBlue(FlipRows(pixels, 4, 3, bytesPerPixel), bytesPerPixel));
        EXPECT_EQ(file, expected);

        PixelBlock block;
        ASSERT_EQ(Decode(file, block), 0);
        EXPECT_EQ(block.GetFormat(), format);
        EXPECT_EQ(BlockBytes(block), pixels);
    }
}

TEST(TgaFormat, RunLengthPacketsRunAcrossRows)
{
    // 0x83: one pixel four times; 0x02: three raw pixels; 0x81 two more of one pixel. The
    // nine pixels fill three rows of three, top row first.
    Bytes data = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x81, 13, 14, 15};
    // The low seven bits of a packet header plus one give its pixel count: 4 + 3 + 2 = 9. The
    // first run fills row one and the first pixel of row two, and the raw packet ends in row
    // three, so a decoder that restarted at row ends would fail. Descriptor 0x20 means the
    // expected rows are turned.
    Bytes file = MakeTga(10, 3, 3, 24, 0x20, data);
    PixelBlock block;
    ASSERT_EQ(Decode(file, block), 0);
    Bytes topDown = {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 15, 14, 13};
    EXPECT_EQ(BlockBytes(block), FlipRows(topDown, 3, 3, 3));
}

TEST(TgaFormat, LastPacketIsCutAtTheEndOfThePicture)
{
    // Four pixels wanted: a run of 128, and a raw packet of three of which one fits.
    PixelBlock block;
    // 0xFF announces 127 + 1 = 128 pixels; writing more than four would run past the block.
    ASSERT_EQ(Decode(MakeTga(10, 2, 2, 24, 0, {0xFF, 1, 2, 3}), block), 0);
    EXPECT_EQ(BlockBytes(block), Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));

    // The run gives three pixels, leaving room for one of the raw packet's three. The file carries
    // bytes for just that one, and this still counts as a load.
    ASSERT_EQ(Decode(MakeTga(10, 2, 2, 24, 0, {0x82, 1, 2, 3, 0x02, 4, 5, 6}), block), 0);
    EXPECT_EQ(BlockBytes(block), Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}));
}

TEST(TgaFormat, IdFieldIsSkippedOnlyWhenItEndsInsideTheData)
{
    Bytes pixels = MakePattern(2, 1, 3, 4);
    PixelBlock block;
    // Three ID bytes put the pixels at offset 18 + 3 = 21.
    ASSERT_EQ(Decode(MakeTga(2, 2, 1, 24, 0, SwapRedBlue(pixels, 3), Bytes({'i', 'd', '!'})), block), 0);
    EXPECT_EQ(BlockBytes(block), pixels);

    // An ID length that reaches the end is not skipped: the pixels start behind the header.
    Bytes file = MakeTga(2, 2, 1, 24, 0, SwapRedBlue(pixels, 3));
    // The file has 18 + 6 = 24 bytes, so an ID of 6 would end exactly at its end and leave no
    // pixels. This is the smallest length that is not skipped.
    file[0] = 6;
    ASSERT_EQ(Decode(file, block), 0);
    EXPECT_EQ(BlockBytes(block), pixels);
}

TEST(TgaFormat, UnsupportedAndCorruptFilesGiveOneAndSayNothing)
{
    Bytes raw = MakePattern(2, 2, 4, 6);
    struct Case
    {
        const char* what;
        Bytes file;
    };
    Bytes headerCut = MakeTga(2, 2, 2, 32, 0, raw);
    // One byte less than a header.
    headerCut.resize(17);
    // In the less-than-half case 5 of 4 * 3 = 12 bytes are present; six would be enough, as the
    // next test shows. The huge picture would need 0x4000 * 0x4000 * 4 bytes, 1 GiB, while its
    // single packet yields at most 128 pixels. At 0xFFFF by 0xFFFF the size is about 17 * 10^9
    // bytes and no longer fits 32 bits.
    const Case cases[] = {
        {"16 bits", MakeTga(2, 2, 2, 16, 0, raw)},
        {"colour-mapped", MakeTga(1, 2, 2, 24, 0, raw)},
        {"run-length colour-mapped", MakeTga(9, 2, 2, 24, 0, raw)},
        {"zero width", MakeTga(2, 0, 2, 32, 0, raw)},
        {"zero height", MakeTga(10, 2, 0, 32, 0, raw)},
        {"header cut", headerCut},
        // Less than half of the pictures: refused before anything is allocated.
        {"raw data for less than half", MakeTga(2, 4, 1, 24, 0, Bytes(5, 7))},
        {"huge picture, tiny data", MakeTga(10, 0x4000, 0x4000, 32, 0, {0xFF, 1, 2, 3, 4})},
        {"buffer size overflows", MakeTga(10, 0xFFFF, 0xFFFF, 32, 0, {0xFF, 1, 2, 3, 4})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        EXPECT_EQ(Decode(c.file, block), 1);
        // A refused file must leave the block without a buffer, so callers cannot mistake it for a
        // picture.
        EXPECT_EQ(block.GetData(), nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(TgaFormat, CutFilesGiveTheirWholePixelsTheRestZeroAndOneWarning)
{
    Bytes raw = MakePattern(2, 2, 4, 6);
    Bytes rawCut = MakeTga(2, 2, 2, 32, 0, raw);
    // With 15 of 16 bytes left, the fourth pixel lacks one byte. It is dropped whole and becomes
    // four zeros, not three real bytes and a zero.
    rawCut.pop_back();
    Bytes rawImage = SwapRedBlue(raw, 4);
    Bytes top = MakePattern(2, 2, 3, 8);
    Bytes topCut = MakeTga(2, 2, 2, 24, 0x20, SwapRedBlue(top, 3));
    // Takes away exactly one 24-bit pixel, the last in the file.
    topCut.resize(topCut.size() - 3);
    struct Case
    {
        const char* what;
        Bytes file;
        Bytes pixels;
    };
    // Six of twelve raw bytes are exactly half and still load. In the run-length cases, 0x82
    // covers three of four pixels and no further header follows; 0x83 with two of its three colour
    // bytes yields no pixel, so the picture is zero throughout; and ten bytes after 0x03 make
    // three whole pixels, with the tenth byte dropped.
    const Case cases[] = {
        {"raw pixels cut", rawCut, Bytes({rawImage[0], rawImage[1], rawImage[2], rawImage[3], rawImage[4],
            rawImage[5], rawImage[6], rawImage[7], rawImage[8], rawImage[9], rawImage[10], rawImage[11], 0, 0, 0, 0})},
        // Top row first: the missing pixel is the picture's last, at the right of its bottom row.
        {"top-origin rows cut", topCut, Bytes({top[6], top[7], top[8], 0, 0, 0, top[0], top[1], top[2], top[3],
            top[4], top[5]})},
        {"half of the raw pixels", MakeTga(2, 4, 1, 24, 0, {1, 2, 3, 4, 5, 6}),
            Bytes({3, 2, 1, 6, 5, 4, 0, 0, 0, 0, 0, 0})},
        {"packet header missing", MakeTga(10, 2, 2, 24, 0, {0x82, 1, 2, 3}),
            Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 0, 0, 0})},
        {"run pixel cut", MakeTga(10, 2, 2, 24, 0, {0x83, 1, 2}), Bytes(12, 0)},
        {"raw packet cut", MakeTga(10, 2, 2, 24, 0, {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
            Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        ASSERT_EQ(Decode(c.file, block), 0);
        EXPECT_EQ(BlockBytes(block), c.pixels);
        // One warning per file, however many pixels are missing.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, Qyx::LOG_WARNING);
        EXPECT_EQ(log.Lines()[0].text, TRUNCATED);
    }
}

TEST(TgaFormat, EncodeRefusesWhatItCannotWrite)
{
    // These 16 bytes are far fewer than a row of 0x10000 pixels needs, so the encoder has to
    // refuse the width before it reads pixels.
    Bytes pixels = MakePattern(2, 2, 4, 1);
    Stream stream(0, 1024);
    EXPECT_EQ(TgaFormat::Encode(pixels.data(), PixelBlock::FORMAT_BYTE, 2, 2, stream), 3);
    EXPECT_EQ(TgaFormat::Encode(nullptr, PixelBlock::FORMAT_RGB, 2, 2, stream), 1);
    // The header keeps 16 bits of each edge: a wider picture would be written wrongly.
    EXPECT_EQ(TgaFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, 0x10000, 1, stream), 1);
    EXPECT_EQ(TgaFormat::GetEncodedSize(PixelBlock::FORMAT_RGB, 0x10000, 1), 0u);
    // 0xFFFF is the widest edge that fits the header: 18 + 196605 = 196623 bytes.
    EXPECT_EQ(TgaFormat::GetEncodedSize(PixelBlock::FORMAT_RGB, 0xFFFF, 1), 18u + 3u * 0xFFFF);
    // The refusals above must come before the first byte is written, or the stream would be left
    // with part of a file.
    EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST(CubeFormat, SaveThenLoadKeepsTheSixFaces)
{
    for (int32_t format : {PixelBlock::FORMAT_RGB, PixelBlock::FORMAT_RGBA})
    {
        SCOPED_TRACE(format);
        int32_t bytesPerPixel = PixelBlock::GetBytesPerPixel(format);
        Bytes pixels = MakePattern(3, 2 * 6, bytesPerPixel, 8);
        Stream stream(0, 1024);
        ASSERT_EQ(CubeFormat::Encode(pixels.data(), format, 3, 2, 6, stream), 0);
        Bytes file = StreamBytes(stream);
        // For RGB a face takes 18 + 18 = 36 bytes and the file 216; for RGBA it is 42 and 252.
        size_t faceFile = 18 + 3 * 2 * bytesPerPixel;
        ASSERT_EQ(file.size(), 6 * faceFile);
        // Each face is a TGA of its own, top row first.
        Bytes face2(pixels.begin() + 2 * 6 * bytesPerPixel, pixels.begin() + 3 * 6 * bytesPerPixel);
        // The third face is compared alone: its two rows are turned within the face. Turning the
        // whole column of twelve rows would also reverse the order of the faces.
        EXPECT_EQ(Bytes(file.begin() + 2 * faceFile, file.begin() + 3 * faceFile),
            MakeTga(2, 3, 2, static_cast<uint8_t>(8 * bytesPerPixel), 0x28,
                SwapRedBlue(FlipRows(face2, 3, 2, bytesPerPixel), bytesPerPixel)));

        PixelBlock block;
        ASSERT_EQ(CubeFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block), 0);
        EXPECT_EQ(block.GetFormat(), format);
        EXPECT_EQ(block.GetWidth(), 3);
        EXPECT_EQ(block.GetHeight(), 2);
        EXPECT_EQ(block.GetDepth(), 6);
        EXPECT_EQ(BlockBytes(block), pixels);
    }
}

TEST(CubeFormat, FacesMayMixRawAndRunLengthAndIdFields)
{
    Bytes file;
    Bytes expected;
    for (int i = 0; i < 6; ++i)
    {
        // A different seed for each face makes a wrong face order show up in the comparison.
        Bytes face = MakePattern(2, 2, 3, 20 + i);
        expected.insert(expected.end(), face.begin(), face.end());
        // One raw packet of 3 + 1 = 4 pixels, the whole face.
        Bytes packets = {0x03};
        Bytes swapped = SwapRedBlue(face, 3);
        packets.insert(packets.end(), swapped.begin(), swapped.end());
        // Even faces take 18 + 12 = 30 bytes, odd ones 18 + 1 + 13 = 32. The decoder therefore has
        // to continue where the previous face ended and cannot divide the file into six equal
        // parts.
        Bytes image = i % 2 ? MakeTga(10, 2, 2, 24, 0, packets, Bytes({'f'})) : MakeTga(2, 2, 2, 24, 0, swapped);
        file.insert(file.end(), image.begin(), image.end());
    }
    PixelBlock block;
    ASSERT_EQ(CubeFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block), 0);
    EXPECT_EQ(BlockBytes(block), expected);
}

TEST(CubeFormat, ShortOrMismatchedFilesAreRefusedSilently)
{
    // The colours are not swapped, because no pixels are compared in this test.
    Bytes face = MakeTga(2, 2, 2, 24, 0, MakePattern(2, 2, 3, 1));
    Bytes five;
    for (int i = 0; i < 5; ++i)
        five.insert(five.end(), face.begin(), face.end());

    struct Case
    {
        const char* what;
        Bytes last;
    };
    // The first five faces are good, so the last one decides: it is absent, or differs from them
    // in width or depth, or has a depth that is refused in a single TGA as well.
    const Case cases[] = {
        {"five faces", Bytes()},
        {"sixth face wider", MakeTga(2, 3, 2, 24, 0, MakePattern(3, 2, 3, 1))},
        {"sixth face deeper", MakeTga(2, 2, 2, 32, 0, MakePattern(2, 2, 4, 1))},
        {"sixth face 16 bits", MakeTga(2, 2, 2, 16, 0, MakePattern(2, 2, 2, 1))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = five;
        file.insert(file.end(), c.last.begin(), c.last.end());
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        EXPECT_EQ(CubeFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block), 1);
        // The five faces that could be read must not be handed over as a partial cube.
        EXPECT_EQ(block.GetData(), nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(CubeFormat, ACutLastFaceLoadsWithItsMissingPixelZero)
{
    Bytes pixels = MakePattern(2, 2, 3, 1);
    Bytes face = MakeTga(2, 2, 2, 24, 0, SwapRedBlue(pixels, 3));
    Bytes file;
    Bytes expected;
    for (int i = 0; i < 6; ++i)
    {
        file.insert(file.end(), face.begin(), face.end());
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    // One lost byte costs the whole last pixel, so three expected bytes become zero. With
    // descriptor 0 the last pixel in the file is also the last in the image.
    file.pop_back();
    expected[expected.size() - 1] = 0;
    expected[expected.size() - 2] = 0;
    expected[expected.size() - 3] = 0;
    QyxTest::ScopedLogCapture log;
    PixelBlock block;
    ASSERT_EQ(CubeFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block), 0);
    EXPECT_EQ(block.GetDepth(), 6);
    EXPECT_EQ(BlockBytes(block), expected);
    // The warning names the cube file itself and does not say which face was cut.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, TRUNCATED);
}

TEST(CubeFormat, EncodeNeedsSixFacesOfAFormatTgaCanHold)
{
    // Large enough for six 2 by 2 faces, so the calls below are refused for their depth, format or
    // null pointer and not for lack of pixels.
    Bytes pixels = MakePattern(2, 12, 3, 1);
    Stream stream(0, 1024);
    EXPECT_EQ(CubeFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, 2, 2, 1, stream), 1);
    EXPECT_EQ(CubeFormat::Encode(pixels.data(), PixelBlock::FORMAT_BYTE, 2, 2, 6, stream), 3);
    EXPECT_EQ(CubeFormat::Encode(nullptr, PixelBlock::FORMAT_RGB, 2, 2, 6, stream), 1);
    EXPECT_EQ(stream.GetPosition(), 0u);
}
