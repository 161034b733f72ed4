#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/Audio3DModel.h"
#include "audio/AudioDevice.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace QyxAudio;
using namespace AudioTest;

namespace
{

const uint32_t RATE = 44100;

// The device's mix as the output would play it; the clock stands still, so only Render moves
// the streams on.
class AudioMixerTest : public testing::Test
{
protected:
    AudioMixerTest() : device(clock) {}

    void SetUp() override
    {
        ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, RATE, AUDIO_INIT_3D, nullptr));
    }

    uint32_t Create(const MediaFile& file, uint32_t flags)
    {
        std::vector<uint8_t>& data = files[file.name];
        data = ReadMedia(file.name);
        EXPECT_FALSE(data.empty()) << "missing " << MediaPath(file.name) << " (run the tests through ctest)";
        uint32_t handle = device.CreateStream(data.data(), 0, static_cast<uint32_t>(data.size()), flags);
        EXPECT_NE(handle, 0u) << file.name;
        return handle;
    }

    // A looping 3D channel of the loop tone at a place, heard from the listener as it stands.
    uint32_t Place(AudioVector position, float minDistance = 1.0f)
    {
        uint32_t handle = Create(LOOP, AUDIO_STREAM_3D | AUDIO_CHANNEL_LOOP);
        device.SetChannel3DAttributes(handle, AUDIO_3D_NORMAL, minDistance, AUDIO_KEEP_DISTANCE, -1, -1, -1);
        device.SetChannel3DPosition(handle, &position, nullptr, nullptr);
        device.Apply3D();
        return handle;
    }

    std::vector<int16_t> Render(uint32_t frames)
    {
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
        device.Render(samples.data(), frames);
        return samples;
    }

    // Output frames at the start of a play that do not hold the sound as it is: the ramp in.
    static uint32_t Skip(uint32_t rate) { return AudioStream::RampFrames(rate); }

    // The gain of the ramp at output frame i of a start.
    static double RampIn(uint32_t i, uint32_t rate)
    {
        uint32_t frames = AudioStream::RampFrames(rate);
        return i + 1 >= frames ? 1.0 : static_cast<double>(i + 1) / frames;
    }

    // Root mean square of one side (0 left, 1 right).
    static double Rms(const std::vector<int16_t>& samples, int side)
    {
        double sum = 0.0;
        for (size_t i = side; i < samples.size(); i += 2)
            sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / (samples.size() / 2));
    }

    // Loudness of a channel placed somewhere, both sides.
    std::pair<double, double> Loudness(AudioVector position, float minDistance = 1.0f)
    {
        uint32_t handle = Place(position, minDistance);
        device.PlayChannel(handle, true);
        std::vector<int16_t> samples = Render(RATE / 4);
        device.FreeStream(handle);
        return {Rms(samples, 0), Rms(samples, 1)};
    }

    ManualClock clock;
    AudioDevice device;
    std::map<std::string, std::vector<uint8_t>> files;
};

}

TEST_F(AudioMixerTest, AChannelToTheRightIsLouderOnTheRight)
{
    std::pair<double, double> ahead = Loudness({0, 0, 2});
    std::pair<double, double> right = Loudness({2, 0, 2});
    std::pair<double, double> left = Loudness({-2, 0, 2});
    EXPECT_NEAR(ahead.first, ahead.second, 1.0);
    EXPECT_GT(right.second, 2 * right.first);
    EXPECT_GT(right.first, 0.0);
    EXPECT_GT(left.first, 2 * left.second);
    // Mirror images.
    EXPECT_NEAR(right.second, left.first, 1.0);
    EXPECT_NEAR(right.first, left.second, 1.0);

    // The listener turned round: what was on its right is now on its left.
    AudioVector back = {0, 0, -1};
    AudioVector up = {0, 1, 0};
    device.Set3DPosition(nullptr, nullptr, &back, &up);
    device.Apply3D();
    std::pair<double, double> turned = Loudness({2, 0, 2});
    EXPECT_NEAR(turned.first, right.second, 1.0);
    EXPECT_NEAR(turned.second, right.first, 1.0);
}

