/*
 * Checks what the Ogg Vorbis header reader reports for real files and which status it gives for
 * broken ones. Each test loads a media file, finds its page boundaries with Pages, edits a copy of
 * the bytes and passes it to the Read helpers, which call the library on an exact-size block. An
 * edit inside a page needs FixCrc afterwards, unless the checksum is itself under test; otherwise
 * the checksum error would come before the fault being tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/OggPageReader.h"
#include "audio/OggVorbisInfo.h"
#include "tests/audio/AudioTestMedia.h"

using namespace QyxAudio;
using namespace AudioTest;

namespace
{

typedef std::vector<uint8_t> Bytes;

// The granule position is eight bytes, lowest first, from byte 6 of the page. Going from byte 7
// down to 0 shifts the high bytes up first: E8 03 followed by six zeros gives 0x03E8, or 1000.
uint64_t Granule(const Bytes& data, const PageSpan& page)
{
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = (granule << 8) | data[page.offset + 6 + static_cast<size_t>(i)];
    return granule;
}

OggStatus Read(const Bytes& data, OggVorbisInfo& info)
{
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<uint8_t> exact(data.begin(), data.end());
    // An empty vector may return any pointer from data(), so null is passed explicitly.
    return OggVorbisInfo::Read(exact.empty() ? nullptr : exact.data(), exact.size(), info);
}

// For tests that need only the status; the values read are discarded.
OggStatus Read(const Bytes& data)
{
    OggVorbisInfo info;
    return Read(data, info);
}

Bytes Load(const MediaFile& file)
{
    Bytes data = ReadMedia(file.name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions. After a missing file the caller goes on with empty data.
    EXPECT_FALSE(data.empty()) << "missing " << MediaPath(file.name) << " (run the tests through ctest)";
    return data;
}

TEST(OggCrc, MatchesTheCheckValueOfItsParameters)
{
    // CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0 and no final xor: the
    // complement of the POSIX cksum check value 0x765E7680 over "123456789".
    const char* check = "123456789";
    // The length 9 leaves out the string's terminating zero, which would change the result.
    EXPECT_EQ(OggPageReader::Crc(0, reinterpret_cast<const uint8_t*>(check), 9), 0x89A1897Fu);
}

TEST(OggVorbisInfo, ReadsWhatTheEncodersWrote)
{
    for (const MediaFile* file : {&MONO, &STEREO, &NOISE})
    {
        SCOPED_TRACE(file->name);
        OggVorbisInfo info;
        ASSERT_EQ(Read(Load(*file), info), OGG_OK);
        EXPECT_EQ(info.channels, file->channels);
        EXPECT_EQ(info.sampleRate, file->sampleRate);
        EXPECT_EQ(info.sampleCount, file->sampleCount);
        EXPECT_DOUBLE_EQ(info.Duration(), static_cast<double>(file->sampleCount) / file->sampleRate);
    }
}

// Edits of a valid file and the status each must give; edits marked fixCrc rewrite the CRC
// of the page they touch, so that the CRC does not hide the fault under test.
struct Corruption
{
    const char* name;
    // The page spans are measured on the unedited file, so an edit must use them before it changes
    // the size of the data.
    std::function<void(Bytes&, const std::vector<PageSpan>&)> edit;
    OggStatus expected;
};

// The offset counts from the start of the page, not of the file. The checksum covers the changed
// byte, so it is rewritten last.
void SetByte(Bytes& data, const PageSpan& page, size_t at, uint8_t value)
{
    data[page.offset + at] = value;
    FixCrc(data, page);
}

// Offset of the identification header inside the first page (one segment).
const size_t ID = 28;

TEST(OggVorbisInfo, RefusesCorruptFiles)
{
    // Offsets count from the page start: byte 4 is the version, 5 the flags, 22 to 25 the CRC, 26
    // the number of segments, and the segment table starts at 27. The body therefore begins at 27
    // plus the value of byte 26, where the comment packet's type is replaced. The block size byte
    // holds two exponents, the short one in the low half: 0x8B means short 2048 and long 256,
    // which is the wrong way round, and 0xE8 means long 16384, above Vorbis's limit of 8192.
    const std::vector<Corruption> cases = {
        {"last byte missing", [](Bytes& d, const std::vector<PageSpan>&) { d.pop_back(); }, OGG_TRUNCATED},
        {"cut inside the first header",
         [](Bytes& d, const std::vector<PageSpan>&) { d.resize(20); }, OGG_TRUNCATED},
        {"cut inside a segment table",
         [](Bytes& d, const std::vector<PageSpan>& p) { d.resize(p[2].offset + 30); }, OGG_TRUNCATED},
        {"flipped body byte", [](Bytes& d, const std::vector<PageSpan>& p) { d[p[2].offset + 100] ^= 0x40; },
         OGG_BAD_CHECKSUM},
        {"flipped CRC byte", [](Bytes& d, const std::vector<PageSpan>& p) { d[p[1].offset + 23] ^= 0x01; },
         OGG_BAD_CHECKSUM},
        {"wrong magic on the first page", [](Bytes& d, const std::vector<PageSpan>&) { d[3] = 'T'; }, OGG_BAD_CAPTURE},
        {"wrong magic on a later page",
         [](Bytes& d, const std::vector<PageSpan>& p) { d[p[3].offset] = 'o'; }, OGG_BAD_CAPTURE},
        {"junk after the last page", [](Bytes& d, const std::vector<PageSpan>&) { d.push_back(0); }, OGG_BAD_CAPTURE},
        {"version 1", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[1], 4, 1); }, OGG_BAD_VERSION},
        {"unknown header type bit",
         [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[2], 5, 0x08); }, OGG_BAD_HEADER_TYPE},
        {"first page without BOS", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], 5, 0); },
         OGG_BAD_SEQUENCE},
        {"second BOS", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[2], 5, 0x02); }, OGG_BAD_SEQUENCE},
        {"continued flag with no open packet",
         [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[2], 5, 0x01); }, OGG_BAD_SEQUENCE},
        {"page after EOS", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[4], 5, 0x04); },
         OGG_BAD_SEQUENCE},
        {"not vorbis", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 6, 'z'); }, OGG_NOT_VORBIS},
        {"comment packet type", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID, 3); },
         OGG_NOT_VORBIS},
        {"vorbis version 1", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 7, 1); },
         OGG_BAD_IDENTIFICATION},
        {"no channels", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 11, 0); },
         OGG_BAD_IDENTIFICATION},
        {"rate 0",
         [](Bytes& d, const std::vector<PageSpan>& p) {
             // The rate takes four bytes, so they are cleared together and the checksum is
             // rewritten once, where SetByte changes a single byte.
             std::memset(&d[p[0].offset + ID + 12], 0, 4);
             FixCrc(d, p[0]);
         },
         OGG_BAD_IDENTIFICATION},
        {"short block above long block",
         [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 28, 0x8B); }, OGG_BAD_IDENTIFICATION},
        {"block size 2^14", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 28, 0xE8); },
         OGG_BAD_IDENTIFICATION},
        {"framing bit clear", [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[0], ID + 29, 0); },
         OGG_BAD_IDENTIFICATION},
        {"comment header replaced",
         [](Bytes& d, const std::vector<PageSpan>& p) { SetByte(d, p[1], 27 + d[p[1].offset + 26], 4); },
         OGG_MISSING_HEADERS},
        {"identification header only",
         [](Bytes& d, const std::vector<PageSpan>& p) { d.resize(p[0].size); }, OGG_MISSING_HEADERS},
    };
    const Bytes original = Load(NOISE);
    const std::vector<PageSpan> pages = Pages(original);
    // The case that marks page 4 as the end of the stream needs a page 5 after it.
    ASSERT_GE(pages.size(), 6u);
    // 27 header bytes, 1 table byte and 30 packet bytes make 58. This is what makes ID, 28, the
    // start of the packet.
    ASSERT_EQ(pages[0].size, 58u); // the identification header alone, in one segment
    for (const Corruption& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that edits do not add up.
        Bytes data = original;
        c.edit(data, pages);
        OggVorbisInfo info;
        EXPECT_EQ(Read(data, info), c.expected);
        EXPECT_EQ(info.sampleRate, 0u); // untouched on failure
    }
}

// A one-page Ogg stream of another codec.
Bytes OpusPage()
{
    // Eight letters and eleven bytes make 19, the value in the page's one table entry. The array
    // also holds a terminating zero, which the insert leaves out.
    const char head[] = "OpusHead\x01\x02\x38\x01\x80\xbb\x00\x00\x00\x00\x00";
    Bytes page = {'O', 'g', 'g', 'S', 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 19};
    page.insert(page.end(), head, head + 19);
    // With a valid checksum, only the codec is left as a reason to refuse the page.
    FixCrc(page, PageSpan{0, page.size()});
    return page;
}

TEST(OggVorbisInfo, RefusesOtherData)
{
    const struct
    {
        const char* name;
        Bytes data;
        OggStatus expected;
    } cases[] = {
        {"nothing", {}, OGG_EMPTY},
        {"a WAV header", {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'}, OGG_BAD_CAPTURE},
        {"the start of a capture pattern", {'O', 'g'}, OGG_TRUNCATED},
        {"an Opus stream", OpusPage(), OGG_NOT_VORBIS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.data), c.expected);
    }
    OggVorbisInfo info;
    // Called directly, since the helper passes null only with size 0. A null pointer counts as
    // empty whatever size comes with it.
    EXPECT_EQ(OggVorbisInfo::Read(nullptr, 100, info), OGG_EMPTY);
}

TEST(OggVorbisInfo, LengthComesFromTheLastPageWithAGranule)
{
    const Bytes original = Load(NOISE);
    const std::vector<PageSpan> pages = Pages(original);
    ASSERT_GE(pages.size(), 5u);
    const PageSpan& last = pages.back();
    const uint64_t previous = Granule(original, pages[pages.size() - 2]);
    // If the two lengths were equal, the checks below could not tell which page the length came
    // from.
    ASSERT_LT(previous, NOISE.sampleCount);

    // Cut at a page boundary: a shorter, still valid file.
    Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(last.offset));
    OggVorbisInfo info;
    ASSERT_EQ(Read(cut, info), OGG_OK);
    EXPECT_EQ(info.sampleCount, previous);

    // A last page on which no packet ends (granule -1) gives no length of its own.
    Bytes open = original;
    // Eight 0xFF bytes are -1 as a signed 64-bit number.
    std::memset(&open[last.offset + 6], 0xFF, 8);
    FixCrc(open, last);
    ASSERT_EQ(Read(open, info), OGG_OK);
    EXPECT_EQ(info.sampleCount, previous);
}

TEST(OggVorbisInfo, PagesOfAnotherStreamAreSkipped)
{
    Bytes data = Load(NOISE);
    const std::vector<PageSpan> pages = Pages(data);
    ASSERT_GE(pages.size(), 6u);
    // A copy of an audio page under another serial number, with a huge granule, in the middle.
    Bytes foreign(data.begin() + static_cast<std::ptrdiff_t>(pages[3].offset),
                  data.begin() + static_cast<std::ptrdiff_t>(pages[3].offset + pages[3].size));
    // Byte 14 is the lowest byte of the serial number, so this alone moves the page to another
    // stream.
    foreign[14] ^= 0x55;
    // These are the low four bytes of the granule, which becomes at least 0x7F7F7F7F, or
    // 2139062143 samples. A reader that took the largest granule of any stream would report that.
    std::memset(&foreign[6], 0x7F, 4);
    FixCrc(foreign, PageSpan{0, foreign.size()});
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(pages[5].offset), foreign.begin(), foreign.end());
    OggVorbisInfo info;
    ASSERT_EQ(Read(data, info), OGG_OK);
    EXPECT_EQ(info.sampleCount, NOISE.sampleCount);
}

// Every cut and every changed byte of a real file: no read outside the data (the sanitizers
// watch), and only cuts at page boundaries after the headers are still valid.
TEST(OggVorbisInfo, SurvivesEveryCutAndEveryChangedByte)
{
    const Bytes original = Load(STEREO);
    const std::vector<PageSpan> pages = Pages(original);
    ASSERT_GE(pages.size(), 3u);
    std::vector<size_t> validCuts;
    // Starts at page 1, because a cut after page 0 leaves only the identification header. The full
    // length is in the list too, but the loop below stops one byte short of it.
    for (size_t i = 1; i < pages.size(); ++i)
        validCuts.push_back(pages[i].offset + pages[i].size);

    for (size_t length = 0; length < original.size(); ++length)
    {
        Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
        bool valid = std::find(validCuts.begin(), validCuts.end(), length) != validCuts.end();
        EXPECT_EQ(Read(cut) == OGG_OK, valid) << "cut at " << length;
    }
    // Each round copies and reads the whole file, so the time grows with the square of its size; a
    // long file would make this test very slow.
    for (size_t at = 0; at < original.size(); ++at)
    {
        Bytes changed = original;
        // Flipping all eight bits changes any value. A CRC-32 catches every error confined to 32
        // neighbouring bits, so one changed byte inside a page cannot go unnoticed.
        changed[at] ^= 0xFF;
        EXPECT_NE(Read(changed), OGG_OK) << "byte " << at;
    }
}

}
