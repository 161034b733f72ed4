// Plays an Ogg Vorbis file through the engine's sound manager and checks what Wine's sound
// output captured of it (tests/audio/capture/capture.sh):
//   audio_capture_player play FILE.ogg VOLUME STREAM_VOLUME
//       starts the engine (which loads the audio library from its resource and opens the
//       default device), plays the file once at the channel volume and the global stream
//       volume, waits until the channel is no longer active and its last buffers are out,
//       and stops the engine. Exit code 3 when no sound device opened.
//   audio_capture_player check CAPTURE.raw EXPECTED.raw GAIN
//       CAPTURE: 16-bit stereo at 44100 Hz; EXPECTED: the decoder's reference PCM of the file
//       (oggdec -R), the same layout. The expected samples times GAIN, coming in over the
//       library's ramp at their start, must appear in the capture in order, each within one
//       step of 16 bits, with silence around them (and only short gaps of silence between
//       them, where a busy machine starved the device).
//   audio_capture_player hear CAPTURE.raw silence|sound|tone HZ
//       What a capture holds: nothing but zeros; something louder than a whisper; or one
//       tone, HZ within 3 %, and nothing else (its zero crossings over the sound).

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AudioStream.h"
#include "core/EngineFunctions.h"
#include "core/SoundManager.h"

using namespace Qyx;

