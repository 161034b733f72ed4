/*
 * Checks how traced calls are turned into text and how a trace writes them to a file. Two tests
 * compare formatter results with exact strings; the last takes one trace object through a series
 * of Follow and Write calls, then reads two temporary files back, so the order of its steps
 * matters.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <limits>

#include "audio/AudioTrace.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace QyxAudio;
using namespace AudioTest;

namespace
{

TEST(AudioTrace, ValueTexts)
{
    // 1.1f is stored as about 1.10000002 and FLT_MAX needs eight digits, so a fixed digit count
    // cannot pass both: the text is the shortest that reads back as the same float.
    const struct
    {
        float value;
        const char* text;
    } reals[] = {{6.0f, "6"}, {-1.0f, "-1"}, {0.5f, "0.5"}, {1.1f, "1.1"}, {7.0f, "7"},
                 {FLT_MAX, "3.4028235e+38"}, {0.0f, "0"}};
    for (const auto& r : reals)
        EXPECT_EQ(AudioTrace::Real(r.value), r.text);
    EXPECT_EQ(AudioTrace::Integer(-101), "-101");
    // Above the signed 32-bit range: it must not come out as -1.
    EXPECT_EQ(AudioTrace::Integer(4294967295u), "4294967295");
    AudioVector v = {6.0f, 0.0f, -2.5f};
    EXPECT_EQ(AudioTrace::Vector(&v), "(6, 0, -2.5)");
    EXPECT_EQ(AudioTrace::Vector(nullptr), "null");
    int anything = 0;
    EXPECT_EQ(AudioTrace::Pointer(&anything), "ptr");
    EXPECT_EQ(AudioTrace::Pointer(nullptr), "null");
    EXPECT_EQ(AudioTrace::Text("Default"), "\"Default\"");
    EXPECT_EQ(AudioTrace::Text(nullptr), "null");
}

TEST(AudioTrace, LineFormat)
{
    EXPECT_EQ(AudioTrace::Line("BASS_ChannelPlay", {"1", "0"}, "1", AUDIO_ERROR_NONE), "BASS_ChannelPlay(1, 0) = 1");
    EXPECT_EQ(AudioTrace::Line("BASS_Apply3D", {}, "1", AUDIO_ERROR_NONE), "BASS_Apply3D() = 1");
    // The error part appears only when the code is not AUDIO_ERROR_NONE.
    EXPECT_EQ(AudioTrace::Line("BASS_ChannelStop", {"9"}, "0", AUDIO_ERROR_HANDLE), "BASS_ChannelStop(9) = 0 error 4");
}

TEST(AudioTrace, AppendsFlushedLinesToTheFileItFollows)
{
    std::string first = TempPath("trace-a.txt");
    std::string second = TempPath("trace-b.txt");
    // The trace appends, so leftovers of an earlier run would break the exact comparisons below.
    std::remove(first.c_str());
    std::remove(second.c_str());
    {
        std::FILE* earlier = std::fopen(first.c_str(), "wb");
        ASSERT_NE(earlier, nullptr);
        std::fputs("earlier\n", earlier);
        std::fclose(earlier);
    }
    AudioTrace trace;
    EXPECT_FALSE(trace.IsOpen());
    trace.Write("nowhere");

    trace.Follow(first.c_str());
    ASSERT_TRUE(trace.IsOpen());
    trace.Write("one");
    // Flushed at once: readable while the trace is still open.
    EXPECT_EQ(ReadText(first), "earlier\none\n");
    // Following the same path again must keep the lines already there.
    trace.Follow(first.c_str());
    trace.Write("two");

    trace.Follow(second.c_str());
    trace.Write("three");
    trace.Follow("");
    EXPECT_FALSE(trace.IsOpen());
    // Dropped, because the empty path switched the trace off; neither file may contain it.
    trace.Write("four");
    trace.Follow(nullptr);

    EXPECT_EQ(ReadText(first), "earlier\none\ntwo\n");
    EXPECT_EQ(ReadText(second), "three\n");

    // A file that cannot be made leaves the trace off.
    trace.Follow(TempPath("no-such-folder/trace.txt").c_str());
    EXPECT_FALSE(trace.IsOpen());
    trace.Write("lost");
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}
