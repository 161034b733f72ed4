// ogg_stream_fuzz: the audio library on mutated Ogg Vorbis files. Every page's CRC is made
// right again after the mutation, so that the changes reach the Vorbis packets and not just
// the page check; the file is made a stream and played, restarted and stopped, mixed at an
// output rate, a frequency and a Doppler pitch chosen by the input, so that the resampler
// meets every kind of step, from a quarter frame to a hundred.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/AudioClock.h"
#include "audio/AudioDevice.h"
#include "audio/OggPageReader.h"

// libvorbis 1.3.7 leaks the 8-byte serial-number list that _fetch_headers makes for a later
// link of a chained file when that link's headers are refused (_bisect_forward_serialno
// returns without freeing it). The leak is the library's, once per refused file; without
// this the target stops at it within minutes and finds nothing else. Only that allocation
// is let through: leaks anywhere else still end the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_add_serialno\n";
}

namespace
{

class StillClock : public QyxAudio::AudioClock
{
public:
    double Now() override { return 0.0; }
};

// Rewrites the CRC of every whole page from the start of the data.
void FixPageCrcs(std::vector<uint8_t>& data)
{
    size_t offset = 0;
    while (offset + QyxAudio::OggPageReader::HEADER_SIZE <= data.size())
    {
        size_t segments = data[offset + 26];
        if (offset + 27 + segments > data.size())
            return;
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            size += data[offset + 27 + i];
        if (offset + size > data.size())
            return;
        uint32_t crc = QyxAudio::OggPageReader::PageCrc(data.data() + offset, size);
        for (int i = 0; i < 4; ++i)
            data[offset + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        offset += size;
    }
}

// The input's own choice of settings: a hash of its bytes, so that every mutation plays
// differently and a kept input always the same way.
uint32_t Hash(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

const uint32_t OUTPUT_RATES[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
// 0 plays at the file's own rate.
const int32_t FREQUENCIES[] = {0, 0, 100, 7000, 30000, 44100, 132300, 200000};
// Speeds along the line to the listener: none, away (pitch down to 1/4), towards (up to 4).
const float SPEEDS[] = {0.0f, 0.0f, 300.0f, -1000.0f};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    uint32_t choice = Hash(data, size);
    // An exact copy: a read past the end lands outside the allocation.
    std::vector<uint8_t> file(data, data + size);
    FixPageCrcs(file);
    StillClock clock;
    QyxAudio::AudioDevice device(clock);
    uint32_t rate = OUTPUT_RATES[choice % 7];
    device.Init(Qyx::AUDIO_DEFAULT_DEVICE, rate, Qyx::AUDIO_INIT_3D, nullptr);
    uint32_t flags = Qyx::AUDIO_STREAM_3D | ((choice >> 3) & 1 ? Qyx::AUDIO_CHANNEL_LOOP : 0);
    uint32_t stream = device.CreateStream(file.data(), 0, static_cast<uint32_t>(file.size()), flags);
    if (!stream)
        return 0;
    device.SetChannelAttributes(stream, FREQUENCIES[(choice >> 4) % 8], -1, -1);
    Qyx::AudioVector ahead = {0.0f, 0.0f, 0.5f};
    Qyx::AudioVector velocity = {0.0f, 0.0f, SPEEDS[(choice >> 7) % 4]};
    device.SetChannel3DPosition(stream, &ahead, nullptr, &velocity);
    device.Apply3D();
    device.PlayChannel(stream, true);
    const uint32_t frames = 1024;
    std::vector<int16_t> samples(frames * 2);
    for (int i = 0; i < 40; ++i)
    {
        // A restart, and a stop with its fade-out and a resume, on the way.
        if (i == 10)
            device.PlayChannel(stream, true);
        if (i == 20)
            device.StopChannel(stream);
        if (i == 21)
            device.PlayChannel(stream, false);
        if (i != 20 && device.ChannelActivity(stream) != Qyx::AUDIO_PLAYING)
            break;
        device.Render(samples.data(), frames);
    }
    return 0;
}