// The listener's position stays where it was when only its orientation is given.
TEST_F(AudioMixerTest, TheListenerKeepsItsPositionWhenNoneIsGiven)
{
    AudioVector at = {10, 0, 0};
    AudioVector front = {0, 0, 1};
    AudioVector up = {0, 1, 0};
    device.Set3DPosition(&at, nullptr, &front, &up);
    device.Apply3D();
    device.Set3DPosition(nullptr, nullptr, &front, &up);
    device.Apply3D();
    // Right in front of the listener at (10, 0, 0): in the middle.
    std::pair<double, double> heard = Loudness({10, 0, 2});
    EXPECT_NEAR(heard.first, heard.second, 1.0);
    EXPECT_GT(heard.first, 1000.0);
}

// Past the minimum distance every doubling of the distance takes the gain down by
// 2 ^ roll-off factor; nearer than the minimum the channel is at full volume.
TEST_F(AudioMixerTest, DoublingTheDistanceFollowsTheRollOffCurve)
{
    for (float rollOff : {0.5f, 1.0f, 2.0f})
    {
        device.Set3DFactors(-1.0f, rollOff, -1.0f);
        device.Apply3D();
        double inside = Loudness({0, 0, 1.5f}, 2.0f).first;
        double atMinimum = Loudness({0, 0, 2.0f}, 2.0f).first;
        double twice = Loudness({0, 0, 4.0f}, 2.0f).first;
        double fourTimes = Loudness({0, 0, 8.0f}, 2.0f).first;
        double step = std::pow(0.5, rollOff);
        EXPECT_NEAR(inside, atMinimum, 1.0) << rollOff;
        EXPECT_NEAR(twice / atMinimum, step, 0.01) << rollOff;
        EXPECT_NEAR(fourTimes / twice, step, 0.01) << rollOff;
        EXPECT_NEAR(Audio3DModel::DistanceGain(8.0f, 2.0f, 1e9f, rollOff), step * step, 1e-6) << rollOff;
    }
    // The engine's factors: roll-off 7, so one doubling is 42 dB down.
    EXPECT_NEAR(Audio3DModel::DistanceGain(6.0f, 3.0f, 1e9f, 7.0f), 1.0 / 128, 1e-7);
    // Past the maximum distance the gain stays.
    EXPECT_FLOAT_EQ(Audio3DModel::DistanceGain(100.0f, 1.0f, 10.0f, 1.0f), 0.1f);
    // A scene's default minimum distance (the largest float): full volume everywhere.
    EXPECT_FLOAT_EQ(Audio3DModel::DistanceGain(1e30f, 3.4028235e38f, -1.0f, 7.0f), 1.0f);
}

TEST_F(AudioMixerTest, VolumeZeroMutesAndTheStreamVolumeScales)
{
    uint32_t handle = Create(STEREO, AUDIO_CHANNEL_LOOP);
    device.PlayChannel(handle, true);
    std::vector<int16_t> full = Render(RATE / 5);

    struct Case
    {
        int32_t volume;
        uint32_t streamVolume;
        double gain;
    };
    for (const Case& c : {Case{0, 100, 0.0}, Case{100, 0, 0.0}, Case{100, 50, 0.5}, Case{50, 50, 0.25},
                          Case{20, 100, 0.2}})
    {
        // Each case starts from silence, as the first did: the pass before fades out first.
        device.StopChannel(handle);
        Render(Skip(RATE));
        device.SetChannelAttributes(handle, AUDIO_KEEP, c.volume, AUDIO_KEEP_PAN);
        device.SetConfig(AUDIO_CONFIG_STREAM_VOLUME, c.streamVolume);
        device.PlayChannel(handle, true);
        std::vector<int16_t> scaled = Render(RATE / 5);
        int worst = 0;
        for (size_t i = 0; i < full.size(); ++i)
            worst = std::max(worst, std::abs(scaled[i] - static_cast<int>(std::lrint(full[i] * c.gain))));
        EXPECT_LE(worst, 1) << c.volume << " " << c.streamVolume;
        // A muted channel still plays on in silence.
        EXPECT_EQ(device.ChannelActivity(handle), AUDIO_PLAYING);
    }
}

