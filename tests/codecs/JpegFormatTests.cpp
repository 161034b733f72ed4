#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "codecs/JpegFormat.h"
#include "codecs/PixelBlock.h"
#include "core/Stream.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/codecs/JpegReference.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

const String NAME("test.jpg");
// These three values also equal the number of components per pixel, which lets the first decode
// test use its colour space as the component count.
const int JCS_GREY = 1;
const int JCS_COLOUR = 3;
const int JCS_INK = 4;

// A picture with smooth areas and edges, so that the encoder has real work.
Bytes MakePicture(int32_t width, int32_t height, int32_t components)
{
    Bytes pixels(static_cast<size_t>(width) * height * components);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            for (int32_t c = 0; c < components; ++c)
            {
                // The components climb at different slopes and wrap at 256: at x = 10, y = 2
                // component 0 is 10 * 3 + 2 * 5 = 40 and component 2 is 10 * 5 + 2 * 3 = 56.
                int value = (x * (c + 3) + y * (5 - c)) & 0xFF;
                // Inverts every third diagonal of 8 x 8 squares, which adds hard steps at their
                // borders: at x = 3, y = 0 component 0 turns from 9 into 246.
                if (((x / 8) + (y / 8)) % 3 == 0)
                    value = 255 - value;
                pixels[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(value);
            }
        }
    }
    return pixels;
}

// Returns the codec's own result code. NAME is what the warning about a cut file quotes in
// brackets.
int Decode(const Bytes& file, PixelBlock& block)
{
    return JpegFormat::Decode(file.data(), static_cast<uint32_t>(file.size()), NAME, block);
}

// The offset of the first marker FF code at or after from; the size when there is none.
size_t FindMarker(const Bytes& file, uint8_t code, size_t from)
{
    // Written as i + 1 < size so that the second byte stays in range and an empty file ends the
    // loop at once; size() - 1 would wrap there.
    for (size_t i = from; i + 1 < file.size(); ++i)
    {
        if (file[i] == 0xFF && file[i + 1] == code)
            return i;
    }
    return file.size();
}

// The first row (top-down) from which every row is zero, when the rows before it are the
// reference's; -1 when the picture is not of that form.
int32_t SplitAtZeroRows(const Bytes& topDown, const Bytes& reference, int32_t width, int32_t height,
    int32_t components)
{
    size_t rowBytes = static_cast<size_t>(width) * components;
    // std::equal below gets no end for the reference, so the sizes have to agree before it runs.
    if (topDown.size() != rowBytes * height || reference.size() != topDown.size())
        return -1;
    // Walks up from the bottom and stops at the first row with a non-zero byte, so a black row
    // higher up is not taken for the split. With the last 24 of 64 rows zero the result is 40;
    // with none zero it is 64. An all-zero picture gives 0 and passes the comparison below, so
    // callers have to test for 0 themselves.
    int32_t firstZero = height;
    while (firstZero > 0)
    {
        Bytes row(topDown.begin() + (firstZero - 1) * rowBytes, topDown.begin() + firstZero * rowBytes);
        if (row != Bytes(rowBytes, 0))
            break;
        --firstZero;
    }
    if (!std::equal(topDown.begin(), topDown.begin() + firstZero * rowBytes, reference.begin()))
        return -1;
    return firstZero;
}

// A picture of one colour, which arithmetic coding stores in next to nothing.
Bytes MakeFlat(int32_t width, int32_t height, int32_t components)
{
    const uint8_t colour[3] = {90, 140, 200};
    Bytes pixels(static_cast<size_t>(width) * height * components);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = colour[i % components];
    return pixels;
}

