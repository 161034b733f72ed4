#ifndef QYX_AUDIOMIXER_H
#define QYX_AUDIOMIXER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QyxAudio
{

class AudioStream;

// Mixes the playing streams into 16-bit stereo at the output rate: each stream at its
// volume, pan and 3D effect, all at the global stream volume, summed in floating point and
// then rounded and clipped once.
class AudioMixer
{
public:
    void Mix(AudioStream* const* streams, size_t count, uint32_t streamVolume, uint32_t outputRate,
             int16_t* samples, uint32_t frames);

private:
    std::vector<float> m_sum;
};

}

#endif