// Played at the output rate with nothing in its way, a file comes out as the decoder gives it,
// pass after pass, after the ramp in at its start: the loop seam is the file's end meeting its
// start.
TEST_F(AudioMixerTest, ALoopRepeatsTheFileExactly)
{
    for (const MediaFile* file : {&LOOP, &STEREO, &LONG})
    {
        std::vector<int16_t> reference = ReadReference(file->name);
        ASSERT_FALSE(reference.empty()) << "missing the .raw beside " << MediaPath(file->name);
        uint32_t handle = Create(*file, AUDIO_CHANNEL_LOOP);
        device.PlayChannel(handle, true);
        uint32_t frames = static_cast<uint32_t>(file->sampleCount) * 2 + 1000;
        std::vector<int16_t> samples = Render(frames);
        int worst = 0;
        size_t at = 0;
        for (uint32_t i = 0; i < frames; ++i)
        {
            size_t source = (i % file->sampleCount) * file->channels;
            for (int side = 0; side < 2; ++side)
            {
                int expected = static_cast<int>(
                    std::lrint(reference[source + (file->channels > 1 ? side : 0)] * RampIn(i, RATE)));
                int difference = std::abs(samples[2 * i + side] - expected);
                if (difference > worst)
                {
                    worst = difference;
                    at = i;
                }
            }
        }
        EXPECT_LE(worst, 1) << file->name << " at frame " << at;
        device.FreeStream(handle);
    }
}

// The loop tone is whole periods long, so a smooth seam is no larger a step than any other.
TEST_F(AudioMixerTest, ALoopingStreamWrapsWithoutAClick)
{
    uint32_t handle = Create(LOOP, AUDIO_CHANNEL_LOOP);
    device.PlayChannel(handle, true);
    std::vector<int16_t> samples = Render(RATE * 3 / 2);
    int largest = 0;
    for (size_t i = 2; i < samples.size(); i += 2)
    {
        if (i / 2 < RATE - 50 || i / 2 > RATE + 50)
            largest = std::max(largest, std::abs(samples[i] - samples[i - 2]));
    }
    int seam = 0;
    for (size_t frame = RATE - 50; frame <= RATE + 50; ++frame)
        seam = std::max(seam, std::abs(samples[2 * frame] - samples[2 * frame - 2]));
    EXPECT_GT(largest, 500); // the tone is there
    EXPECT_LE(seam, largest + 2);

    // Resampled too: the file played at twice its rate wraps as smoothly.
    device.StopChannel(handle);
    Render(Skip(RATE));
    device.SetChannelAttributes(handle, 2 * RATE, AUDIO_KEEP, AUDIO_KEEP_PAN);
    device.PlayChannel(handle, true);
    samples = Render(RATE);
    int twice = 0;
    for (size_t i = 2; i < samples.size(); i += 2)
        twice = std::max(twice, std::abs(samples[i] - samples[i - 2]));
    EXPECT_LE(twice, 2 * largest + 4);
}

// Stopped, a channel is inactive at once and silent after its few milliseconds of fade.
TEST_F(AudioMixerTest, StopEndsTheSoundWithinItsFade)
{
    uint32_t handle = Create(LOOP, AUDIO_CHANNEL_LOOP);
    device.PlayChannel(handle, true);
    EXPECT_GT(Rms(Render(1000), 0), 100.0);
    device.StopChannel(handle);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_INACTIVE);
    std::vector<int16_t> fade = Render(Skip(RATE));
    EXPECT_GT(Rms(fade, 0), 100.0);
    for (int16_t sample : Render(1000))
        ASSERT_EQ(sample, 0);
    // A freed stream is silent as well.
    device.PlayChannel(handle, false);
    EXPECT_GT(Rms(Render(1000), 0), 100.0);
    device.FreeStream(handle);
    for (int16_t sample : Render(1000))
        ASSERT_EQ(sample, 0);
}

