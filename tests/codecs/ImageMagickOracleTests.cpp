// Files made by ImageMagick and decoded by it as well: the codecs must give the same pixels.
// ImageMagick cannot be started from a test that runs under Wine, so these are host tests.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "codecs/BmpFormat.h"
#include "codecs/JpegFormat.h"
#include "codecs/PixelBlock.h"
#include "codecs/TgaFormat.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

// Pictures are drawn in memory, encoded to files in a temporary folder through Make, and decoded
// by the codecs into a PixelBlock, which is compared with a reference turned bottom-up, the row
// order of the blocks. The reference is read back from the encoded file and not taken from the
// drawn picture, so what a lossy encoder drops is not held against the decoder. Several tests
// first look at header bytes, to be sure that the encoder wrote the variant they are about. The
// arithmetic coding test goes round Make, because cjpeg writes its files, and the cut-file test
// shortens whole files before decoding them.
class ImageMagickOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test gets as far as using an
        // empty m_dir.
        if (!HaveImageMagick())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        m_dir = QyxTest::MakeTempDir("oracle");
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Makes the file, decodes it with ImageMagick (top-down, turned bottom-up here) and reads
    // its bytes.
    void Make(const Bytes& topDown, int32_t width, int32_t height, const std::string& inKind,
        const std::string& options, const std::string& name, const std::string& outKind, Bytes& file,
        Bytes& expected, const std::string& outFormat = std::string())
    {
        std::string path = Path(name);
        // A failed ASSERT leaves only this function, not the test that called it. Callers
        // therefore wrap Make in ASSERT_NO_FATAL_FAILURE; without it they would go on with empty
        // or half-filled file and expected.
        ASSERT_TRUE(MakeWithImageMagick(topDown, width, height, inKind, options, path, outFormat));
        file = QyxTest::ReadFileBytes(path);
        ASSERT_FALSE(file.empty());
        Bytes decoded;
        ASSERT_TRUE(DecodeWithImageMagick(path, outKind, decoded));
        // Any kind other than "rgba" and "rgb" counts as one byte a pixel, which fits "gray".
        int32_t bytesPerPixel = outKind == "rgba" ? 4 : outKind == "rgb" ? 3 : 1;
        // The size is checked before the rows are turned, since FlipRows is told the dimensions
        // and relies on the buffer matching them.
        ASSERT_EQ(decoded.size(), static_cast<size_t>(width) * height * bytesPerPixel);
        expected = FlipRows(decoded, width, height, bytesPerPixel);
    }

    std::string m_dir;
};

// Colours enough that ImageMagick keeps 8 bits instead of 4 or 1.
Bytes MakePaletteTopDown(int32_t width, int32_t height)
{
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // Green alone differs in each of the 40 rows the caller asks for (255 down to 60), so
            // even a picture one pixel wide has 40 colours, too many for 4 bits. At width 5 there
            // are 200 pixels, so the colours still fit a table of 256 and none has to be merged.
            pixels.push_back(static_cast<uint8_t>(40 * x + 6 * y));
            pixels.push_back(static_cast<uint8_t>(255 - 5 * y));
            pixels.push_back(static_cast<uint8_t>(17 * (x + y)));
        }
    }
    return pixels;
}

// The picture of JPEG tests: smooth with a few edges, so that lossy coding stays close.
Bytes MakeSmoothTopDown(int32_t width, int32_t height, int32_t components)
{
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            for (int32_t c = 0; c < components; ++c)
            {
                int value = 30 + 3 * x + (c + 1) * y;
                // The step of 60 is the edge: in a 61 x 35 picture it starts at column 31 and row
                // 12.
                if (x > width / 2 && y > height / 3)
                    value += 60;
                // Values wrap past 255, which adds sharper edges: at x = 60, y = 34, c = 2 the sum
                // is 30 + 180 + 102 + 60 = 372, stored as 116.
                pixels.push_back(static_cast<uint8_t>(value & 0xFF));
            }
        }
    }
    return pixels;
}

}

