/*
 * Drives the exported BASS_ calls and compares the trace they write with the expected text,
 * character for character. Putting a path into the environment variable turns tracing on and an
 * empty value turns it off, both while the process runs. The calls share one device for the
 * process, so each test opens it with BASS_Init and TearDown closes it for the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/AudioExports.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace AudioTest;

namespace
{

const char* const TRACE = "VELLMORA_AUDIO_TRACE";

// The exported calls over the process's one device, as the engine makes them.
class AudioExportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mono = ReadMedia(MONO.name);
        ASSERT_FALSE(mono.empty()) << "missing " << MediaPath(MONO.name) << " (run the tests through ctest)";
        tracePath = TempPath("exports-trace.txt");
        // A trace left over from an earlier run must not get into the comparison.
        std::remove(tracePath.c_str());
    }

    void TearDown() override
    {
        // Tracing goes off first, so that this BASS_Free writes no line. Its result is ignored:
        // the first test has normally freed the device already, but one that stopped at a failed
        // assertion has not.
        SetEnvironment(TRACE, "");
        BASS_Free();
        std::remove(tracePath.c_str());
    }

    std::vector<uint8_t> mono;
    std::string tracePath;
};

TEST_F(AudioExportsTest, TheEngineSequenceAsTraced)
{
    // Tracing is switched on before the first call, which makes BASS_GetVersion the first line of
    // the expected text.
    SetEnvironment(TRACE, tracePath);
    int window = 0;
    // Sound manager start, then the application's repeat with its window.
    ASSERT_EQ(BASS_GetVersion(), AUDIO_VERSION);
    ASSERT_TRUE(BASS_Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 0);
    EXPECT_STREQ(BASS_GetDeviceDescription(0), "No sound output");
    BASS_Set3DFactors(1.0f, 7.0f, 1.0f);
    BASS_Apply3D();
    EXPECT_TRUE(BASS_Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, &window, nullptr));
    EXPECT_TRUE(BASS_SetConfig(AUDIO_CONFIG_STREAM_VOLUME, 100));
    // A 3D sound node loads, is placed and played, and its stored volume is passed on.
    uint32_t stream = BASS_StreamCreateFile(1, mono.data(), 0, static_cast<uint32_t>(mono.size()), AUDIO_STREAM_3D);
    // Fatal, because the calls that follow and the expected text are built on this handle.
    ASSERT_NE(stream, 0u);
    BASS_ChannelSetFlags(stream, AUDIO_CHANNEL_LOOP);
    BASS_ChannelSet3DAttributes(stream, 0, 3.4028235e38f, -1.0f, -1, -1, -1);
    // The volume is far above 100. The call succeeds, and the trace shows the number as it was
    // passed, not the clamped one.
    BASS_ChannelSetAttributes(stream, -1, 102269800, -101);
    AudioVector position = {6, 0, 0};
    AudioVector front = {0, 0, 1};
    AudioVector top = {0, 1, 0};
    BASS_ChannelSet3DPosition(stream, &position, nullptr, nullptr);
    BASS_Set3DPosition(nullptr, nullptr, &front, &top);
    BASS_Apply3D();
    BASS_ChannelPlay(stream, 0);
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_PLAYING);
    BASS_ChannelStop(stream);
    // A call that fails shows its error code; the code itself is read without changing it.
    EXPECT_FALSE(BASS_ChannelPlay(stream + 1000, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    BASS_StreamFree(stream);
    // Comes before tracing is switched off, so the call appears as the last traced line.
    BASS_Free();
    SetEnvironment(TRACE, "");
    BASS_GetVersion(); // no longer traced

    // The handle's number is not fixed in advance, so the expected text is put together from the
    // one received.
    const std::string s = std::to_string(stream);
    const std::string bad = std::to_string(stream + 1000);
    // Pointers appear as ptr or null and not as addresses, which keeps the text the same from run
    // to run. Vectors are written out by value. A failed call carries its error code behind the
    // result, as in the line for the bad handle.
    EXPECT_EQ(ReadText(tracePath),
              "BASS_GetVersion() = 131074\n"
              "BASS_Init(-1, 44100, 4, null, null) = 1\n"
              "BASS_GetDevice() = 0\n"
              "BASS_GetDeviceDescription(0) = \"No sound output\"\n"
              "BASS_Set3DFactors(1, 7, 1) = 1\n"
              "BASS_Apply3D() = 1\n"
              "BASS_Init(-1, 44100, 4, ptr, null) = 1\n"
              "BASS_SetConfig(5, 100) = 1\n"
              "BASS_StreamCreateFile(1, ptr, 0, " + std::to_string(mono.size()) + ", 8) = " + s + "\n"
              "BASS_ChannelSetFlags(" + s + ", 4) = 1\n"
              "BASS_ChannelSet3DAttributes(" + s + ", 0, 3.4028235e+38, -1, -1, -1, -1) = 1\n"
              "BASS_ChannelSetAttributes(" + s + ", -1, 102269800, -101) = 1\n"
              "BASS_ChannelSet3DPosition(" + s + ", (6, 0, 0), null, null) = 1\n"
              "BASS_Set3DPosition(null, null, (0, 0, 1), (0, 1, 0)) = 1\n"
              "BASS_Apply3D() = 1\n"
              "BASS_ChannelPlay(" + s + ", 0) = 1\n"
              "BASS_ChannelIsActive(" + s + ") = 1\n"
              "BASS_ChannelStop(" + s + ") = 1\n"
              "BASS_ChannelPlay(" + bad + ", 1) = 0 error 4\n"
              "BASS_ErrorGetCode() = 4\n"
              "BASS_StreamFree(" + s + ") = 1\n"
              "BASS_Free() = 1\n");
}

TEST_F(AudioExportsTest, StreamsFromFilesAndRefusals)
{
    ASSERT_TRUE(BASS_Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    std::string path = MediaPath(STEREO.name);
    // Set after BASS_Init, so the expected text starts with the stream call.
    SetEnvironment(TRACE, tracePath);
    // A first argument of 0 means the second is a path, which the trace quotes; with 1 it is a
    // memory block, written as ptr.
    uint32_t stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    EXPECT_NE(stream, 0u);
    std::vector<uint8_t> junk(64, 0x11);
    EXPECT_EQ(BASS_StreamCreateFile(1, junk.data(), 0, 64, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    // An unknown device number gives an empty string and sets no error, so the format error from
    // the junk data must still be there when it is read a second time.
    EXPECT_STREQ(BASS_GetDeviceDescription(5), "");
    // Diagnostic calls leave the last error for the log line that reads it.
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    SetEnvironment(TRACE, "");
    EXPECT_EQ(ReadText(tracePath),
              "BASS_StreamCreateFile(0, \"" + path + "\", 0, 0, 0) = " + std::to_string(stream) + "\n"
              "BASS_StreamCreateFile(1, ptr, 0, 64, 0) = 0 error 6\n"
              "BASS_ErrorGetCode() = 6\n"
              "BASS_GetDeviceDescription(5) = \"\"\n"
              "BASS_ErrorGetCode() = 6\n");
}

}
