// Figures for the audio library, not a test:
//   audio_bench MEDIA_FOLDER
// MEDIA_FOLDER holds the files of tests/audio/make-media.sh.
// 1. Processor time to decode and mix one second of sound: the music (a streamed 44100 Hz
//    stereo file) and eight 3D channels placed round the listener, rendered in the output's
//    25 ms buffers. Goal: under 10 ms a second.
// 2. Output latency: sound handed to the system's output and not yet heard, sampled while
//    the device plays. Goal: under 150 ms. Needs a sound device (under Wine, run it through
//    tests/audio/capture/capture.sh).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/SystemAudioClock.h"
#include "audio/WaveAudioOutput.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

using namespace Qyx;
using namespace QyxAudio;

namespace
{

// Processor time of this thread, in seconds.
double ThreadSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
#else
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
#endif
}

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Scene
{
    std::vector<uint8_t> music;
    std::vector<uint8_t> effect;
};

// Music plus eight looping 3D channels on a circle round the listener.
void Populate(AudioDevice& device, Scene& scene)
{
    uint32_t music = device.CreateStream(scene.music.data(), 0, static_cast<uint32_t>(scene.music.size()),
                                         AUDIO_CHANNEL_LOOP);
    device.PlayChannel(music, true);
    device.Set3DFactors(1.0f, 7.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
    {
        uint32_t channel = device.CreateStream(scene.effect.data(), 0, static_cast<uint32_t>(scene.effect.size()),
                                               AUDIO_STREAM_3D | AUDIO_CHANNEL_LOOP);
        float angle = static_cast<float>(i) * 0.785398f;
        AudioVector position = {3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
        AudioVector velocity = {0.5f, 0.0f, 0.0f};
        device.SetChannel3DAttributes(channel, AUDIO_3D_NORMAL, 2.0f, -1.0f, -1, -1, -1);
        device.SetChannel3DPosition(channel, &position, nullptr, &velocity);
        device.PlayChannel(channel, true);
    }
    device.Apply3D();
}

// Milliseconds of processor time per second of sound over seconds of it.
double MixCost(AudioDevice& device, int seconds)
{
    const uint32_t rate = 44100;
    const uint32_t buffer = rate * WaveAudioOutput::BUFFER_MILLISECONDS / 1000;
    std::vector<int16_t> samples(buffer * 2);
    uint32_t buffers = seconds * rate / buffer;
    double start = ThreadSeconds();
    for (uint32_t i = 0; i < buffers; ++i)
        device.Render(samples.data(), buffer);
    double spent = ThreadSeconds() - start;
    return spent * 1000.0 / (static_cast<double>(buffers) * buffer / rate);
}

class StillClock : public AudioClock
{
public:
    double Now() override { return 0.0; }
};

}

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "media";
    Scene scene;
    scene.music = Read(folder + "/long.ogg");
    std::vector<uint8_t> loop = Read(folder + "/loop.ogg");
    std::vector<uint8_t> mono = Read(folder + "/mono.ogg");
    if (scene.music.empty() || loop.empty() || mono.empty())
    {
        std::printf("no media in %s (tests/audio/make-media.sh FOLDER makes it)\n", folder.c_str());
        return 1;
    }

    std::printf("decode and mix, processor time per second of sound (goal < 10 ms):\n");
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* effect;
    };
    for (const Case& c : {Case{"music 44100 Hz stereo + 8 x 3D 44100 Hz mono (1 s loops)", &loop},
                          Case{"music 44100 Hz stereo + 8 x 3D 22050 Hz mono (1.5 s loops)", &mono},
                          Case{"music + 8 x 3D, all nine streaming 44100 Hz stereo (worst case)", &scene.music}})
    {
        StillClock clock;
        AudioDevice device(clock);
        device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr);
        scene.effect = *c.effect;
        Populate(device, scene);
        double first = MixCost(device, 2);
        double steady = MixCost(device, 10);
        std::printf("  %-66s first 2 s %6.2f ms/s, next 10 s %6.2f ms/s\n", c.what, first, steady);
    }

    std::printf("output latency, sound queued at the device (goal < 150 ms):\n");
    SystemAudioClock clock;
    AudioDevice device(clock, &CreateSystemAudioOutput);
    device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr);
    if (device.Device() != 1)
    {
        std::printf("  no sound device (%s); %d buffers of %u ms make at most %u ms\n",
                    device.DeviceDescription(device.Device()), WaveAudioOutput::BUFFER_COUNT,
                    WaveAudioOutput::BUFFER_MILLISECONDS,
                    WaveAudioOutput::BUFFER_COUNT * WaveAudioOutput::BUFFER_MILLISECONDS);
        return 0;
    }
    scene.effect = loop;
    Populate(device, scene);
    double sum = 0.0;
    double most = 0.0;
    int samples = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end)
    {
        double latency = device.OutputLatency();
        sum += latency;
        most = latency > most ? latency : most;
        ++samples;
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    std::printf("  device [%s]: mean %.1f ms, most %.1f ms over %d samples\n", device.DeviceDescription(1),
                sum * 1000.0 / samples, most * 1000.0, samples);
    device.Free();
    return 0;
}