TEST_F(ImageMagickOracle, EightBitBmpGivesTheIndicesOfImageMagicksColours)
{
    // BMP rows are padded to four bytes, so at one byte a pixel these widths need 3, 2, 1 and 3
    // bytes of padding.
    for (int32_t width : {1, 2, 3, 5})
    {
        SCOPED_TRACE(width);
        const int32_t height = 40;
        Bytes file;
        Bytes expected;
        ASSERT_NO_FATAL_FAILURE(Make(MakePaletteTopDown(width, height), width, height, "rgb", "-type Palette -compress None",
            "p" + std::to_string(width) + ".bmp", "rgb", file, expected, "BMP3"));
        // Byte 28 is the low byte of the bit count in a BMP header. At another depth the lookup
        // below would not be testing 8-bit decoding.
        ASSERT_EQ(file[28], 8) << "ImageMagick wrote another depth";

        PixelBlock block;
        ASSERT_EQ(BmpFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("p.bmp"), block), 0);
        ASSERT_EQ(block.GetFormat(), PixelBlock::FORMAT_BYTE);
        ASSERT_EQ(block.GetWidth(), width);
        ASSERT_EQ(block.GetHeight(), height);

        // The indices through the file's colour table (B, G, R, reserved from byte 54).
        Bytes coloured;
        for (uint32_t i = 0; i < block.GetSize(); ++i)
        {
            // The table follows the 14-byte file header and the 40-byte info header that BMP3
            // stands for. Index 3, for example, has its entry at 54 + 12 = 66, with blue at 66,
            // green at 67 and red at 68.
            size_t entry = 54 + 4 * static_cast<size_t>(block.GetData()[i]);
            ASSERT_LT(entry + 2, file.size());
            coloured.push_back(file[entry + 2]);
            coloured.push_back(file[entry + 1]);
            coloured.push_back(file[entry]);
        }
        // The decoder hands out indices, not colours, so only their colours can be compared: the
        // order of the table is the encoder's choice.
        EXPECT_EQ(coloured, expected);
    }
}

TEST_F(ImageMagickOracle, TwentyFourBitBmpWithEveryRowPadding)
{
    for (const char* prefix : {"BMP3", "BMP"})
    {
        // Rows of 3, 6, 9, 12 and 15 bytes take 1, 2, 3, 0 and 1 bytes of padding, which covers
        // every possible amount.
        for (int32_t width : {1, 2, 3, 4, 5})
        {
            SCOPED_TRACE(std::string(prefix) + std::to_string(width));
            Bytes file;
            Bytes expected;
            // BMP3 has the 40-byte header, BMP ImageMagick's 124-byte one.
            ASSERT_NO_FATAL_FAILURE(Make(MakePattern(width, 7, 3, static_cast<uint32_t>(width)), width, 7, "rgb",
                "-type TrueColor", "t" + std::to_string(width) + ".bmp", "rgb", file, expected, prefix));
            // The bit count sits at byte 28 under both headers, as the longer one begins with the
            // same fields.
            ASSERT_EQ(file[28], 24);

            PixelBlock block;
            ASSERT_EQ(BmpFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("t.bmp"), block), 0);
            EXPECT_EQ(block.GetFormat(), PixelBlock::FORMAT_RGB);
            EXPECT_EQ(BlockBytes(block), expected);
        }
    }
}

TEST_F(ImageMagickOracle, TgaOfBothTypesDepthsAndOrigins)
{
    struct Case
    {
        const char* compress;
        uint8_t type;
        int32_t bytesPerPixel;
        bool top;
    };
    const Case cases[] = {
        {"None", 2, 3, false}, {"None", 2, 3, true}, {"None", 2, 4, false}, {"None", 2, 4, true},
        {"RLE", 10, 3, false}, {"RLE", 10, 3, true}, {"RLE", 10, 4, false}, {"RLE", 10, 4, true},
    };
    for (const Case& c : cases)
    {
        std::string kind = c.bytesPerPixel == 4 ? "rgba" : "rgb";
        SCOPED_TRACE(std::string(c.compress) + " " + kind + (c.top ? " top" : " bottom"));
        const int32_t width = 13;
        const int32_t height = 9;
        // Runs for the run-length coder: pairs of equal pixels among noise.
        Bytes pixels = MakePattern(width, height, c.bytesPerPixel, 5);
        // MakePattern gives no equal neighbours, so without this step the coder would find no
        // runs. In each group of four pixels the first is copied over the second and the other two
        // stay noise, which mixes runs with literal pixels. Pixel 12 is copied to pixel 13, so one
        // pair also spans the end of the first row.
        for (size_t i = 0; i + 2 * c.bytesPerPixel <= pixels.size(); i += 4 * c.bytesPerPixel)
            std::copy(pixels.begin() + i, pixels.begin() + i + c.bytesPerPixel, pixels.begin() + i + c.bytesPerPixel);
        // ImageMagick stores the comment in the TGA's ID field, between the 18-byte header and the
        // pixels, so the decoder has to step over five more bytes.
        std::string options = std::string("-type ") + (c.bytesPerPixel == 4 ? "TrueColorAlpha" : "TrueColor") +
            " -compress " + c.compress + (c.top ? " -orient TopLeft" : "") + " -set comment 'an id'";
        Bytes file;
        Bytes expected;
        ASSERT_NO_FATAL_FAILURE(Make(pixels, width, height, kind, options, "i.tga", kind, file, expected));
        // Bytes 2, 16 and 17 hold the image type, the bits per pixel and the descriptor, whose bit
        // 0x20 means that the top row comes first. If ImageMagick ignored an option, the case
        // would otherwise pass while testing another variant.
        ASSERT_EQ(file[2], c.type);
        ASSERT_EQ(file[16], 8 * c.bytesPerPixel);
        ASSERT_EQ((file[17] & 0x20) != 0, c.top);

        PixelBlock block;
        ASSERT_EQ(TgaFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("i.tga"), block), 0);
        EXPECT_EQ(block.GetFormat(), c.bytesPerPixel == 4 ? PixelBlock::FORMAT_RGBA : PixelBlock::FORMAT_RGB);
        EXPECT_EQ(block.GetWidth(), width);
        EXPECT_EQ(block.GetHeight(), height);
        // The reference is bottom-up for both origins, so a file stored top row first must come
        // out of the decoder with its rows turned.
        EXPECT_EQ(BlockBytes(block), expected);
    }
}

