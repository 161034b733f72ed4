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
// then clipped and rounded once. Streams stopped or restarted while they sound leave their
// fade-out here, to be heard over the next few milliseconds.
class AudioMixer
{
public:
    AudioMixer();

    void Mix(AudioStream* const* streams, size_t count, uint32_t streamVolume, uint32_t outputRate,
             int16_t* samples, uint32_t frames);
    // Stops a playing stream without a click: its fade-out is mixed into the next frames.
    void FadeOut(AudioStream& stream, uint32_t streamVolume, uint32_t outputRate);
    // Forgets the fade-outs still to come (the output closes).
    void Reset();

private:
    static float Gain(const AudioStream& stream, uint32_t streamVolume);

    std::vector<float> m_sum;
    // Fade-outs of stopped streams, from the next frame to mix on, m_tailFrames of them.
    std::vector<float> m_tail;
    uint32_t m_tailFrames;
};

}

#endif
