#ifndef QYXMEDIA_MEDIASOUNDS_H
#define QYXMEDIA_MEDIASOUNDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace QyxMedia
{

// 16-bit PCM made at build time; the build encodes it as Ogg Vorbis with oggenc.
struct SoundFile
{
    std::string name;  // the stored name, "Sounds\\music.ogg"
    int32_t rate;
    int32_t channels;
    std::vector<float> samples;  // interleaved, -1..1
};

bool WriteWave(const SoundFile& sound, const std::string& path);

// The music and the effects of the lakeside scene. Every one loops without a click.
std::vector<SoundFile> MakeSceneSounds();

}

#endif