TEST_F(ImageMagickOracle, JpegDecodesWithinTheLibrarysTolerance)
{
    struct Case
    {
        const char* what;
        const char* inKind;
        const char* options;
        const char* outKind;
        int32_t format;
    };
    const Case cases[] = {
        {"colour", "rgb", "-quality 90", "rgb", PixelBlock::FORMAT_RGB},
        {"greyscale", "gray", "-quality 90", "gray", PixelBlock::FORMAT_BYTE},
        {"colour to greyscale", "rgb", "-colorspace Gray -quality 80", "gray", PixelBlock::FORMAT_BYTE},
        {"progressive", "rgb", "-interlace Plane -quality 85", "rgb", PixelBlock::FORMAT_RGB},
        {"progressive greyscale", "gray", "-interlace Plane", "gray", PixelBlock::FORMAT_BYTE},
        {"no chroma subsampling", "rgb", "-sampling-factor 1x1 -quality 95", "rgb", PixelBlock::FORMAT_RGB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Neither side is a multiple of 8 (61 = 7 * 8 + 5, 35 = 4 * 8 + 3), so the last blocks of
        // each row and column are only partly used.
        const int32_t width = 61;
        const int32_t height = 35;
        // This describes the picture going in. Make sizes the reference by outKind instead, which
        // differs when colour is turned into greyscale.
        int32_t components = std::string(c.inKind) == "gray" ? 1 : 3;
        Bytes file;
        Bytes expected;
        ASSERT_NO_FATAL_FAILURE(Make(MakeSmoothTopDown(width, height, components), width, height, c.inKind,
            c.options, "j.jpg", c.outKind, file, expected));

        PixelBlock block;
        ASSERT_EQ(JpegFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("j.jpg"), block), 0);
        EXPECT_EQ(block.GetFormat(), c.format);
        EXPECT_EQ(block.GetWidth(), width);
        EXPECT_EQ(block.GetHeight(), height);
        // ImageMagick drives the same library, perhaps with another inverse DCT.
        EXPECT_LE(MaxDifference(BlockBytes(block), expected), 2);
    }
}

