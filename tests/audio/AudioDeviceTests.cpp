/*
 * Checks the audio device through its public calls: opening, streams from memory and files,
 * playback over time, channel and listener settings, and the fall back to silence when an output
 * fails. Most tests share a fixture that opens the device on a hand-moved clock and plays a mono
 * sound of 1.5 seconds. Tests move the clock and then call the device, which brings its streams up
 * to the new time. The 3D tests set values, call Apply3D and read back what was applied. The last
 * test puts a fake output behind the device, so that pulled frames set the pace instead of the
 * clock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioLog.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace QyxAudio;
using namespace AudioTest;

namespace
{

class AudioDeviceTest : public testing::Test
{
protected:
    AudioDeviceTest() : device(clock) {}

    // A failed ASSERT here makes Google Test skip the test body, so no test runs with empty media
    // or a closed device.
    void SetUp() override
    {
        mono = ReadMedia(MONO.name);
        ASSERT_FALSE(mono.empty()) << "missing " << MediaPath(MONO.name) << " (run the tests through ctest)";
        ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
    }

    // Makes a stream over the whole of mono. The check is an EXPECT because ASSERT needs a
    // function that returns void; a caller therefore goes on with handle 0 after a failure. The
    // stream reads the bytes in place, so mono must not be changed or resized while a stream uses
    // it.
    uint32_t Create(uint32_t flags = 0)
    {
        uint32_t handle = device.CreateStream(mono.data(), 0, static_cast<uint32_t>(mono.size()), flags);
        EXPECT_NE(handle, 0u);
        return handle;
    }

    // An unknown handle gives false as well, so a test that must tell a finished sound from a bad
    // handle also looks at LastError.
    bool Active(uint32_t handle) { return device.ChannelActivity(handle) == AUDIO_PLAYING; }

    // Time passing as the program lives it: a frame every tick at most, each of which calls
    // the library (the renderer sets the listener's orientation).
    void Advance(double seconds)
    {
        // Time goes in steps of at most 1/64 second because the device drops most of a large jump.
        // Advance(1.5) makes 96 steps and ends at exactly 0; a length that is no multiple of the
        // tick ends with one shorter step.
        while (seconds > 0.0)
        {
            double step = seconds < tick ? seconds : tick;
            clock.now += step;
            seconds -= step;
            // Four nulls change nothing about the listener. The call is there to let the device
            // catch up with the clock after each step.
            device.Set3DPosition(nullptr, nullptr, nullptr, nullptr);
        }
    }

    // The clock is declared before the device because the constructor passes it on, and members
    // are built in this order. It is also destroyed after the device.
    ManualClock clock;
    AudioDevice device;
    std::vector<uint8_t> mono;
    const double length = 1.5; // of mono.ogg
    // A step that binary floating point holds exactly, so that sums land on the length.
    const double tick = 1.0 / 64;
};

TEST(AudioDeviceStart, OpensTheOneSilentDevice)
{
    ManualClock clock;
    AudioDevice device(clock);
    // Device answers -1 while closed and 0 once the silent device is open.
    EXPECT_EQ(device.Device(), -1);
    EXPECT_STREQ(device.DeviceDescription(AUDIO_DEFAULT_DEVICE), "No sound output");
    EXPECT_STREQ(device.DeviceDescription(0), "No sound output");
    EXPECT_STREQ(device.DeviceDescription(7), "");

    EXPECT_FALSE(device.Init(3, 44100, AUDIO_INIT_3D, nullptr));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_DEVICE);
    // A rate of 0 is a bad parameter, unlike a rate such as 1 Hz, which is refused as a format in
    // the next test.
    EXPECT_FALSE(device.Init(AUDIO_DEFAULT_DEVICE, 0, AUDIO_INIT_3D, nullptr));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
    EXPECT_FALSE(device.IsOpen());

    // The two refused calls leave the device closed but usable: the same object opens now, and the
    // success clears the last error.
    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NONE);
    EXPECT_EQ(device.Device(), 0);
    EXPECT_EQ(device.OutputRate(), 44100u);
}

// The output rates the system's output and the mixer serve: 8000 to 192000 Hz. Others are a
// format the device cannot play; rates near 4e9 once took minutes to mix a second.
TEST(AudioDeviceStart, OutputRatesOutsideWhatTheDeviceServesAreRefused)
{
    // Both limits are tested from each side: 7999 and 8000, 192000 and 192001. Rate 0 is not in
    // the table because it gives a different error.
    const struct
    {
        uint32_t rate;
        bool opens;
    } rates[] = {{1, false}, {7999, false}, {8000, true}, {44100, true}, {192000, true}, {192001, false},
                 {4000000000u, false}, {UINT32_MAX, false}};
    for (const auto& r : rates)
    {
        SCOPED_TRACE(r.rate);
        // Each row gets its own device, since Init on a device that is already open is a different
        // case.
        ManualClock clock;
        AudioDevice device(clock);
        EXPECT_EQ(device.Init(AUDIO_DEFAULT_DEVICE, r.rate, AUDIO_INIT_3D, nullptr), r.opens);
        EXPECT_EQ(device.LastError(), r.opens ? AUDIO_ERROR_NONE : AUDIO_ERROR_FORMAT);
        EXPECT_EQ(device.IsOpen(), r.opens);
        // A refused rate is not kept: the output rate still reads 0.
        EXPECT_EQ(device.OutputRate(), r.opens ? r.rate : 0u);
    }
}

TEST_F(AudioDeviceTest, ASecondInitKeepsTheStreamsAndTakesTheWindow)
{
    uint32_t handle = Create();
    // Only the address of this variable matters, as a window value that can be recognised later.
    int window = 0;
    EXPECT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, &window));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NONE);
    EXPECT_EQ(device.Window(), &window);
    // The handle from before the second Init still finds its stream, so calling Init again does
    // not start afresh.
    EXPECT_NE(device.FindStream(handle), nullptr);
}

TEST(AudioDeviceStart, CallsBeforeInitFail)
{
    ManualClock clock;
    AudioDevice device(clock);
    std::vector<uint8_t> mono = ReadMedia(MONO.name);
    AudioVector v = {1, 2, 3};
    // Each call is reduced to a bool where false means failure: handles are compared with 0 and
    // the activity with AUDIO_INACTIVE. The lambdas capture by reference, so the locals they use
    // must live until the loop is done.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"Free", [&] { return device.Free(); }},
        {"Set3DFactors", [&] { return device.Set3DFactors(1, 7, 1); }},
        {"Set3DPosition", [&] { return device.Set3DPosition(&v, nullptr, nullptr, nullptr); }},
        {"Apply3D", [&] { return device.Apply3D(); }},
        {"CreateStream",
         [&] { return device.CreateStream(mono.data(), 0, static_cast<uint32_t>(mono.size()), 0) != 0; }},
        {"CreateFileStream", [&] { return device.CreateFileStream(MediaPath(MONO.name).c_str(), 0, 0, 0) != 0; }},
        {"PlayChannel", [&] { return device.PlayChannel(1, false); }},
        {"ChannelActivity", [&] { return device.ChannelActivity(1) != AUDIO_INACTIVE; }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        EXPECT_FALSE(call.second());
        // PlayChannel and ChannelActivity are given a handle that was never made, yet the error is
        // the one for a closed device: that check comes before the handle is looked up.
        EXPECT_EQ(device.LastError(), AUDIO_ERROR_INIT);
    }
    // The configuration is the process's, not the device's.
    EXPECT_TRUE(device.SetConfig(AUDIO_CONFIG_STREAM_VOLUME, 40));
    EXPECT_EQ(device.StreamVolume(), 40u);
}

TEST_F(AudioDeviceTest, StreamsComeFromOggVorbisOnly)
{
    uint32_t first = Create();
    // The two flags are independent of each other and travel in one word; both must be readable
    // from the stream afterwards.
    uint32_t second = Create(AUDIO_STREAM_3D | AUDIO_CHANNEL_LOOP);
    EXPECT_NE(first, second);
    EXPECT_FALSE(device.FindStream(first)->Is3D());
    EXPECT_TRUE(device.FindStream(second)->Is3D());
    EXPECT_TRUE(device.FindStream(second)->Loops());
    // A memory stream reads the caller's bytes; it does not copy them.
    EXPECT_EQ(device.FindStream(first)->Data(), mono.data());
    EXPECT_EQ(device.FindStream(first)->Info().sampleCount, MONO.sampleCount);

    // The sound inside a larger block, named by offset and length.
    std::vector<uint8_t> block(100, 0xAA);
    block.insert(block.end(), mono.begin(), mono.end());
    block.resize(block.size() + 50, 0xBB);
    // The sound has 100 foreign bytes before it and 50 after it. Creation succeeds only if the
    // offset is added to the pointer and reading stops at the given length.
    EXPECT_NE(device.CreateStream(block.data(), 100, static_cast<uint32_t>(mono.size()), 0), 0u);

    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Bad contents give a format error, while a missing pointer or length gives a parameter error.
    // Losing just the last byte is enough to be refused, so the data is checked to its end when
    // the stream is made. Offset 99 starts on a filler byte, one before the Ogg page begins.
    const struct
    {
        const char* name;
        const void* data;
        uint32_t offset;
        uint32_t length;
        int32_t error;
    } refused[] = {
        {"not Ogg", wav.data(), 0, static_cast<uint32_t>(wav.size()), AUDIO_ERROR_FORMAT},
        {"cut short", mono.data(), 0, static_cast<uint32_t>(mono.size() - 1), AUDIO_ERROR_FORMAT},
        {"wrong offset", block.data(), 99, static_cast<uint32_t>(mono.size()), AUDIO_ERROR_FORMAT},
        {"no data", nullptr, 0, 100, AUDIO_ERROR_PARAMETER},
        {"no length", mono.data(), 0, 0, AUDIO_ERROR_PARAMETER},
    };
    // Three streams exist by now. The count must be the same after the loop, so a refused call
    // leaves no half-made stream behind.
    size_t count = device.StreamCount();
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(device.CreateStream(r.data, r.offset, r.length, 0), 0u);
        EXPECT_EQ(device.LastError(), r.error);
    }
    EXPECT_EQ(device.StreamCount(), count);
}

TEST_F(AudioDeviceTest, StreamsFromFiles)
{
    // For a file, length 0 means up to the end, and the stream's size is then that of the whole
    // file. A memory stream refuses length 0.
    uint32_t handle = device.CreateFileStream(MediaPath(STEREO.name).c_str(), 0, 0, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(device.FindStream(handle)->Info().channels, STEREO.channels);
    EXPECT_EQ(device.FindStream(handle)->Size(), ReadMedia(STEREO.name).size());

    EXPECT_EQ(device.CreateFileStream(MediaPath("absent.ogg").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_FILE);
    // The first 1000 bytes can be read but are not a complete sound, hence a format error and not
    // a file error.
    EXPECT_EQ(device.CreateFileStream(MediaPath(STEREO.name).c_str(), 0, 1000, 0), 0u);
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_FORMAT);
    // The offset of 1 GiB lies beyond the end of the file, so there is nothing to read and the
    // file itself is blamed.
    EXPECT_EQ(device.CreateFileStream(MediaPath(STEREO.name).c_str(), 1u << 30, 0, 0), 0u);
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_FILE);
}

TEST(AudioDeviceStart, A3DStreamNeedsA3DDevice)
{
    ManualClock clock;
    AudioDevice device(clock);
    std::vector<uint8_t> mono = ReadMedia(MONO.name);
    // The flags are 0 here, without AUDIO_INIT_3D, which is what makes the 3D calls below fail.
    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, 0, nullptr));
    EXPECT_EQ(device.CreateStream(mono.data(), 0, static_cast<uint32_t>(mono.size()), AUDIO_STREAM_3D), 0u);
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NO_3D);
    EXPECT_FALSE(device.Apply3D());
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NO_3D);
    // The refusals do no lasting harm: a plain stream from the same bytes still opens.
    EXPECT_NE(device.CreateStream(mono.data(), 0, static_cast<uint32_t>(mono.size()), 0), 0u);
}

TEST_F(AudioDeviceTest, UnknownHandlesAreRefused)
{
    // The stream is made for 3D so that the 3D calls below cannot fail for being used on a 2D
    // stream. The handle is then the only thing wrong.
    uint32_t freed = Create(AUDIO_STREAM_3D);
    ASSERT_TRUE(device.FreeStream(freed));
    EXPECT_EQ(device.FindStream(freed), nullptr);
    AudioVector v = {1, 2, 3};
    // Three kinds of bad handle: the value that creation returns on failure, one that was valid
    // until it was freed, and one never given out. For the freed one, FreeStream is also a second
    // free, which must be refused.
    for (uint32_t handle : {0u, freed, 999u})
    {
        SCOPED_TRACE(handle);
        const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
            {"FreeStream", [&] { return device.FreeStream(handle); }},
            {"SetChannelFlags", [&] { return device.SetChannelFlags(handle, AUDIO_CHANNEL_LOOP); }},
            {"SetChannel3DAttributes", [&] { return device.SetChannel3DAttributes(handle, 0, 5, -1, -1, -1, -1); }},
            {"SetChannel3DPosition", [&] { return device.SetChannel3DPosition(handle, &v, nullptr, nullptr); }},
            {"PlayChannel", [&] { return device.PlayChannel(handle, true); }},
            {"StopChannel", [&] { return device.StopChannel(handle); }},
            {"ChannelActivity", [&] { return device.ChannelActivity(handle) != AUDIO_INACTIVE; }},
            {"SetChannelAttributes", [&] { return device.SetChannelAttributes(handle, -1, 50, -101); }},
        };
        for (const auto& call : calls)
        {
            SCOPED_TRACE(call.first);
            EXPECT_FALSE(call.second());
            EXPECT_EQ(device.LastError(), AUDIO_ERROR_HANDLE);
        }
    }
    // A later stream does not take the freed number.
    EXPECT_NE(Create(), freed);
}

TEST_F(AudioDeviceTest, FreeEndsEveryStream)
{
    uint32_t a = Create();
    uint32_t b = Create(AUDIO_STREAM_3D);
    AudioVector front = {1, 0, 0};
    AudioVector top = {0, 0, 1};
    // The applied front has z = 0 and the default has z = 1, so the last check of this test can
    // tell whether Free and Init brought the default back.
    device.Set3DPosition(nullptr, nullptr, &front, &top);
    device.Apply3D();
    ASSERT_TRUE(device.Free());
    EXPECT_EQ(device.StreamCount(), 0u);
    EXPECT_EQ(device.Device(), -1);
    EXPECT_FALSE(device.Free());
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_INIT);

    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
    // Handles from before Free stay dead after the device is opened again. The error is about the
    // handle, since the device itself is open.
    EXPECT_FALSE(device.PlayChannel(a, false));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_HANDLE);
    uint32_t c = Create();
    // Numbering does not start over with the new Init, so an old handle kept by a caller cannot
    // reach a new stream.
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(device.Listener().front.z, 1.0f); // back to the defaults
}

// Playback in time: a sound is active for its length after it is played.
TEST_F(AudioDeviceTest, APlayedSoundIsActiveForItsLength)
{
    uint32_t handle = Create();
    EXPECT_FALSE(Active(handle));
    // A stream that was never played is inactive without this being an error.
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NONE);
    ASSERT_TRUE(device.PlayChannel(handle, false));
    EXPECT_TRUE(Active(handle));
    // This is 95 of the 96 ticks in 1.5 seconds, so one tick is left. The next one lands exactly
    // on the end, where the sound already counts as finished.
    Advance(length - tick);
    EXPECT_TRUE(Active(handle));
    Advance(tick);
    EXPECT_FALSE(Active(handle));
    Advance(100);
    EXPECT_FALSE(Active(handle));
}

// A clock that jumps (a machine that slept for an hour) is caught up by a few of the output's
// buffers, a quarter of a second, and the rest is dropped: one call once mixed up to a minute
// of every stream. After the jump the streams keep in step again.
TEST_F(AudioDeviceTest, AClockJumpIsCaughtUpOnlyAFewBuffersFar)
{
    std::vector<uint8_t> music = ReadMedia(LONG.name);
    ASSERT_FALSE(music.empty()) << "missing " << MediaPath(LONG.name);
    uint32_t handle = device.CreateStream(music.data(), 0, static_cast<uint32_t>(music.size()), 0);
    ASSERT_NE(handle, 0u);
    AudioStream* stream = device.FindStream(handle);
    ASSERT_TRUE(device.PlayChannel(handle, true));
    // The clock is moved directly, because Advance would split the hour into small steps and there
    // would be no jump to catch up with.
    clock.now += 3600.0;
    // This call is what makes the device notice the jump, so the position must be read after it.
    EXPECT_TRUE(Active(handle));
    double caughtUp = stream->Position();
    EXPECT_GT(caughtUp, 0.0);
    // A quarter of a second is 11025 frames at 44100 Hz; one more frame is allowed for rounding.
    EXPECT_LE(caughtUp, 0.25 + 1.0 / 44100);
    Advance(1.0);
    // One second in small steps moves the stream by one second. If the dropped part of the hour
    // were still owed, the position would be further on.
    EXPECT_NEAR(stream->Position(), caughtUp + 1.0, 1.0 / 44100);
}

TEST_F(AudioDeviceTest, AFinishedSoundStartsAgainOnlyFromTheBeginning)
{
    uint32_t handle = Create();
    device.PlayChannel(handle, false);
    Advance(length);
    ASSERT_FALSE(Active(handle));

    // Asked to continue, it answers true and stays finished: the sound node asks every frame.
    EXPECT_TRUE(device.PlayChannel(handle, false));
    EXPECT_FALSE(Active(handle));

    EXPECT_TRUE(device.PlayChannel(handle, true));
    EXPECT_TRUE(Active(handle));
    // The sound lasts its full length again, so the restart began at 0 and not near the old end.
    Advance(length - tick);
    EXPECT_TRUE(Active(handle));
    Advance(tick);
    EXPECT_FALSE(Active(handle));
}

TEST_F(AudioDeviceTest, RestartWhilePlayingGoesBackToTheBeginning)
{
    uint32_t handle = Create();
    device.PlayChannel(handle, false);
    // The sound stands at 1.0 when the two calls come. Without the restart, the 1.484375 seconds
    // that follow would pass the end at 1.5 and the sound would be inactive.
    Advance(1.0);
    device.PlayChannel(handle, false); // continues
    device.PlayChannel(handle, true);  // from 0 again
    Advance(length - tick);
    EXPECT_TRUE(Active(handle));
    EXPECT_NEAR(device.FindStream(handle)->Position(), length - tick, 1.0 / 44100);
}

TEST_F(AudioDeviceTest, StopHoldsThePositionForTheNextPlay)
{
    uint32_t handle = Create();
    device.PlayChannel(handle, false);
    Advance(1.0);
    ASSERT_TRUE(device.StopChannel(handle));
    EXPECT_FALSE(Active(handle));
    Advance(10.0); // stopped time does not count
    EXPECT_FALSE(Active(handle));
    device.PlayChannel(handle, false);
    // The sound was stopped at 1.0, so 0.5 seconds remain. Playing all but one tick of them
    // reaches 1.484375, still active; the ten stopped seconds must not be counted, and the
    // position must not go back to 0.
    Advance(length - 1.0 - tick);
    EXPECT_TRUE(Active(handle));
    Advance(tick);
    EXPECT_FALSE(Active(handle));
}

TEST_F(AudioDeviceTest, ALoopingSoundStaysActive)
{
    uint32_t handle = Create(AUDIO_CHANNEL_LOOP);
    device.PlayChannel(handle, false);
    // Ten whole passes and half a second: 15.5 seconds of playing leave the position at 0.5,
    // counted from the start of the current pass.
    Advance(10 * length + 0.5);
    EXPECT_TRUE(Active(handle));
    EXPECT_NEAR(device.FindStream(handle)->Position(), 0.5, 1.0 / 44100);

    // Loop off: the pass under way is the last.
    device.SetChannelFlags(handle, 0);
    // From 0.5 this goes to one tick before the end of the pass. The sound must play that far and
    // then stop instead of wrapping.
    Advance(length - 0.5 - tick);
    EXPECT_TRUE(Active(handle));
    Advance(tick);
    EXPECT_FALSE(Active(handle));

    // Loop set after the end: the sound has already finished.
    device.SetChannelFlags(handle, AUDIO_CHANNEL_LOOP);
    EXPECT_FALSE(Active(handle));
}

TEST_F(AudioDeviceTest, LoopSetWhilePlayingKeepsItGoing)
{
    uint32_t handle = Create();
    device.PlayChannel(handle, false);
    Advance(1.0);
    device.SetChannelFlags(handle, AUDIO_CHANNEL_LOOP);
    // Half a second was left when the loop was set. Ten more seconds make 11.0 in all, seven
    // passes and half of the eighth, so the flag must take effect on a stream that is already
    // playing.
    Advance(10.0);
    EXPECT_TRUE(Active(handle));
}

TEST_F(AudioDeviceTest, FrequencySetsThePace)
{
    uint32_t handle = Create();
    // Twice the file's rate: half the time.
    device.SetChannelAttributes(handle, 2 * static_cast<int32_t>(MONO.sampleRate), AUDIO_KEEP, AUDIO_KEEP_PAN);
    device.PlayChannel(handle, false);
    // At double pace, 0.734375 seconds play 1.46875 seconds of sound. That leaves 0.03125, which
    // is two ticks at the file's own rate.
    Advance(length / 2 - tick);
    EXPECT_TRUE(Active(handle));
    // Back to the file's own rate half way through what is left.
    device.SetChannelAttributes(handle, 0, AUDIO_KEEP, AUDIO_KEEP_PAN);
    Advance(tick);
    EXPECT_TRUE(Active(handle));
    // Playback moves in whole output frames, so the change of pace lands up to one frame late.
    Advance(tick + 1.0 / 44100);
    EXPECT_FALSE(Active(handle));
}

// Out-of-range numbers are clamped, never refused; the "keep" values keep.
TEST_F(AudioDeviceTest, ChannelAttributesAreClamped)
{
    uint32_t handle = Create();
    AudioStream* stream = device.FindStream(handle);
    EXPECT_EQ(stream->Volume(), 100);
    EXPECT_EQ(stream->Pan(), 0);
    EXPECT_EQ(stream->Frequency(), 0u);
    // The rows run in order on one stream, so the AUDIO_KEEP row expects the 50 set just before
    // it. A different negative number, such as -2, is an ordinary value below the range and
    // becomes 0.
    const struct
    {
        int32_t volume;
        int32_t expected;
    } volumes[] = {{50, 50}, {AUDIO_KEEP, 50}, {0, 0}, {100, 100}, {101, 100}, {102269800, 100},
                   {INT32_MAX, 100}, {-2, 0}, {INT32_MIN, 0}};
    for (const auto& v : volumes)
    {
        SCOPED_TRACE(v.volume);
        EXPECT_TRUE(device.SetChannelAttributes(handle, AUDIO_KEEP, v.volume, AUDIO_KEEP_PAN));
        EXPECT_EQ(device.LastError(), AUDIO_ERROR_NONE);
        EXPECT_EQ(stream->Volume(), v.expected);
    }
    // Pan runs from -100 to 100. The keep row again relies on the row before it, and -102 is
    // clamped, not taken as a keep value.
    const struct
    {
        int32_t pan;
        int32_t expected;
    } pans[] = {{-30, -30}, {AUDIO_KEEP_PAN, -30}, {-102, -100}, {500, 100}};
    for (const auto& p : pans)
    {
        SCOPED_TRACE(p.pan);
        EXPECT_TRUE(device.SetChannelAttributes(handle, AUDIO_KEEP, AUDIO_KEEP, p.pan));
        EXPECT_EQ(stream->Pan(), p.expected);
    }
    // Frequencies are held between 100 and 200000, except 0, which passes through unchanged
    // because of its special meaning. So 5 rises to 100 while 0 stays 0.
    const struct
    {
        int32_t frequency;
        uint32_t expected;
    } frequencies[] = {{11025, 11025}, {AUDIO_KEEP, 11025}, {0, 0}, {5, 100}, {-7, 100}, {1000000000, 200000}};
    for (const auto& f : frequencies)
    {
        SCOPED_TRACE(f.frequency);
        EXPECT_TRUE(device.SetChannelAttributes(handle, f.frequency, AUDIO_KEEP, AUDIO_KEEP_PAN));
        EXPECT_EQ(stream->Frequency(), f.expected);
    }
    // The last volume row left 0. The pan and frequency calls since then passed AUDIO_KEEP for the
    // volume, so it must still be 0.
    EXPECT_EQ(stream->Volume(), 0);
}

TEST_F(AudioDeviceTest, StreamVolumeIsClampedAndOtherOptionsRefused)
{
    EXPECT_EQ(device.StreamVolume(), 100u);
    EXPECT_TRUE(device.SetConfig(AUDIO_CONFIG_STREAM_VOLUME, 0));
    EXPECT_EQ(device.StreamVolume(), 0u);
    EXPECT_TRUE(device.SetConfig(AUDIO_CONFIG_STREAM_VOLUME, 150));
    EXPECT_EQ(device.StreamVolume(), 100u);
    // Values are clamped but option numbers are not: an option the device does not know is an
    // error.
    EXPECT_FALSE(device.SetConfig(6, 1));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
}

// 3D changes wait for Apply3D, as the engine's calls expect.
TEST_F(AudioDeviceTest, ChannelPlacementTakesEffectAtApply3D)
{
    uint32_t handle = Create(AUDIO_STREAM_3D);
    AudioStream* stream = device.FindStream(handle);
    AudioVector position = {6, 0, 0};
    ASSERT_TRUE(device.SetChannel3DPosition(handle, &position, nullptr, nullptr));
    ASSERT_TRUE(device.SetChannel3DAttributes(handle, AUDIO_3D_NORMAL, 3.4028235e38f, AUDIO_KEEP_DISTANCE, AUDIO_KEEP,
                                              AUDIO_KEEP, AUDIO_KEEP));
    // Both setters have succeeded, but until Apply3D the applied state shows the defaults:
    // position 0 and minimum distance 1.
    EXPECT_EQ(stream->AppliedPlacement().position.x, 0.0f);
    EXPECT_EQ(stream->Applied3DAttributes().minDistance, 1.0f);

    ASSERT_TRUE(device.Apply3D());
    EXPECT_EQ(stream->AppliedPlacement().position.x, 6.0f);
    // The largest finite float is accepted as a distance and stored without clamping.
    EXPECT_EQ(stream->Applied3DAttributes().minDistance, 3.4028235e38f);
    // What the negative values left alone.
    EXPECT_EQ(stream->Applied3DAttributes().maxDistance, 1.0e9f);
    EXPECT_EQ(stream->Applied3DAttributes().insideAngle, 360);
    EXPECT_EQ(stream->Applied3DAttributes().outsideVolume, 100);

    // Out of range: angles and volume clamped; an unknown mode refuses the whole call.
    EXPECT_TRUE(device.SetChannel3DAttributes(handle, AUDIO_KEEP, -1, 20, 400, -20, 150));
    // The 9s would be valid by themselves. The maximum distance read below is 20, not 9, which
    // shows that nothing from this call was stored.
    EXPECT_FALSE(device.SetChannel3DAttributes(handle, 3, 9, 9, 9, 9, 9));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
    device.Apply3D();
    const Audio3DAttributes& a = stream->Applied3DAttributes();
    EXPECT_EQ(a.mode, AUDIO_3D_NORMAL);
    EXPECT_EQ(a.minDistance, 3.4028235e38f);
    EXPECT_EQ(a.maxDistance, 20.0f);
    EXPECT_EQ(a.insideAngle, 360);
    EXPECT_EQ(a.outsideAngle, 0);
    EXPECT_EQ(a.outsideVolume, 100);
}

TEST_F(AudioDeviceTest, A2DChannelTakesNo3DSettings)
{
    uint32_t handle = Create();
    AudioVector position = {1, 2, 3};
    // The sound node sets the minimum distance of every stream; on a 2D one that fails quietly.
    EXPECT_FALSE(device.SetChannel3DAttributes(handle, 0, 5, -1, -1, -1, -1));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NO_3D);
    EXPECT_FALSE(device.SetChannel3DPosition(handle, &position, nullptr, nullptr));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_NO_3D);
}

TEST_F(AudioDeviceTest, ListenerAndFactorsTakeEffectAtApply3D)
{
    AudioVector front = {0, 0, -1};
    AudioVector top = {1, 0, 0};
    ASSERT_TRUE(device.Set3DPosition(nullptr, nullptr, &front, &top));
    ASSERT_TRUE(device.Set3DFactors(1.0f, 7.0f, 1.0f));
    // Until Apply3D, the getters give the values in force, not those waiting.
    EXPECT_EQ(device.Listener().front.z, 1.0f);
    EXPECT_EQ(device.Factors().rollOff, 1.0f);
    ASSERT_TRUE(device.Apply3D());
    EXPECT_EQ(device.Listener().front.z, -1.0f);
    EXPECT_EQ(device.Listener().top.x, 1.0f);
    // The position was passed as null, so it stays at its default when the new orientation is
    // applied.
    EXPECT_EQ(device.Listener().position.x, 0.0f);
    EXPECT_EQ(device.Factors().rollOff, 7.0f);

    // An orientation needs both vectors; a distance factor of 0 means nothing.
    EXPECT_FALSE(device.Set3DPosition(nullptr, nullptr, &front, nullptr));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
    EXPECT_FALSE(device.Set3DFactors(0.0f, -1.0f, -1.0f));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
    // Here -1 keeps the distance and Doppler factors, and only the roll-off changes, from 7 to 2.
    // Zero was refused for the distance above, so it is not a way to say keep.
    EXPECT_TRUE(device.Set3DFactors(-1.0f, 2.0f, -1.0f));
    device.Apply3D();
    EXPECT_EQ(device.Factors().distance, 1.0f);
    EXPECT_EQ(device.Factors().rollOff, 2.0f);
    EXPECT_EQ(device.Factors().doppler, 1.0f);
}

// Vectors that are no place, direction or speed: each component in turn not finite.
std::vector<AudioVector> NotFiniteVectors()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Just one component is bad in each vector, so a check that forgets an axis, or looks for NaN
    // but not infinity, lets at least one of them through.
    return {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {inf, 0, 0}, {0, -inf, 0}, {0, 0, inf}};
}

// The comparison is exact because the values should come back untouched. NaN equals nothing, so a
// NaN that had been stored makes this false.
bool Same(const AudioVector& a, const AudioVector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A channel placed at NaN or infinity played at full volume in the middle: such a call is
// refused whole, and the channel keeps its last good place.
TEST_F(AudioDeviceTest, AChannelIsNotPlacedAtNaNOrInfinity)
{
    uint32_t handle = Create(AUDIO_STREAM_3D);
    AudioStream* stream = device.FindStream(handle);
    AudioVector position = {6, 0, 0};
    AudioVector orientation = {-1, 0, 0};
    AudioVector velocity = {0, 0, 2};
    ASSERT_TRUE(device.SetChannel3DPosition(handle, &position, &orientation, &velocity));
    ASSERT_TRUE(device.Apply3D());
    // A copy of the effect at the good place, to compare with after each refused call. The two
    // checks below make sure it is far from full volume in the middle, or the comparison would
    // prove little.
    const Audio3DEffect heard = stream->Effect();
    ASSERT_LT(heard.gain, 0.5f);
    ASSERT_GT(heard.pan, 0.5f);
    for (const AudioVector& bad : NotFiniteVectors())
    {
        SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z);
        AudioVector moved = {1, 0, 0};
        // A null leaves that vector as it is. The last case has a valid new position beside a bad
        // velocity: the position must not move either, so all vectors have to be checked before
        // one is stored.
        const AudioVector* cases[][3] = {
            {&bad, nullptr, nullptr}, {nullptr, &bad, nullptr}, {nullptr, nullptr, &bad}, {&moved, &orientation, &bad}};
        for (const auto& c : cases)
        {
            EXPECT_FALSE(device.SetChannel3DPosition(handle, c[0], c[1], c[2]));
            EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
            // Apply3D runs after each refusal because a wrongly stored value would wait unseen
            // until then.
            ASSERT_TRUE(device.Apply3D());
            EXPECT_TRUE(Same(stream->AppliedPlacement().position, position));
            EXPECT_TRUE(Same(stream->AppliedPlacement().orientation, orientation));
            EXPECT_TRUE(Same(stream->AppliedPlacement().velocity, velocity));
            EXPECT_EQ(stream->Effect().gain, heard.gain);
            EXPECT_EQ(stream->Effect().pan, heard.pan);
        }
    }
}

TEST_F(AudioDeviceTest, TheListenerIsNotPlacedAtNaNOrInfinity)
{
    AudioVector position = {1, 2, 3};
    AudioVector velocity = {0, 0, 1};
    AudioVector front = {1, 0, 0};
    AudioVector top = {0, 1, 0};
    ASSERT_TRUE(device.Set3DPosition(&position, &velocity, &front, &top));
    ASSERT_TRUE(device.Apply3D());
    for (const AudioVector& bad : NotFiniteVectors())
    {
        SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z);
        AudioVector other = {5, 5, 5};
        // A bad front comes with a good top and the other way round, since a missing partner is
        // refused for its own reason and would hide the check for finite values. The last case
        // mixes three good vectors with one bad.
        const AudioVector* cases[][4] = {{&bad, nullptr, nullptr, nullptr},
                                         {nullptr, &bad, nullptr, nullptr},
                                         {nullptr, nullptr, &bad, &top},
                                         {nullptr, nullptr, &front, &bad},
                                         {&other, &other, &other, &bad}};
        for (const auto& c : cases)
        {
            EXPECT_FALSE(device.Set3DPosition(c[0], c[1], c[2], c[3]));
            EXPECT_EQ(device.LastError(), AUDIO_ERROR_PARAMETER);
            ASSERT_TRUE(device.Apply3D());
            const AudioListener& listener = device.Listener();
            EXPECT_TRUE(Same(listener.position, position));
            EXPECT_TRUE(Same(listener.velocity, velocity));
            EXPECT_TRUE(Same(listener.front, front));
            EXPECT_TRUE(Same(listener.top, top));
        }
    }
}

// An output that plays when the test pulls from it and fails when the test says so.
class FakeOutput : public AudioOutput
{
public:
    ~FakeOutput() override { ++destroyed; }
    bool Start(AudioOutputSource& s, uint32_t) override
    {
        // The source is kept from Start to Stop and is null outside that time, so Pull and Fail
        // need a started output.
        source = &s;
        return true;
    }
    void Stop() override { source = nullptr; }
    void Abandon() override { Stop(); }
    const char* Description() const override { return "Fake output"; }
    // Nothing is reported as still waiting to be heard, so a stream's position can be compared
    // directly with the frames pulled.
    double BufferedSeconds() override { return 0.0; }

    void Pull(uint32_t frames)
    {
        // Two 16-bit samples for each frame, one for the left and one for the right channel.
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
        source->Render(samples.data(), frames);
    }
    void Fail(const char* reason) { source->OutputFailed(reason); }

    AudioOutputSource* source = nullptr;
    // Static because the device makes its output through a plain function, which has no test
    // object to store it in. The test finds the newest output here.
    static FakeOutput* made;
    static int destroyed;
};

FakeOutput* FakeOutput::made = nullptr;
int FakeOutput::destroyed = 0;

AudioOutput* MakeFakeOutput()
{
    FakeOutput::made = new FakeOutput;
    return FakeOutput::made;
}

class RecordingLog : public AudioLog
{
public:
    // The text is copied into a string, so it can be read after the call has returned.
    void Warning(const char* text) override { warnings.push_back(text); }
    std::vector<std::string> warnings;
};

// An output that fails while playing is closed, with one warning, and the sound goes on as
// "No sound output" in step with the clock from the moment it failed, as at a start without
// a device. (Before, a failing device raced the streams ahead or held them still.)
TEST(AudioDeviceOutput, AFailedOutputGivesWayToTheSilentDevice)
{
    std::vector<uint8_t> music = ReadMedia(LONG.name);
    ASSERT_FALSE(music.empty()) << "missing " << MediaPath(LONG.name);
    ManualClock clock;
    RecordingLog log;
    // The counter is static and would carry over from an earlier test or a repeated run.
    FakeOutput::destroyed = 0;
    AudioDevice device(clock, &MakeFakeOutput, &log);
    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
    // Number 1 is the system's output, here the fake one, and 0 is the silent device.
    ASSERT_EQ(device.Device(), 1);
    EXPECT_STREQ(device.DeviceDescription(1), "Fake output");
    FakeOutput* output = FakeOutput::made;
    uint32_t handle = device.CreateStream(music.data(), 0, static_cast<uint32_t>(music.size()), 0);
    ASSERT_NE(handle, 0u);
    AudioStream* stream = device.FindStream(handle);
    ASSERT_TRUE(device.PlayChannel(handle, false));
    // The output sets the pace, not the clock.
    output->Pull(4410);
    clock.now += 5.0;
    EXPECT_NEAR(stream->Position(), 0.1, 1.0 / 44100);

    output->Fail("asked to");
    EXPECT_EQ(device.Device(), 0);
    EXPECT_STREQ(device.DeviceDescription(AUDIO_DEFAULT_DEVICE), "No sound output");
    EXPECT_STREQ(device.DeviceDescription(1), "");
    // The device owns the output and has destroyed it by now, so the local pointer must not be
    // used after this.
    EXPECT_EQ(FakeOutput::destroyed, 1);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("Fake output"), std::string::npos) << log.warnings[0];
    EXPECT_NE(log.warnings[0].find("asked to"), std::string::npos) << log.warnings[0];
    // The single warning must name the output that failed, the reason it gave and the device that
    // takes over.
    EXPECT_NE(log.warnings[0].find("\"No sound output\""), std::string::npos) << log.warnings[0];

    clock.now += 0.2;
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_PLAYING);
    // 0.1 seconds from the output and 0.2 from the clock make 0.3. Time is counted from the
    // failure, so the earlier five seconds are not made up. The step also stays below the quarter
    // second at which a jump is cut.
    EXPECT_NEAR(stream->Position(), 0.3, 1.0 / 44100);
    EXPECT_EQ(log.warnings.size(), 1u);

    // The next start tries the system's output again.
    ASSERT_TRUE(device.Free());
    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
    EXPECT_EQ(device.Device(), 1);
    ASSERT_TRUE(device.Free());
    // Free destroys the second output too. Closing in the normal way is no failure, so the number
    // of warnings stays at one.
    EXPECT_EQ(FakeOutput::destroyed, 2);
    EXPECT_EQ(log.warnings.size(), 1u);
}

}