// The file with its frame header (marker FF frameCode: C0 baseline Huffman, C9 sequential
// arithmetic) claiming width x height; empty when it has no such frame.
Bytes WithClaim(Bytes file, uint8_t frameCode, uint32_t width, uint32_t height)
{
    size_t frame = FindMarker(file, frameCode, 0);
    if (frame + 9 > file.size())
        return Bytes();
    file[frame + 5] = static_cast<uint8_t>(height >> 8);
    file[frame + 6] = static_cast<uint8_t>(height & 0xFF);
    file[frame + 7] = static_cast<uint8_t>(width >> 8);
    file[frame + 8] = static_cast<uint8_t>(width & 0xFF);
    return file;
}

// 26000 x 26000 pixels claimed by a file of a few hundred bytes.
Bytes MakeHugeClaim()
{
    return WithClaim(EncodeJpegReference(MakePicture(16, 16, 3), 16, 16, JCS_COLOUR, 50, false), 0xC0, 26000, 26000);
}

// The same in an arithmetic-coded file.
Bytes MakeHugeArithmeticClaim()
{
    return WithClaim(EncodeJpegReference(MakeFlat(16, 16, 3), 16, 16, JCS_COLOUR, 50, false, true), 0xC9, 26000,
        26000);
}

// The log text expected for a library message: its number, a space and the message, so Line(7,
// "text") gives "7 text".
std::string Line(int code, const char* text)
{
    return std::to_string(code) + " " + text;
}

}

