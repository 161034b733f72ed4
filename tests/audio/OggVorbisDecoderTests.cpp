#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "audio/OggVorbisDecoder.h"
#include "tests/audio/AudioTestMedia.h"

using namespace QyxAudio;
using namespace AudioTest;

namespace
{

// Every sample of the file as 16 bits.
std::vector<int16_t> DecodeAll(OggVorbisDecoder& decoder)
{
    std::vector<int16_t> samples;
    std::vector<float> buffer(777 * decoder.Channels());
    while (uint32_t frames = decoder.Read(buffer.data(), 777))
    {
        for (uint32_t i = 0; i < frames * decoder.Channels(); ++i)
            samples.push_back(OggVorbisDecoder::ToInt16(buffer[i]));
    }
    return samples;
}

// The largest difference and where it is; the sizes must agree first.
void ExpectWithinOneStep(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        int difference = std::abs(actual[i] - expected[i]);
        if (difference > worst)
        {
            worst = difference;
            at = i;
        }
    }
    EXPECT_LE(worst, 1) << what << ": sample " << at << " is " << actual[at] << ", oggdec gives " << expected[at];
}

}

// Mono and stereo, 8000, 22050 and 44100 Hz, two encoders, a short and a long file.
TEST(OggVorbisDecoderTest, DecodesWhatDebiansDecoderGives)
{
    for (const MediaFile* file : {&MONO, &STEREO, &NOISE, &STEREO22, &LOOP, &LONG})
    {
        std::vector<uint8_t> data = ReadMedia(file->name);
        std::vector<int16_t> reference = ReadReference(file->name);
        ASSERT_FALSE(data.empty()) << "missing " << MediaPath(file->name) << " (run the tests through ctest)";
        ASSERT_FALSE(reference.empty()) << "missing the .raw beside " << MediaPath(file->name);

        OggVorbisDecoder decoder;
        ASSERT_TRUE(decoder.Open(data.data(), data.size())) << file->name;
        EXPECT_EQ(decoder.Channels(), file->channels) << file->name;
        EXPECT_EQ(decoder.SampleRate(), file->sampleRate) << file->name;
        std::vector<int16_t> samples = DecodeAll(decoder);
        EXPECT_EQ(samples.size(), file->sampleCount * file->channels) << file->name;
        ExpectWithinOneStep(samples, reference, file->name);
        EXPECT_FALSE(decoder.Failed()) << file->name;

        // Back to the start: the same samples again.
        ASSERT_TRUE(decoder.Rewind()) << file->name;
        ExpectWithinOneStep(DecodeAll(decoder), reference, file->name);
    }
}

TEST(OggVorbisDecoderTest, RefusesWhatIsNotOggVorbis)
{
    const uint8_t text[] = "RIFF this is not a sound at all";
    std::vector<uint8_t> zeros(4096, 0);
    std::vector<uint8_t> mono = ReadMedia(MONO.name);
    ASSERT_FALSE(mono.empty()) << "missing " << MediaPath(MONO.name);
    // Only the first page: the identification header without the others.
    std::vector<PageSpan> pages = Pages(mono);
    ASSERT_GT(pages.size(), 2u);

    struct Case
    {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    const Case cases[] = {
        {"null", nullptr, 100},
        {"empty", mono.data(), 0},
        {"text", text, sizeof(text)},
        {"zeros", zeros.data(), zeros.size()},
        {"first page only", mono.data(), pages[0].size},
        {"cut in the first page", mono.data(), pages[0].size / 2},
    };
    for (const Case& c : cases)
    {
        OggVorbisDecoder decoder;
        EXPECT_FALSE(decoder.Open(c.data, c.size)) << c.what;
        EXPECT_TRUE(decoder.Failed()) << c.what;
        float sample[2];
        EXPECT_EQ(decoder.Read(sample, 1), 0u) << c.what;
    }
}

// Cut anywhere after the headers, or damaged, a file gives what it can and ends: the sanitizers
// watch that nothing is read outside the block.
TEST(OggVorbisDecoderTest, CutOrDamagedFilesEndWithoutReadingPastTheBlock)
{
    std::vector<uint8_t> noise = ReadMedia(NOISE.name);
    ASSERT_FALSE(noise.empty()) << "missing " << MediaPath(NOISE.name);
    std::vector<int16_t> reference = ReadReference(NOISE.name);
    for (size_t size : {noise.size() / 7, noise.size() / 2, noise.size() - 1})
    {
        // An exact copy of the cut: whatever reads past it lands outside the allocation.
        std::vector<uint8_t> cut(noise.begin(), noise.begin() + static_cast<ptrdiff_t>(size));
        OggVorbisDecoder decoder;
        if (!decoder.Open(cut.data(), cut.size()))
            continue;
        std::vector<int16_t> samples = DecodeAll(decoder);
        EXPECT_LT(samples.size(), reference.size()) << size;
    }
    std::srand(1);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<uint8_t> damaged = noise;
        for (int i = 0; i < 30; ++i)
            damaged[200 + static_cast<size_t>(std::rand()) % (damaged.size() - 200)] ^= 0x5a;
        OggVorbisDecoder decoder;
        if (decoder.Open(damaged.data(), damaged.size()))
            DecodeAll(decoder);
    }
}

// 16 bits from a float is clamped before it is rounded: a sum past full scale keeps its sign
// however far past it is (a 32-bit long overflowed at 65536 and came out as -32768), and a
// sample that is not a number is silence.
TEST(OggVorbisDecoderToInt16, ClampsBeforeRounding)
{
    const struct
    {
        float sample;
        int16_t expected;
    } cases[] = {
        {0.0f, 0},
        {0.5f, 16384},
        {-0.5f, -16384},
        {1.0f / 65536, 0}, // half a step rounds to even
        {3.0f / 65536, 2},
        {32766.6f / 32768, 32767},
        {1.0f, 32767},
        {-1.0f, -32768},
        {-32768.6f / 32768, -32768},
        {2.0f, 32767},
        {-2.0f, -32768},
        {65535.0f, 32767},
        {65536.0f, 32767},
        {-65536.0f, -32768},
        {1e30f, 32767},
        {-1e30f, -32768},
        {std::numeric_limits<float>::max(), 32767},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OggVorbisDecoder::ToInt16(c.sample), c.expected) << c.sample;
}