// A file at another rate is resampled: the 440 Hz tone of the 22050 Hz file is 440 Hz at the
// output; the frequency attribute and the Doppler shift change the pace.
TEST_F(AudioMixerTest, RateAndPitchSetThePace)
{
    auto crossings = [](const std::vector<int16_t>& samples) {
        int count = 0;
        for (size_t i = 2; i < samples.size(); i += 2)
            count += (samples[i - 2] < 0) != (samples[i] < 0);
        return count / 2; // two crossings a period, over one second
    };
    uint32_t mono = Create(MONO, AUDIO_CHANNEL_LOOP);
    device.PlayChannel(mono, true);
    EXPECT_NEAR(crossings(Render(RATE)), 440, 2);
    device.SetChannelAttributes(mono, 2 * 22050, AUDIO_KEEP, AUDIO_KEEP_PAN);
    EXPECT_NEAR(crossings(Render(RATE)), 880, 2);
    device.FreeStream(mono);

    // Moving away at a tenth of the speed of sound (units are metres): 343.3 / (343.3 + 34.33).
    uint32_t moving = Place({0, 0, 1}, 10.0f);
    AudioVector away = {0, 0, Audio3DModel::SPEED_OF_SOUND / 10};
    device.SetChannel3DPosition(moving, nullptr, nullptr, &away);
    device.Apply3D();
    EXPECT_NEAR(device.FindStream(moving)->Effect().pitch, 1.0 / 1.1, 1e-4);
    device.PlayChannel(moving, true);
    EXPECT_NEAR(crossings(Render(RATE)), 441 / 1.1, 2);
}

// Doppler factor and distance factor scale the shift; mode 2 switches 3D off.
TEST(Audio3DModelTest, DopplerAndModes)
{
    AudioListener listener = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    Audio3DAttributes attributes = {AUDIO_3D_NORMAL, 1.0f, 1e9f, 360, 360, 100};
    Audio3DPlacement placement = {{0, 0, 10}, {0, 0, 0}, {0, 0, 0}};
    const float c = Audio3DModel::SPEED_OF_SOUND;
    struct Case
    {
        float sourceSpeed;   // along +z, away from the listener
        float listenerSpeed; // along +z, towards the channel
        float distanceFactor;
        float dopplerFactor;
        float pitch;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 1.0f},
        {c / 10, 0, 1, 1, 1.0f / 1.1f},
        {-c / 10, 0, 1, 1, 1.0f / 0.9f},
        {0, c / 10, 1, 1, 1.1f},
        {c / 10, 0, 1, 0, 1.0f},
        {c / 20, 0, 2, 1, 1.0f / 1.1f},
        {c / 20, 0, 1, 2, 1.0f / 1.1f},
    };
    for (const Case& t : cases)
    {
        placement.velocity = {0, 0, t.sourceSpeed};
        listener.velocity = {0, 0, t.listenerSpeed};
        Audio3DFactors factors = {t.distanceFactor, 1.0f, t.dopplerFactor};
        EXPECT_NEAR(Audio3DModel::Compute(listener, factors, attributes, placement).pitch, t.pitch, 1e-5)
            << t.sourceSpeed << " " << t.listenerSpeed << " " << t.distanceFactor << " " << t.dopplerFactor;
    }
    Audio3DFactors factors = {1.0f, 1.0f, 1.0f};
    placement = {{5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Audio3DEffect normal = Audio3DModel::Compute(listener, factors, attributes, placement);
    EXPECT_NEAR(normal.gain, 0.2f, 1e-6);
    EXPECT_NEAR(normal.pan, 1.0f, 1e-6);
    attributes.mode = AUDIO_3D_OFF;
    Audio3DEffect off = Audio3DModel::Compute(listener, factors, attributes, placement);
    EXPECT_EQ(off.gain, 1.0f);
    EXPECT_EQ(off.pan, 0.0f);
    // Relative: the position is already in the listener's frame, wherever the listener is.
    attributes.mode = AUDIO_3D_RELATIVE;
    listener.position = {100, 0, 0};
    listener.front = {1, 0, 0};
    Audio3DEffect relative = Audio3DModel::Compute(listener, factors, attributes, placement);
    EXPECT_NEAR(relative.gain, 0.2f, 1e-6);
    EXPECT_NEAR(relative.pan, 1.0f, 1e-6);
}

// A stream whose sound breaks while playing (a chained file whose second part has another
// channel count) stops there, cleanly, and refuses to play again.
TEST_F(AudioMixerTest, AStreamThatBreaksWhilePlayingStops)
{
    std::vector<uint8_t> chained = ReadMedia(LOOP.name);
    std::vector<uint8_t> stereo = ReadMedia(STEREO.name);
    ASSERT_FALSE(chained.empty() || stereo.empty()) << "missing " << MediaPath(LOOP.name);
    chained.insert(chained.end(), stereo.begin(), stereo.end());
    uint32_t handle = device.CreateStream(chained.data(), 0, static_cast<uint32_t>(chained.size()), 0);
    ASSERT_NE(handle, 0u) << device.LastError();
    device.PlayChannel(handle, true);
    std::vector<int16_t> samples = Render(RATE + RATE / 2);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_INACTIVE);
    EXPECT_TRUE(device.FindStream(handle)->IsBroken());
    // The first part played, then silence.
    EXPECT_GT(Rms(std::vector<int16_t>(samples.begin(), samples.begin() + RATE), 0), 1000.0);
    for (size_t i = 2 * RATE; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << i;
    EXPECT_FALSE(device.PlayChannel(handle, true));
    EXPECT_EQ(device.LastError(), AUDIO_ERROR_FORMAT);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_INACTIVE);
}

