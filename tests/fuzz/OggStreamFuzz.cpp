// ogg_stream_fuzz: the audio library on mutated Ogg Vorbis files. Every page's CRC is made
// right again after the mutation, so that the changes reach the Vorbis packets and not just
// the page check; the file is made a stream, played and mixed for up to two seconds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/AudioClock.h"
#include "audio/AudioDevice.h"
#include "audio/OggPageReader.h"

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

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    // An exact copy: a read past the end lands outside the allocation.
    std::vector<uint8_t> file(data, data + size);
    FixPageCrcs(file);
    StillClock clock;
    QyxAudio::AudioDevice device(clock);
    device.Init(Qyx::AUDIO_DEFAULT_DEVICE, 44100, Qyx::AUDIO_INIT_3D, nullptr);
    uint32_t stream = device.CreateStream(file.data(), 0, static_cast<uint32_t>(file.size()), Qyx::AUDIO_STREAM_3D);
    if (!stream)
        return 0;
    device.SetChannelAttributes(stream, 30000, -1, -1);
    device.PlayChannel(stream, true);
    std::vector<int16_t> samples(4410 * 2);
    for (int i = 0; i < 20 && device.ChannelActivity(stream) == Qyx::AUDIO_PLAYING; ++i)
        device.Render(samples.data(), 4410);
    return 0;
}