namespace
{

std::vector<uint8_t> ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int16_t> ReadSamples(const char* path)
{
    std::vector<uint8_t> bytes = ReadAll(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

int Play(const char* file, int volume, int streamVolume)
{
    std::vector<uint8_t> data = ReadAll(file);
    if (data.empty())
    {
        std::printf("no file %s\n", file);
        return 1;
    }
    if (EngineInitialize() != 0 || !BASS_StreamCreateFile)
    {
        std::printf("engine start failed\n");
        return 1;
    }
    int device = BASS_GetDevice();
    std::printf("device %d [%s]\n", device, BASS_GetDeviceDescription(device));
    int result = 0;
    if (device != 1)
    {
        result = 3;
    }
    else
    {
        uint32_t stream = BASS_StreamCreateFile(1, data.data(), 0, static_cast<uint32_t>(data.size()), 0);
        if (!stream)
        {
            std::printf("stream refused: %d\n", BASS_ErrorGetCode());
            result = 1;
        }
        else
        {
            SoundManager::SetSoundVolume(static_cast<uint32_t>(streamVolume));
            BASS_ChannelSetAttributes(stream, -1, volume, -101);
            BASS_ChannelPlay(stream, 0);
            // The file's length and a generous margin: the test's own limit is the backstop.
            DWORD start = GetTickCount();
            while (BASS_ChannelIsActive(stream) == 1 && GetTickCount() - start < 120000)
                Sleep(10);
            // The mix is done; what is still queued at the device plays out.
            Sleep(500);
            BASS_StreamFree(stream);
        }
    }
    EngineTerminate();
    return result;
}

int Check(const char* capturePath, const char* expectedPath, double gain)
{
    std::vector<int16_t> capture = ReadSamples(capturePath);
    std::vector<int16_t> reference = ReadSamples(expectedPath);
    if (reference.size() < 128 || reference.size() % 2)
    {
        std::printf("no reference in %s\n", expectedPath);
        return 1;
    }
    // The sound comes in over the library's ramp at its start.
    const size_t ramp = QyxAudio::AudioStream::RampFrames(44100);
    std::vector<int> expected(reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
    {
        size_t frame = i / 2;
        double in = frame + 1 >= ramp ? 1.0 : static_cast<double>(frame + 1) / ramp;
        expected[i] = static_cast<int>(std::lrint(reference[i] * gain * in));
    }
    std::printf("capture %zu frames, expected %zu frames\n", capture.size() / 2, expected.size() / 2);
    if (capture.size() < expected.size())
        return 1;

    // Where the sound starts: the first frame from which a stretch of it matches.
    const size_t probe = 256;
    size_t found = capture.size();
    for (size_t at = 0; at + expected.size() <= capture.size() && found == capture.size(); at += 2)
    {
        bool match = true;
        for (size_t i = 0; i < probe && match; ++i)
            match = std::abs(capture[at + i] - expected[i]) <= 1;
        if (match)
            found = at;
    }
    if (found == capture.size())
    {
        std::printf("the expected sound is not in the capture\n");
        return 1;
    }
    // Frame by frame from there. A loaded test machine may starve Wine's device for a moment,
    // which then plays silence: such gaps are allowed between frames, nothing else is.
    size_t at = found;
    size_t gapFrames = 0;
    int gaps = 0;
    for (size_t i = 0; i < expected.size(); i += 2)
    {
        while (at + 1 < capture.size() && capture[at] == 0 && capture[at + 1] == 0
               && (std::abs(expected[i]) > 1 || std::abs(expected[i + 1]) > 1))
        {
            size_t start = at;
            while (at + 1 < capture.size() && capture[at] == 0 && capture[at + 1] == 0)
                at += 2;
            gapFrames += (at - start) / 2;
            ++gaps;
        }
        if (at + 1 >= capture.size() || std::abs(capture[at] - expected[i]) > 1
            || std::abs(capture[at + 1] - expected[i + 1]) > 1)
        {
            std::printf("frame %zu of the sound is (%d, %d) in the capture at frame %zu, expected (%d, %d)\n", i / 2,
                        at + 1 < capture.size() ? capture[at] : 0, at + 1 < capture.size() ? capture[at + 1] : 0,
                        at / 2, expected[i], expected[i + 1]);
            return 1;
        }
        at += 2;
    }
    // Silence before and after: the device played nothing else.
    bool quiet = true;
    for (size_t i = 0; i < found && quiet; ++i)
        quiet = capture[i] == 0;
    for (size_t i = at; i < capture.size() && quiet; ++i)
        quiet = capture[i] == 0;
    std::printf("starts at frame %zu; every frame within one step; %d gaps of silence, %zu frames; %s around it\n",
                found / 2, gaps, gapFrames, quiet ? "silence" : "NOT silence");
    // Gaps are the machine's hiccups, not the library's sound: a few short ones at most.
    return quiet && gapFrames * 10 < expected.size() / 2 ? 0 : 1;
}

}

int Hear(const char* capturePath, const std::string& expect, double hertz)
{
    std::vector<int16_t> capture = ReadSamples(capturePath);
    if (capture.size() < 2)
    {
        std::printf("nothing captured in %s\n", capturePath);
        return 1;
    }
    // The stretch from the first to the last sample that is not zero.
    size_t first = 0;
    while (first < capture.size() && capture[first] == 0)
        ++first;
    size_t last = capture.size();
    while (last > first && capture[last - 1] == 0)
        --last;
    first -= first % 2;
    // Gaps of silence (a starved device) count neither as sound nor as time.
    const size_t GAP = 32;
    double sum = 0.0;
    int crossings = 0;
    size_t frames = 0;
    size_t zeros = 0;
    for (size_t i = first; i + 1 < last; i += 2)
    {
        zeros = capture[i] == 0 && capture[i + 1] == 0 ? zeros + 1 : 0;
        if (zeros >= GAP)
        {
            if (zeros == GAP)
                frames -= GAP - 1;
            continue;
        }
        ++frames;
        sum += static_cast<double>(capture[i]) * capture[i];
        if (i >= first + 2 && (capture[i - 2] < 0) != (capture[i] < 0))
            ++crossings;
    }
    double rms = frames ? std::sqrt(sum / frames) : 0.0;
    double seconds = frames / 44100.0;
    double measured = seconds > 0.0 ? crossings / 2.0 / seconds : 0.0;
    std::printf("captured %.2f s, sound over %.2f s, rms %.1f, %.1f Hz by its zero crossings\n",
                capture.size() / 2 / 44100.0, seconds, rms, measured);
    if (expect == "silence")
        return frames == 0 ? 0 : 1;
    if (expect == "sound")
        return rms > 300.0 && seconds > 1.0 ? 0 : 1;
    if (expect == "tone")
        return rms > 300.0 && seconds > 1.0 && std::fabs(measured - hertz) < hertz * 0.03 ? 0 : 1;
    std::printf("unknown expectation %s\n", expect.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "hear") == 0)
        return Hear(argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : 0.0);
    if (argc == 5 && std::strcmp(argv[1], "play") == 0)
        return Play(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2], argv[3], std::atof(argv[4]));
    std::printf("usage: audio_capture_player play FILE VOLUME STREAM_VOLUME | check CAPTURE EXPECTED GAIN"
                " | hear CAPTURE silence|sound|tone HZ\n");
    return 2;
}