// A later link of a chained file at another rate would play at the wrong pace: the sound ends
// where that link starts, cleanly, and a loop goes round the links before it.
TEST_F(AudioMixerTest, ALaterLinkAtAnotherRateEndsTheSound)
{
    std::vector<uint8_t> chained = ReadMedia(LOOP.name);
    std::vector<uint8_t> slower = ReadMedia(MONO.name);
    std::vector<int16_t> reference = ReadReference(LOOP.name);
    ASSERT_FALSE(chained.empty() || slower.empty()) << "missing " << MediaPath(LOOP.name);
    ASSERT_EQ(reference.size(), LOOP.sampleCount) << "missing the .raw beside " << MediaPath(LOOP.name);
    ASSERT_NE(LOOP.sampleRate, MONO.sampleRate);
    ASSERT_EQ(LOOP.channels, MONO.channels);
    chained.insert(chained.end(), slower.begin(), slower.end());
    uint32_t handle = device.CreateStream(chained.data(), 0, static_cast<uint32_t>(chained.size()), 0);
    ASSERT_NE(handle, 0u) << device.LastError();
    auto matches = [&](const std::vector<int16_t>& samples, uint32_t from, uint32_t to) {
        int worst = 0;
        for (uint32_t i = from; i < to; ++i)
            worst = std::max(worst, std::abs(samples[2 * i] - reference[i % LOOP.sampleCount]));
        return worst;
    };

    ASSERT_TRUE(device.PlayChannel(handle, true));
    std::vector<int16_t> samples = Render(RATE + RATE / 2);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_INACTIVE);
    EXPECT_FALSE(device.FindStream(handle)->IsBroken());
    EXPECT_LE(matches(samples, Skip(RATE), RATE), 1);
    for (size_t i = 2 * RATE; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << i;

    device.SetChannelFlags(handle, AUDIO_CHANNEL_LOOP);
    EXPECT_TRUE(device.PlayChannel(handle, true));
    samples = Render(RATE * 5 / 2);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_PLAYING);
    EXPECT_LE(matches(samples, Skip(RATE), RATE * 5 / 2), 1);
}

// A new volume (or a moving channel) glides over one buffer instead of stepping: no click.
TEST_F(AudioMixerTest, AGainChangeGlidesOverOneBuffer)
{
    uint32_t handle = Create(LOOP, AUDIO_CHANNEL_LOOP);
    device.PlayChannel(handle, true);
    double steady = Rms(Render(4410), 0);
    ASSERT_GT(steady, 1000.0);
    device.SetChannelAttributes(handle, AUDIO_KEEP, 0, AUDIO_KEEP_PAN);
    const uint32_t buffer = 1102;
    std::vector<int16_t> fade = Render(buffer);
    std::vector<int16_t> start(fade.begin(), fade.begin() + buffer / 2);
    std::vector<int16_t> end(fade.end() - buffer / 2, fade.end());
    EXPECT_GT(Rms(start, 0), 0.4 * steady);
    EXPECT_LT(Rms(end, 0), 0.4 * steady);
    EXPECT_GT(Rms(start, 0), 2 * Rms(end, 0));
    for (size_t i = fade.size() - 20; i < fade.size(); ++i)
        EXPECT_LT(std::abs(fade[i]), 300) << i;
    for (int16_t sample : Render(buffer))
        ASSERT_EQ(sample, 0);
}