TEST_F(ImageMagickOracle, ArithmeticCodedJpegMadeByCjpeg)
{
    // ImageMagick writes no arithmetic coding: cjpeg makes the files, ImageMagick decodes them.
    struct Case
    {
        const char* what;
        int32_t width;
        int32_t height;
        int32_t components;
        bool flat;
        const char* options;
        uint8_t frameCode;
    };
    // 0xC9 and 0xCA are the frame markers of sequential and progressive arithmetic coding. The
    // flat pictures pack a great many pixels into very little data: 2048 * 2048 * 3 is 12,582,912
    // bytes of a single value. Such a ratio must still decode.
    const Case cases[] = {
        {"flat colour", 2048, 2048, 3, true, "", 0xC9},
        {"flat greyscale", 2048, 2048, 1, true, "", 0xC9},
        {"colour", 61, 35, 3, false, "-quality 90", 0xC9},
        {"progressive greyscale", 61, 35, 1, false, "-progressive", 0xCA},
        {"progressive flat colour", 1024, 768, 3, true, "-progressive", 0xCA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes pixels = c.flat ? Bytes(static_cast<size_t>(c.width) * c.height * c.components, 77)
                              : MakeSmoothTopDown(c.width, c.height, c.components);
        // A binary netpbm file is a short text header and then raw top-down samples: "P6 61 35
        // 255" and a newline for the 61 x 35 colour case, P5 for greyscale.
        std::string header = std::string(c.components == 3 ? "P6 " : "P5 ") + std::to_string(c.width) + " " +
            std::to_string(c.height) + " 255\n";
        Bytes netpbm(header.begin(), header.end());
        netpbm.insert(netpbm.end(), pixels.begin(), pixels.end());
        ASSERT_TRUE(QyxTest::WriteFileBytes(Path("a.pnm"), netpbm));
        // The options stay outside the quotes so that "-quality 90" reaches cjpeg as two
        // arguments.
        ASSERT_EQ(QyxTest::RunCommand("cjpeg -arithmetic " + std::string(c.options) + " '" + Path("a.pnm") +
            "' > '" + Path("a.jpg") + "'"), 0) << "cjpeg (libjpeg-turbo-progs) did not run";
        Bytes file = QyxTest::ReadFileBytes(Path("a.jpg"));
        ASSERT_FALSE(file.empty());
        bool framed = false;
        // Inside entropy-coded data an FF byte is followed by 00 or a restart marker, so this pair
        // does not turn up there by chance.
        for (size_t i = 0; i + 1 < file.size(); ++i)
            framed = framed || (file[i] == 0xFF && file[i + 1] == c.frameCode);
        ASSERT_TRUE(framed) << "not an arithmetic-coded frame";
        Bytes decoded;
        ASSERT_TRUE(DecodeWithImageMagick(Path("a.jpg"), c.components == 3 ? "rgb" : "gray", decoded));

        PixelBlock block;
        ASSERT_EQ(JpegFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("a.jpg"), block), 0);
        EXPECT_EQ(block.GetWidth(), c.width);
        EXPECT_EQ(block.GetHeight(), c.height);
        // MaxDifference gives 256 for unequal lengths, so a block of the wrong size fails here
        // too.
        EXPECT_LE(MaxDifference(BlockBytes(block), FlipRows(decoded, c.width, c.height, c.components)), 2);
    }
}

TEST_F(ImageMagickOracle, CmykJpegIsRefused)
{
    Bytes file;
    Bytes expected;
    ASSERT_NO_FATAL_FAILURE(
        Make(MakeSmoothTopDown(24, 16, 3), 24, 16, "rgb", "-colorspace CMYK", "c.jpg", "rgb", file, expected));
    ASSERT_EQ(file.size() > 0, true);
    PixelBlock block;
    // Make serves only to produce the file here; expected is not compared. A refusal is a result
    // of 1 and a block without data.
    EXPECT_EQ(JpegFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), String("c.jpg"), block), 1);
    EXPECT_EQ(block.GetData(), nullptr);
}

// The length of the longest prefix of decoded that agrees with expected (within tolerance)
// and is followed by zeros only; -1 when decoded is not of that form.
long PrefixThenZeros(const Bytes& decoded, const Bytes& expected, int tolerance)
{
    if (decoded.size() != expected.size())
        return -1;
    // Zeros are counted off from the end, so held data that happens to end in zeros is counted
    // with the missing part and the prefix comes out shorter. With tolerance 1, decoded 5, 6, 0, 0
    // against expected 5, 7, 8, 9 gives 2; with tolerance 0 it gives -1. A picture of nothing but
    // zeros gives 0.
    size_t zerosFrom = decoded.size();
    while (zerosFrom > 0 && decoded[zerosFrom - 1] == 0)
        --zerosFrom;
    for (size_t i = 0; i < zerosFrom; ++i)
    {
        if (std::abs(static_cast<int>(decoded[i]) - static_cast<int>(expected[i])) > tolerance)
            return -1;
    }
    return static_cast<long>(zerosFrom);
}