TEST(JpegFormat, DecodesAsTheLibraryDoesWithTheTopRowLast)
{
    struct Case
    {
        const char* what;
        int colorSpace;
        bool progressive;
        int32_t format;
    };
    const Case cases[] = {
        {"colour", JCS_COLOUR, false, PixelBlock::FORMAT_RGB},
        {"greyscale", JCS_GREY, false, PixelBlock::FORMAT_BYTE},
        {"progressive colour", JCS_COLOUR, true, PixelBlock::FORMAT_RGB},
        {"progressive greyscale", JCS_GREY, true, PixelBlock::FORMAT_BYTE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t components = c.colorSpace;
        // Odd sizes leave partial blocks at the right and the bottom.
        Bytes file = EncodeJpegReference(MakePicture(37, 21, components), 37, 21, c.colorSpace, 85, c.progressive);
        // Both sides decode the same file, so the loss of the compression is in both results and
        // the pixels can be compared exactly.
        JpegPicture reference = DecodeJpegReference(file);

        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        ASSERT_EQ(Decode(file, block), 0);
        EXPECT_EQ(block.GetFormat(), c.format);
        EXPECT_EQ(block.GetWidth(), 37);
        EXPECT_EQ(block.GetHeight(), 21);
        EXPECT_EQ(BlockBytes(block), FlipRows(reference.pixels, 37, 21, components));
        // A whole file must decode without a single log line; the warnings tested further down are
        // for damaged input.
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(JpegFormat, FourComponentFilesAreRefused)
{
    Bytes file = EncodeJpegReference(MakePicture(16, 8, 4), 16, 8, JCS_INK, 75, false);
    PixelBlock block;
    // The library itself can decode four components, so this refusal has to come from the codec,
    // and the block must be left without data.
    EXPECT_EQ(Decode(file, block), 1);
    EXPECT_EQ(block.GetData(), nullptr);
}

TEST(JpegFormat, NotAJpegGivesOneWarningFromTheErrorHook)
{
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QyxTest::ScopedLogCapture log;
    PixelBlock block;
    // The first two bytes are not FF D8, so the library raises an error while reading the header.
    // It has to come back as result 1, where the library's default handler would end the program.
    EXPECT_EQ(Decode(file, block), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Qyx::LOG_WARNING);
    // The table's text as it stands, placeholders unfilled.
    EXPECT_EQ(log.Lines()[0].text, Line(JpegNoSoiErrorCode(), "Not a JPEG file: starts with 0x%02x 0x%02x"));
}

TEST(JpegFormat, CutFilesKeepTheRowsTheirDataHoldZeroTheRestAndWarnOnce)
{
    Bytes baseline = EncodeJpegReference(MakePicture(64, 64, 3), 64, 64, JCS_COLOUR, 90, false);
    Bytes progressive = EncodeJpegReference(MakePicture(64, 64, 3), 64, 64, JCS_COLOUR, 90, true);
    Bytes grey = EncodeJpegReference(MakePicture(64, 64, 1), 64, 64, JCS_GREY, 90, false);
    Bytes arithmetic = EncodeJpegReference(MakePicture(64, 64, 3), 64, 64, JCS_COLOUR, 90, false, true);
    // Half a file closed with an end-of-image marker, FF D9. Unlike in a plain cut the input does
    // not run dry: the decoder meets a marker where it still expects coded data.
    Bytes markerInScan(baseline.begin(), baseline.begin() + baseline.size() / 2);
    markerInScan.push_back(0xFF);
    markerInScan.push_back(0xD9);
    // The first scan of a progressive file holds the DC values of every block.
    size_t secondScan = FindMarker(progressive, 0xDA, FindMarker(progressive, 0xDA, 0) + 2);
    ASSERT_LT(secondScan, progressive.size());
    // With three components a scan header is 2 marker bytes and 12 more, so coded data start 14
    // bytes on. The cut halfway from here to the second scan keeps the headers whole and loses
    // part of the first scan.
    size_t firstScanData = FindMarker(progressive, 0xDA, 0) + 14;
    struct Case
    {
        const char* what;
        Bytes file;
        int32_t components;
        // True when the cut leaves blocks without any data, so that zero rows must appear at the
        // bottom.
        bool rowsLost;
        // True when the library fills the missing blocks with mid-grey, which the last row is then
        // checked for.
        bool greyMadeUp;
    };
    const Case cases[] = {
        {"baseline cut in the middle", Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2), 3, true, true},
        {"greyscale cut in the middle", Bytes(grey.begin(), grey.begin() + grey.size() / 2), 1, true, true},
        {"a marker in the midst of the scan", markerInScan, 3, true, true},
        // Out of data, the arithmetic decoder goes on decoding zero bytes: not even grey.
        {"arithmetic-coded cut in the middle", Bytes(arithmetic.begin(), arithmetic.begin() + arithmetic.size() / 2),
            3, true, false},
        {"progressive cut in its first scan",
            Bytes(progressive.begin(), progressive.begin() + (firstScanData + secondScan) / 2), 3, true, true},
        {"progressive without its last scan", Bytes(progressive.begin(), progressive.end() - 30), 3, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Given cut data, the library only warns and makes up the missing blocks, so the reference
        // has all 64 rows, invented ones included. The codec must match it down to the split and
        // hold zeros below.
        JpegPicture reference = DecodeJpegReference(c.file);
        ASSERT_EQ(reference.components, c.components);
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        ASSERT_EQ(Decode(c.file, block), 0);
        ASSERT_EQ(block.GetWidth(), 64);
        ASSERT_EQ(block.GetHeight(), 64);
        Bytes topDown = FlipRows(BlockBytes(block), 64, 64, c.components);
        int32_t firstZero = SplitAtZeroRows(topDown, reference.pixels, 64, 64, c.components);
        ASSERT_GE(firstZero, 0) << "rows neither the library's nor zero";
        if (c.rowsLost)
        {
            // Both bounds matter: 0 would mean that good rows were thrown away too, 64 that
            // invented rows were handed out as picture.
            EXPECT_GT(firstZero, 0);
            EXPECT_LT(firstZero, 64);
        }
        else
        {
            // The earlier scans have already given values for every block, so the picture must
            // equal the library's down to its last row. The warning is still due.
            EXPECT_EQ(firstZero, 64);
        }
        // The last row is the sample, since the missing data belong to the bottom of the picture.
        // Each of its bytes may differ from 128 by at most 8.
        if (c.greyMadeUp)
        {
            // What was zeroed is what the library made up: grey blocks (smoothed a little
            // towards their real neighbours in a progressive file).
            EXPECT_LE(MaxDifference(Bytes(reference.pixels.end() - 64 * c.components, reference.pixels.end()),
                Bytes(64 * c.components, 128)), 8);
        }
        // One warning for the file, however many rows or scans it lacks. It is an ASSERT because
        // the next lines index the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, Qyx::LOG_WARNING);
        EXPECT_EQ(log.Lines()[0].text, "Файл изображения [test.jpg] обрывается раньше конца данных.");
    }
}

TEST(JpegFormat, FilesWithoutScanDataAreRefused)
{
    Bytes baseline = EncodeJpegReference(MakePicture(64, 64, 3), 64, 64, JCS_COLOUR, 90, false);
    size_t scan = FindMarker(baseline, 0xDA, 0);
    ASSERT_LT(scan, baseline.size());
    // Two inputs: everything before the first scan header, and no bytes at all. The trace prints
    // the size to tell them apart.
    for (const Bytes& file : {Bytes(baseline.begin(), baseline.begin() + scan), Bytes()})
    {
        SCOPED_TRACE(file.size());
        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        EXPECT_EQ(Decode(file, block), 1);
        EXPECT_EQ(block.GetData(), nullptr);
        // The library's error, through the hook.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, Qyx::LOG_WARNING);
    }
}

TEST(JpegFormat, AMissingEndMarkerAloneLosesNoPixelsAndSaysNothing)
{
    Bytes file = EncodeJpegReference(MakePicture(40, 24, 3), 40, 24, JCS_COLOUR, 90, false);
    JpegPicture reference = DecodeJpegReference(file);
    // Drops the end-of-image marker, the last two bytes. The reference was decoded from the whole
    // file, so equal pixels show that nothing else was lost.
    file.resize(file.size() - 2);
    QyxTest::ScopedLogCapture log;
    PixelBlock block;
    ASSERT_EQ(Decode(file, block), 0);
    EXPECT_EQ(BlockBytes(block), FlipRows(reference.pixels, 40, 24, 3));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(JpegFormat, AHugeClaimInASmallFileIsRefusedBeforeAnythingIsAllocated)
{
    // A Huffman-coded file is held to what its data can hold, an arithmetic-coded one to
    // the largest picture it may claim.
    Bytes flat = EncodeJpegReference(MakeFlat(16, 16, 1), 16, 16, JCS_GREY, 50, false, true);
    const uint32_t limit = 8192;
    ASSERT_EQ(JpegFormat::MAX_ARITHMETIC_PIXELS, static_cast<uint64_t>(limit) * limit);
    struct Case
    {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"Huffman-coded", MakeHugeClaim()},
        {"arithmetic-coded", MakeHugeArithmeticClaim()},
        {"arithmetic-coded, one row past the limit", WithClaim(flat, 0xC9, limit, limit + 1)},
        {"arithmetic-coded, one column past the limit", WithClaim(flat, 0xC9, limit + 1, limit)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QyxTest::ScopedLogCapture log;
        ASSERT_FALSE(c.file.empty());
        ASSERT_LT(c.file.size(), 1000u);
        PixelBlock block;
        EXPECT_EQ(Decode(c.file, block), 1);
        EXPECT_EQ(block.GetData(), nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(JpegFormat, ArithmeticCodedFilesOfAFewHundredBytesLoadTheirWholePicture)
{
    // Flat areas cost arithmetic coding a small fraction of a bit per block: these whole files
    // are far smaller than one bit per block, and still the library decodes all of them.
    const int32_t edge = 2048;
    struct Case
    {
        const char* what;
        int colorSpace;
        bool progressive;
        bool arithmetic;
        size_t largest;
    };
    const Case cases[] = {
        {"colour", JCS_COLOUR, false, true, 300},
        {"greyscale", JCS_GREY, false, true, 200},
        {"progressive colour", JCS_COLOUR, true, true, 20000},
        // Huffman coding needs a bit a block at the least: its files pass the data guard.
        {"Huffman-coded colour", JCS_COLOUR, false, false, 100000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t components = c.colorSpace;
        Bytes file = EncodeJpegReference(MakeFlat(edge, edge, components), edge, edge, c.colorSpace, 75,
            c.progressive, c.arithmetic);
        EXPECT_LT(file.size(), c.largest);
        JpegPicture reference = DecodeJpegReference(file);
        ASSERT_EQ(reference.width, edge);

        QyxTest::ScopedLogCapture log;
        PixelBlock block;
        ASSERT_EQ(Decode(file, block), 0);
        EXPECT_EQ(block.GetWidth(), edge);
        EXPECT_EQ(block.GetHeight(), edge);
        EXPECT_TRUE(BlockBytes(block) == FlipRows(reference.pixels, edge, edge, components));
        EXPECT_TRUE(log.Lines().empty());
    }

    // A claim as large as the limit is read (past the data's end marker the arithmetic
    // decoder goes on with zero bits).
    const uint32_t limit = 8192;
    Bytes claim = WithClaim(EncodeJpegReference(MakeFlat(edge, edge, 1), edge, edge, JCS_GREY, 75, false, true), 0xC9,
        limit, limit);
    PixelBlock block;
    ASSERT_EQ(Decode(claim, block), 0);
    EXPECT_EQ(block.GetWidth(), static_cast<int32_t>(limit));
    EXPECT_EQ(block.GetHeight(), static_cast<int32_t>(limit));
}

TEST(JpegFormat, EncodesTheBytesOfTheScratchFileRoute)
{
    for (int32_t format : {PixelBlock::FORMAT_RGB, PixelBlock::FORMAT_BYTE})
    {
        SCOPED_TRACE(format);
        int32_t components = PixelBlock::GetBytesPerPixel(format);
        Bytes pixels = MakePicture(45, 30, components);
        Stream stream(0, 1024);
        ASSERT_EQ(JpegFormat::Encode(pixels.data(), format, 45, 30, stream), 0);
        Bytes file = StreamBytes(stream);

        std::string scratch = QyxTest::MakeTempDir("jpeg") + "/scratch";
        // Encode takes the rows bottom first, as a block holds them, so the reference gets them
        // flipped. The files are compared byte for byte, which ties Encode to quality 50 and the
        // library's default settings.
        EXPECT_EQ(file, EncodeJpegThroughStdio(FlipRows(pixels, 45, 30, components), 45, 30, components, 50, scratch));
        EXPECT_FALSE(IsProgressiveJpeg(file));
        JpegPicture decoded = DecodeJpegReference(file);
        EXPECT_EQ(decoded.width, 45);
        EXPECT_EQ(decoded.height, 30);
        // One-byte images are greyscale files, not three components read past the rows.
        EXPECT_EQ(decoded.components, components);

        // The codec reads back its own file. The pixels are compared with the library's decoding
        // and not with the input, because quality 50 changes them.
        PixelBlock block;
        ASSERT_EQ(Decode(file, block), 0);
        EXPECT_EQ(block.GetFormat(), format);
        EXPECT_EQ(BlockBytes(block), FlipRows(decoded.pixels, 45, 30, components));
    }
}

TEST(JpegFormat, EncodeRefusesWhatItCannotWriteWithoutEndingTheProgram)
{
    Bytes pixels = MakePicture(70000, 1, 3);
    Stream stream(0, 1024);
    // A pixel format that cannot be written gives 3, while missing pixels or a zero width give 1.
    // The four calls share one stream, so the position check at the end covers them all.
    EXPECT_EQ(JpegFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGBA, 2, 2, stream), 3);
    EXPECT_EQ(JpegFormat::Encode(nullptr, PixelBlock::FORMAT_RGB, 2, 2, stream), 1);
    EXPECT_EQ(JpegFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, 0, 2, stream), 1);

    // Wider than JPEG allows: the library's error comes back as 1 instead of exit().
    QyxTest::ScopedLogCapture log;
    // JPEG keeps its sizes in 16 bits, so a width of 70000 cannot be written. The one-row picture
    // has all 70000 pixels behind the pointer.
    EXPECT_EQ(JpegFormat::Encode(pixels.data(), PixelBlock::FORMAT_RGB, 70000, 1, stream), 1);
    EXPECT_TRUE(log->Contains(Qyx::LOG_WARNING, Line(JpegTooBigErrorCode(), "Maximum supported image dimension is %u pixels")));
    EXPECT_EQ(stream.GetPosition(), 0u);
}

#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// Runs one disabled test of this program in a child whose allocator refuses blocks above
// the given size: only AddressSanitizer can be told that, and only at a program's start.
void RunUnderAllocationLimit(const char* test, int megabytes)
{
    // With allocator_may_return_null a refused malloc returns null instead of ending the program,
    // so the codec's own handling is what runs. Leak detection turns a block that is never freed
    // into a failing exit status.
    std::string options = "max_allocation_size_mb=" + std::to_string(megabytes) +
        ":allocator_may_return_null=1:detect_leaks=1";
    // The name has to match a disabled test exactly: gtest counts a filter that selects nothing as
    // success.
    std::string filter = std::string("--gtest_filter=JpegFormat.") + test;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The options must be in the environment before execv, which starts this same executable
        // afresh through /proc/self/exe.
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        const char* arguments[] = {"codecs_tests", "--gtest_also_run_disabled_tests", filter.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(arguments));
        // Reached only when execv fails. _exit skips the exit handlers inherited from the parent,
        // and 127 fails the parent's status check.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails when a signal ended the child; the exit status has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// An encoding error after the output block grew.
TEST(JpegFormat, AnErrorAfterTheOutputGrewFreesEveryBlockOnce)
{
    RunUnderAllocationLimit("DISABLED_EncodeWithLargeBlocksRefused", 1);
}

TEST(JpegFormat, AHugeClaimAllocatesNothingLarge)
{
    // 64 MB leaves room for ordinary working blocks but lies far below the 2 GB that the header
    // claims.
    RunUnderAllocationLimit("DISABLED_DecodeHugeClaimWithLargeBlocksRefused", 64);
}

TEST(JpegFormat, DISABLED_DecodeHugeClaimWithLargeBlocksRefused)
{
    for (const Bytes& file : {MakeHugeClaim(), MakeHugeArithmeticClaim()})
    {
        PixelBlock block;
        EXPECT_EQ(Decode(file, block), 1);
    }
}

TEST(JpegFormat, DISABLED_EncodeWithLargeBlocksRefused)
{
    // Noise at 3000 x 3000 encodes to more than a megabyte. The pixels are mapped, not
    // allocated, so that the allocator's limit meets the encoder's output block first.
    const int32_t edge = 3000;
    const size_t bytes = static_cast<size_t>(edge) * edge * 3;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    uint8_t* pixels = static_cast<uint8_t*>(mapped);
    uint32_t state = 12345;
    for (size_t i = 0; i < bytes; ++i)
    {
        // The unsigned product wraps by definition. Low bits of such a generator repeat quickly,
        // so bits 23 to 30 are taken; the fixed seed gives the same noise on each run.
        state = state * 1103515245u + 12345u;
        pixels[i] = static_cast<uint8_t>(state >> 23);
    }
    Stream stream(0, 1024);
    // Result 2 sets the failed growth of the output block apart from the 1 of bad arguments and
    // library errors. The stream must not hold part of a file.
    EXPECT_EQ(JpegFormat::Encode(pixels, PixelBlock::FORMAT_RGB, edge, edge, stream), 2);
    EXPECT_EQ(stream.GetPosition(), 0u);
    munmap(mapped, bytes);
}
#endif