// The largest step the library takes: 200000 Hz at a Doppler pitch of 4 on an 8000 Hz
// output, 100 frames of a streamed file to each frame of the output (the window of a
// streamed sound once cut past its end at 3 frames and more). At a whole step the output is
// every hundredth frame of the file.
TEST_F(AudioMixerTest, TheLargestStepPlaysAStreamedFile)
{
    const uint32_t rate = 8000;
    ASSERT_TRUE(device.Free());
    ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, rate, AUDIO_INIT_3D, nullptr));
    std::vector<int16_t> reference = ReadReference(LONG.name);
    ASSERT_EQ(reference.size(), LONG.sampleCount * 2) << "missing the .raw beside " << MediaPath(LONG.name);
    uint32_t handle = Create(LONG, AUDIO_STREAM_3D);
    // Coming at the listener faster than sound: the pitch is held at its largest.
    AudioVector ahead = {0, 0, 0.5f};
    AudioVector coming = {0, 0, -1000};
    device.SetChannel3DPosition(handle, &ahead, nullptr, &coming);
    device.Apply3D();
    ASSERT_EQ(device.FindStream(handle)->Effect().pitch, 4.0f);
    ASSERT_EQ(device.FindStream(handle)->Effect().gain, 1.0f);
    device.SetChannelAttributes(handle, 200000, AUDIO_KEEP, AUDIO_KEEP_PAN);
    device.PlayChannel(handle, true);
    const uint32_t step = 100;
    const uint32_t played = static_cast<uint32_t>((LONG.sampleCount + step - 1) / step);
    std::vector<int16_t> samples = Render(played + 100);
    EXPECT_EQ(device.ChannelActivity(handle), AUDIO_INACTIVE);
    int worst = 0;
    size_t at = 0;
    for (uint32_t i = Skip(rate); i < played; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            int difference = std::abs(samples[2 * i + side] - reference[2 * (static_cast<size_t>(i) * step) + side]);
            if (difference > worst)
            {
                worst = difference;
                at = i;
            }
        }
    }
    EXPECT_LE(worst, 1) << "at output frame " << at;
    for (size_t i = 2 * played; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << i;
}

// A loop resampled at a ratio that is not a whole number: every output frame is the straight
// line between the two frames of the looped sound around its place, the last frame's
// neighbour being the first, and the place carries its fraction into the next pass. Cached
// and streamed.
TEST_F(AudioMixerTest, AResampledLoopSeamFollowsTheLoopedSound)
{
    const struct
    {
        const MediaFile* file;
        uint32_t rate;
        int32_t frequency; // 13/4 and 43/8 of the output rate: a frame lands between the end and the start
        uint32_t frames;
    } cases[] = {{&LOOP, 44100, 143325, 16000}, {&LONG, 8000, 43000, 172000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file->name);
        ASSERT_TRUE(device.Free());
        ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, c.rate, AUDIO_INIT_3D, nullptr));
        std::vector<int16_t> reference = ReadReference(c.file->name);
        const uint64_t length = c.file->sampleCount;
        ASSERT_EQ(reference.size(), length * c.file->channels) << "missing the .raw beside " << MediaPath(c.file->name);
        uint32_t handle = Create(*c.file, AUDIO_CHANNEL_LOOP);
        device.SetChannelAttributes(handle, c.frequency, AUDIO_KEEP, AUDIO_KEEP_PAN);
        device.PlayChannel(handle, true);
        std::vector<int16_t> samples = Render(c.frames);
        const double step = static_cast<double>(c.frequency) / c.rate;
        ASSERT_GT(c.frames * step, static_cast<double>(length)) << "the render reaches the seam";
        const uint32_t channels = c.file->channels;
        auto sample = [&](uint64_t frame, int side) {
            return static_cast<double>(reference[(frame % length) * channels + (channels > 1 ? side : 0)]);
        };
        double worst = 0.0;
        uint32_t at = 0;
        bool betweenEndAndStart = false;
        for (uint32_t i = Skip(c.rate); i < c.frames; ++i)
        {
            double place = std::fmod(i * step, static_cast<double>(length));
            uint64_t frame = static_cast<uint64_t>(place);
            double t = place - static_cast<double>(frame);
            betweenEndAndStart = betweenEndAndStart || (frame == length - 1 && t > 0.0);
            for (int side = 0; side < 2; ++side)
            {
                double expected = sample(frame, side) + (sample(frame + 1, side) - sample(frame, side)) * t;
                double difference = std::fabs(samples[2 * i + side] - expected);
                if (difference > worst)
                {
                    worst = difference;
                    at = i;
                }
            }
        }
        EXPECT_TRUE(betweenEndAndStart);
        EXPECT_LE(worst, 2.0) << "at output frame " << at;
        device.FreeStream(handle);
    }
}