TEST_F(ImageMagickOracle, CutFilesKeepWhatTheirDataHoldAndZeroTheRest)
{
    const int32_t width = 5;
    const int32_t height = 7;
    Bytes file;
    Bytes expected;

    // BMP: rows of 15 pixel bytes padded to 16; three whole rows and seven bytes of the fourth
    // give two more pixels.
    ASSERT_NO_FATAL_FAILURE(Make(MakePattern(width, height, 3, 11), width, height, "rgb", "-type TrueColor",
        "cut.bmp", "rgb", file, expected, "BMP3"));
    uint32_t offset = file[10] | file[11] << 8;
    // The seven bytes are two pixels of three bytes and one byte of a third, which must be dropped
    // and not shown as part of a pixel.
    Bytes bmp(file.begin(), file.begin() + offset + 3 * 16 + 7);
    // The capture starts before the first decode and lasts to the end of the test, so the count of
    // lines below covers all three decodes.
    QyxTest::ScopedLogCapture log;
    PixelBlock block;
    ASSERT_EQ(BmpFormat::Decode(bmp.data(), static_cast<uint32_t>(bmp.size()), String("cut.bmp"), block), 0);
    // The file stores its bottom row first, as the block does, so what was held is the start of
    // expected: 45 + 6 = 51 of 105 bytes, without the row padding.
    Bytes held(expected.begin(), expected.begin() + 3 * 15 + 2 * 3);
    held.resize(expected.size(), 0);
    EXPECT_EQ(BlockBytes(block), held);

    // TGA, run-length, bottom row first: decode order is image order.
    Bytes pixels = MakePattern(13, 9, 4, 5);
    for (size_t i = 0; i + 8 <= pixels.size(); i += 16)
        std::copy(pixels.begin() + i, pixels.begin() + i + 4, pixels.begin() + i + 4);
    ASSERT_NO_FATAL_FAILURE(Make(pixels, 13, 9, "rgba", "-type TrueColorAlpha -compress RLE", "cut.tga", "rgba",
        file, expected));
    ASSERT_EQ(file[2], 10);
    ASSERT_EQ(file[17] & 0x20, 0);
    Bytes tga(file.begin(), file.begin() + file.size() / 2);
    ASSERT_EQ(TgaFormat::Decode(tga.data(), static_cast<uint32_t>(tga.size()), String("cut.tga"), block), 0);
    long prefix = PrefixThenZeros(BlockBytes(block), expected, 0);
    EXPECT_GT(prefix, 0);
    // Where half the file falls among the packets depends on the encoder, so the prefix is only
    // bounded: below half of the 468 bytes plus one row of 52, which is 286. The lower bound also
    // catches the -1 of a mismatch.
    EXPECT_LT(prefix, static_cast<long>(expected.size()) / 2 + 4 * 13);

    // JPEG: the rows before the first missing one as ImageMagick decodes the cut file itself.
    ASSERT_NO_FATAL_FAILURE(Make(MakeSmoothTopDown(64, 64, 3), 64, 64, "rgb", "-sampling-factor 1x1 -quality 90",
        "whole.jpg", "rgb", file, expected));
    Bytes jpeg(file.begin(), file.begin() + file.size() * 2 / 3);
    ASSERT_TRUE(QyxTest::WriteFileBytes(Path("cut.jpg"), jpeg));
    Bytes cutByImageMagick;
    // This decode replaces the reference from Make, which shows the whole file. Only the rows that
    // the codec kept are compared with it, so what ImageMagick puts in place of the missing ones
    // does not matter.
    ASSERT_TRUE(DecodeWithImageMagick(Path("cut.jpg"), "rgb", cutByImageMagick));
    ASSERT_EQ(JpegFormat::Decode(jpeg.data(), static_cast<uint32_t>(jpeg.size()), String("cut.jpg"), block), 0);
    // Both bottom-up: the rows the file held are at the end.
    Bytes topDown = FlipRows(BlockBytes(block), 64, 64, 3);
    prefix = PrefixThenZeros(topDown, cutByImageMagick, 2);
    EXPECT_GT(prefix, 0);
    EXPECT_LT(prefix, 64 * 64 * 3);
    // With 1x1 sampling a coded row of blocks is 8 pixels high, or 64 * 3 * 8 = 1536 bytes. A
    // remainder would mean that a block row was kept in part.
    EXPECT_EQ(prefix % (64 * 3 * 8), 0) << "whole block rows";

    // One warning for each cut file, nothing else.
    ASSERT_EQ(log.Lines().size(), 3u);
    // The name in brackets is the one passed to Decode, not a path on disk, and the lines follow
    // the order of the decodes.
    EXPECT_EQ(log.Lines()[0].text, "Файл изображения [cut.bmp] обрывается раньше конца данных.");
    EXPECT_EQ(log.Lines()[1].text, "Файл изображения [cut.tga] обрывается раньше конца данных.");
    EXPECT_EQ(log.Lines()[2].text, "Файл изображения [cut.jpg] обрывается раньше конца данных.");
}

#endif
