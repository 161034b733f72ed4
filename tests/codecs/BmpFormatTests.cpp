/*
 * Checks the BMP encoder and decoder on byte buffers in memory, and the size arithmetic of the
 * pixel block they fill. MakeBmp and ToFileRows build a file by hand from a pattern in the image
 * layout, Decode runs it, and the result is compared with that same pattern; the save tests start
 * from Encode instead and look at the bytes it wrote before decoding them. Refused input must
 * leave its output empty and the log silent, while a file that merely ends early decodes with a
 * warning. Image rows run bottom-up in both layouts, so only channel order and row padding differ.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/BmpFormat.h"
#include "codecs/PixelBlock.h"
#include "core/Stream.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

const String NAME("test.bmp");

// A bitmap as other programs write it: header, a colour table or other bytes up to the
// pixel offset, then padded rows bottom-up, each pixel as given (B, G, R for 24 bits).
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t offset, const Bytes& fileRows,
    uint32_t compression = 0)
{
    // Header bytes not set below stay 0x5A, among them the file size at byte 2, so a decoder that
    // relied on them would fail. The fields are written in place, so offset must be at least 34.
    Bytes file(offset, 0x5A);
    file[0] = 'B';
    file[1] = 'M';
    PutLittle32(file, 10, offset);
    PutLittle32(file, 14, 40);
    // The cast keeps the bit pattern of a negative size: -2 is stored as 0xFFFFFFFE.
    PutLittle32(file, 18, static_cast<uint32_t>(width));
    PutLittle32(file, 22, static_cast<uint32_t>(height));
    PutLittle16(file, 26, 1);
    PutLittle16(file, 28, bitsPerPixel);
    PutLittle32(file, 30, compression);
    file.insert(file.end(), fileRows.begin(), fileRows.end());
    return file;
}

// Rows of the image layout (R, G, B) as padded file rows (B, G, R).
Bytes ToFileRows(const Bytes& pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    // Rounds up to a multiple of four: three RGB pixels take 9 bytes, padded to 12.
    size_t padded = (rowBytes + 3) & ~static_cast<size_t>(3);
    Bytes rows;
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* source = pixels.data() + row * rowBytes;
        for (int32_t x = 0; x < width; ++x)
        {
            if (bytesPerPixel == 3)
            {
                rows.push_back(source[3 * x + 2]);
                rows.push_back(source[3 * x + 1]);
                rows.push_back(source[3 * x]);
            }
            else
            {
                rows.push_back(source[x]);
            }
        }
        // Padding is not zero here, so a decoder that took it for pixels would give visibly wrong
        // bytes.
        rows.insert(rows.end(), padded - rowBytes, 0xEE);
    }
    return rows;
}

// Passes NAME along because the warning about a cut file quotes it.
int Decode(const Bytes& file, PixelBlock& block)
{
    return BmpFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block);
}

}

TEST(BmpFormat, SaveThenLoadKeepsEveryRowPadding)
{
    // The rows take 3, 6, 9, 12 and 15 bytes, which need 1, 2, 3, 0 and 1 bytes of padding.
    for (int32_t width : {1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(width);
        Bytes pixels = MakePattern(width, 3, 3, static_cast<uint32_t>(width));
        Stream stream(0, 1024);
        ASSERT_EQ(BmpFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, width, 3, stream), 0);
        Bytes file = StreamBytes(stream);

        uint32_t padded = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
        ASSERT_EQ(file.size(), 54 + padded * 3);
        // The header as the table has it; pixels stored B, G, R with zero padding.
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // Two bytes of the size field are enough: the largest file here has 54 + 16 * 3 = 102
        // bytes.
        EXPECT_EQ(file[2] | file[3] << 8, static_cast<int>(54 + padded * 3));
        EXPECT_EQ(file[10], 54);
        EXPECT_EQ(file[14], 40);
        EXPECT_EQ(file[26], 1);
        EXPECT_EQ(file[28], 24);
        EXPECT_EQ(file[34] | file[35] << 8, static_cast<int>(padded * 3));
        EXPECT_EQ(file[38] | file[39] << 8, 3780);
        EXPECT_EQ(file[42] | file[43] << 8, 3780);
        EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), Bytes({pixels[2], pixels[1], pixels[0]}));
        // Looks at the padding of the first stored row; for width 4 there is none and the loop
        // does not run.
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < padded; ++pad)
            EXPECT_EQ(file[54 + pad], 0);

        PixelBlock block;
        ASSERT_EQ(Decode(file, block), 0);
        EXPECT_EQ(block.GetFormat(), PixelBlock::FORMAT_RGB);
        EXPECT_EQ(block.GetWidth(), width);
        EXPECT_EQ(block.GetHeight(), 3);
        EXPECT_EQ(BlockBytes(block), pixels);
    }
}

TEST(BmpFormat, EightBitSaveWritesNoColourTable)
{
    Bytes pixels = MakePattern(5, 2, 1, 7);
    Stream stream(0, 1024);
    ASSERT_EQ(BmpFormat::Encode(pixels.data(), PixelBlock::FORMAT_BYTE, 5, 2, stream), 0);
    Bytes file = StreamBytes(stream);
    // Rows of 5 bytes are padded to 8. The pixels follow the 54 header bytes at once, so a colour
    // table would show in the size as well as in the offset.
    ASSERT_EQ(file.size(), 54u + 8u * 2u);
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[28], 8);
    PixelBlock block;
    ASSERT_EQ(Decode(file, block), 0);
    EXPECT_EQ(block.GetFormat(), PixelBlock::FORMAT_BYTE);
    EXPECT_EQ(BlockBytes(block), pixels);
}

TEST(BmpFormat, EightBitFileKeepsIndicesBehindItsColourTable)
{
    Bytes indices = MakePattern(3, 4, 1, 3);
    // 1078 is 54 header bytes plus 256 table entries of 4 bytes. The table is all filler, so
    // indices come back unchanged only if the decoder does not look them up.
    Bytes file = MakeBmp(3, 4, 8, 1078, ToFileRows(indices, 3, 4, 1));
    PixelBlock block;
    ASSERT_EQ(Decode(file, block), 0);
    EXPECT_EQ(block.GetFormat(), PixelBlock::FORMAT_BYTE);
    EXPECT_EQ(BlockBytes(block), indices);
}

TEST(BmpFormat, EncodeRefusesWhatItCannotWrite)
{
    Bytes pixels = MakePattern(2, 2, 4, 1);
    Stream stream(0, 1024);
    // An unsupported format gives 3, missing pixels or an empty size give 1. The position checked
    // afterwards shows that no part of a header was written before the refusal.
    EXPECT_EQ(BmpFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGBA, 2, 2, stream), 3);
    EXPECT_EQ(BmpFormat::Encode(nullptr, PixelBlock::FORMAT_RGB, 2, 2, stream), 1);
    EXPECT_EQ(BmpFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, 0, 2, stream), 1);
    EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST(BmpFormat, RefusedHeadersGiveOneAndSayNothing)
{
    Bytes rows = ToFileRows(MakePattern(2, 2, 3, 5), 2, 2, 3);
    struct Case
    {
        const char* what;
        Bytes file;
    };
    Bytes shortOffset = MakeBmp(2, 2, 24, 54, rows);
    // Byte 40 is still within the 54 header bytes, although the file itself is complete.
    PutLittle32(shortOffset, 10, 40);
    Bytes farOffset = MakeBmp(2, 2, 24, 54, rows);
    PutLittle32(farOffset, 10, static_cast<uint32_t>(farOffset.size() + 1));
    // Each entry spoils one thing in an otherwise plausible file. 0x10000 * 0x10000 * 3 does not
    // fit 32 bits, whereas 20000 * 20000 * 3 = 1200000000 does, so that one has to be caught by
    // comparing with the data present. The last entry holds 6 bytes where two rows need 8 + 6 = 14
    // even without the final padding.
    const Case cases[] = {
        {"16 bits", MakeBmp(2, 2, 16, 54, rows)},
        {"32 bits", MakeBmp(2, 2, 32, 54, rows)},
        {"offset inside the header", shortOffset},
        {"offset past the data", farOffset},
        {"run-length compression", MakeBmp(2, 2, 8, 54, rows, 1)},
        {"bit fields", MakeBmp(2, 2, 24, 54, rows, 3)},
        {"zero width", MakeBmp(0, 2, 24, 54, rows)},
        {"top-down rows", MakeBmp(2, -2, 24, 54, rows)},
        {"negative width", MakeBmp(-2, 2, 24, 54, rows)},
        {"buffer size overflows", MakeBmp(0x10000, 0x10000, 24, 54, rows)},
        {"header cut", Bytes(rows.begin(), rows.begin() + 10)},
        // Less than half of the picture's bytes: refused before anything is allocated.
        {"huge picture, tiny data", MakeBmp(20000, 20000, 24, 54, rows)},
        {"less than half of the rows", MakeBmp(2, 2, 24, 54, Bytes(rows.begin(), rows.begin() + 6))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture and a new block for each case, so that nothing left by an earlier one can
        // hide or cause a failure.
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        EXPECT_EQ(Decode(c.file, block), 1);
        EXPECT_EQ(block.GetData(), nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(BmpFormat, CutRowsGiveTheirWholePixelsTheRestZeroAndOneWarning)
{
    Bytes pixels = MakePattern(3, 3, 3, 9);
    Bytes file = MakeBmp(3, 3, 24, 54, ToFileRows(pixels, 3, 3, 3));
    PixelBlock block;

    // The last row's three padding bytes may be missing, silently.
    {
        QyxTest::ScopedLogCapture log;
        Bytes noPadding(file.begin(), file.end() - 3);
        ASSERT_EQ(Decode(noPadding, block), 0);
        EXPECT_EQ(BlockBytes(block), pixels);
        EXPECT_TRUE(log.Lines().empty());
    }

    struct Case
    {
        const char* what;
        // Bytes taken off the end of the file.
        size_t cut;
        // First byte of the decoded image that must be zero. The rows fill 36 bytes of the file:
        // cutting 4 leaves 8 bytes of the last row, two whole pixels, so zeros start at 18 + 6 =
        // 24. Cutting 20 leaves 16, of which 4 belong to the middle row and give one pixel: 9 + 3
        // = 12.
        size_t zeroFrom;
    };
    // Rows are 9 pixel bytes and 3 padding bytes; a pixel short of one byte is missing whole.
    const Case cases[] = {
        {"one byte of the last pixel", 4, 24},
        {"the last row but its first pixel", 3 + 6, 21},
        {"the last row and the padding before it", 12 + 3, 18},
        {"half of the middle row", 12 + 3 + 5, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QyxTest::ScopedLogCapture log;
        Bytes cut(file.begin(), file.end() - c.cut);
        // The block still holds the picture decoded before, so this also shows that old pixels do
        // not survive in the missing part.
        ASSERT_EQ(Decode(cut, block), 0);
        Bytes expected = pixels;
        std::fill(expected.begin() + c.zeroFrom, expected.end(), 0);
        EXPECT_EQ(BlockBytes(block), expected);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, Qyx::LOG_WARNING);
        EXPECT_EQ(log.Lines()[0].text, "Файл изображения [test.bmp] обрывается раньше конца данных.");
    }

    // An eight-bit file cut in its last row.
    Bytes indices = MakePattern(5, 2, 1, 3);
    Bytes eight = MakeBmp(5, 2, 8, 54, ToFileRows(indices, 5, 2, 1));
    // Takes the 3 padding bytes and 2 indices of the second row. Its first three indices, 5 to 7
    // in the image, remain, and 8 and 9 become zero.
    eight.resize(eight.size() - 3 - 2);
    ASSERT_EQ(Decode(eight, block), 0);
    Bytes expected = indices;
    expected[8] = 0;
    expected[9] = 0;
    EXPECT_EQ(BlockBytes(block), expected);
}

// The size is width * height * bytes per pixel * depth, and 0 stands for refusal. The limit is the
// largest signed 32-bit number: 0x7FFFFFFF single bytes pass, three times as many do not. 0x10000
// * 0x8000 * 4 is 2^33, which would wrap to 0 in 32 bits, and 0x4000 * 0x4000 * 4 fits until the
// depth of 6 multiplies it.
TEST(PixelBlock, SizesThatAnImageCannotCountAreRefused)
{
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGB, 3, 1), 9u);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGBA, 2, 3, 6), 144u);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_BYTE, 0x7FFFFFFF, 1), 0x7FFFFFFFu);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGB, 0x7FFFFFFF, 1), 0u);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGBA, 0x10000, 0x8000), 0u);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGBA, 0x4000, 0x4000, 6), 0u);
    EXPECT_EQ(PixelBlock::ComputeSize(PixelBlock::FORMAT_RGB, -1, 5), 0u);
    EXPECT_EQ(PixelBlock::ComputeSize(3, 4, 4), 0u);
}