// Eight copies of the loop tone at full volume sum to four times full scale: the mix is
// clipped once, each sample to the end of its own sign.
TEST_F(AudioMixerTest, AMixPastFullScaleClipsToItsOwnSign)
{
    std::vector<int16_t> reference = ReadReference(LOOP.name);
    ASSERT_EQ(reference.size(), LOOP.sampleCount) << "missing the .raw beside " << MediaPath(LOOP.name);
    const int copies = 8;
    for (int i = 0; i < copies; ++i)
        device.PlayChannel(Create(LOOP, AUDIO_CHANNEL_LOOP), true);
    const uint32_t frames = RATE / 2;
    std::vector<int16_t> samples = Render(frames);
    int clipped = 0;
    int worst = 0;
    for (uint32_t i = Skip(RATE); i < frames; ++i)
    {
        int sum = copies * reference[i];
        int expected = sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum);
        for (int side = 0; side < 2; ++side)
            worst = std::max(worst, std::abs(samples[2 * i + side] - expected));
        clipped += expected != sum;
    }
    EXPECT_GT(clipped, static_cast<int>(frames) / 4);
    EXPECT_LE(worst, copies / 2 + 1);
}

// Starts, stops, restarts, pauses (a stop) and resumes once cut the sound at once (a jump from
// 13861 to -92 was heard): each ramps over a few milliseconds, so that no step between two
// samples around it is larger than the tone's own plus one step of the ramp at full scale. The
// tone starts at its peak, and every event is tried at phases all round its period.
TEST_F(AudioMixerTest, StartsStopsRestartsPausesAndResumesMakeNoClick)
{
    uint32_t handle = Create(PEAK, AUDIO_CHANNEL_LOOP);
    auto largestStep = [](const std::vector<int16_t>& samples) {
        int largest = 0;
        for (size_t i = 2; i < samples.size(); ++i)
            largest = std::max(largest, std::abs(samples[i] - samples[i - 2]));
        return largest;
    };
    const uint32_t ramp = Skip(RATE);
    device.PlayChannel(handle, true);
    Render(RATE / 10);
    const int steady = largestStep(Render(RATE / 10));
    ASSERT_GT(steady, 500); // the tone is there
    const int allowed = steady + 32768 / static_cast<int>(ramp) + 2;

    uint32_t phase = 0;
    auto play = [&](bool restart) { ASSERT_TRUE(device.PlayChannel(handle, restart)); };
    auto stop = [&] { ASSERT_TRUE(device.StopChannel(handle)); };
    auto playing = [&] {
        play(true);
        Render(1000 + phase);
    };
    const struct
    {
        const char* name;
        std::function<void()> before;
        std::function<void()> event;
    } events[] = {
        {"start", [] {}, [&] { play(true); }},
        {"stop", playing, stop},
        {"restart", playing, [&] { play(true); }},
        {"resume",
         [&] {
             playing();
             stop();
             Render(ramp + 300);
         },
         [&] { play(false); }},
    };
    for (const auto& e : events)
    {
        int worst = 0;
        uint32_t worstPhase = 0;
        for (phase = 0; phase < 100; phase += 7)
        {
            // From silence, stopped where the last round left the sound.
            stop();
            Render(ramp);
            e.before();
            std::vector<int16_t> before = Render(1);
            e.event();
            std::vector<int16_t> around = Render(3 * ramp);
            around.insert(around.begin(), before.begin(), before.end());
            int step = largestStep(around);
            if (step > worst)
            {
                worst = step;
                worstPhase = phase;
            }
        }
        EXPECT_LE(worst, allowed) << e.name << " at phase " << worstPhase << "; the tone's own largest step "
                                  << steady;
    }
}
