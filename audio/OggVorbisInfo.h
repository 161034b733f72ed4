#ifndef QYX_OGGVORBISINFO_H
#define QYX_OGGVORBISINFO_H

#include <cstddef>
#include <cstdint>

#include "audio/OggPageReader.h"

namespace QyxAudio
{

// What a stream needs to know of an Ogg Vorbis file: its format and its length. Reading checks
// every page of the file and the three Vorbis headers of the first logical stream; the audio
// packets themselves are not decoded.
class OggVorbisInfo
{
public:
    OggVorbisInfo();

    // Fills info from the whole file in [data, data + size); on failure info is left unchanged.
    static OggStatus Read(const uint8_t* data, size_t size, OggVorbisInfo& info);

    uint32_t channels;
    uint32_t sampleRate;
    // Granule position of the stream's last page that has one: samples per channel.
    uint64_t sampleCount;

    double Duration() const;
};

}

#endif
