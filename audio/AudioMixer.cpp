/*
 * Lets each stream add itself to a float buffer, then converts the total.
 */
#include "audio/AudioMixer.h"

#include <algorithm>

#include "audio/AudioStream.h"
#include "audio/OggVorbisDecoder.h"

namespace QyxAudio
{

void AudioMixer::Mix(AudioStream* const* streams, size_t count, uint32_t streamVolume, uint32_t outputRate,
                     int16_t* samples, uint32_t frames)
{
    // Zeroed each time because streams add to what is there.
    m_sum.assign(static_cast<size_t>(frames) * 2, 0.0f);
    float global = static_cast<float>(streamVolume) / 100.0f;
    for (size_t i = 0; i < count; ++i)
    {
        AudioStream* stream = streams[i];
        // Stream volume 80 and channel volume 50 give 0.8 * 50 / 100 = 0.4.
        float gain = global * static_cast<float>(stream->Volume()) / 100.0f;
        // Muted streams still move on, so that they stay in time.
        stream->Mix(m_sum.data(), frames, outputRate, gain);
    }
    // Writes frames * 2 values, which samples must have room for.
    for (size_t i = 0; i < m_sum.size(); ++i)
        samples[i] = OggVorbisDecoder::ToInt16(m_sum[i]);
}

}
