/*
 * Builds each output buffer in a float sum, first from the fade-outs waiting in m_tail, then from
 * the streams, and converts it to 16-bit at the end. FadeOut renders a stopping stream's last ramp
 * ahead of time into m_tail, and the following Mix calls use it up from the front. Both scale by
 * Gain, so a fade-out starts at the stream's usual loudness.
 */
#include "audio/AudioMixer.h"

#include <algorithm>

#include "audio/AudioStream.h"
#include "audio/OggVorbisDecoder.h"

namespace QyxAudio
{

AudioMixer::AudioMixer()
    : m_tailFrames(0)
{
}

float AudioMixer::Gain(const AudioStream& stream, uint32_t streamVolume)
{
    // Both volumes are percentages: 50 and 50 give 0.25.
    return static_cast<float>(streamVolume) / 100.0f * static_cast<float>(stream.Volume()) / 100.0f;
}

void AudioMixer::Mix(AudioStream* const* streams, size_t count, uint32_t streamVolume, uint32_t outputRate,
                     int16_t* samples, uint32_t frames)
{
    m_sum.assign(static_cast<size_t>(frames) * 2, 0.0f);
    if (m_tailFrames > 0)
    {
        size_t taken = static_cast<size_t>(std::min(frames, m_tailFrames)) * 2;
        size_t pending = static_cast<size_t>(m_tailFrames) * 2;
        for (size_t i = 0; i < taken; ++i)
            m_sum[i] = m_tail[i];
        // With 220 frames waiting and 100 mixed, 240 floats move to the front and the 200 behind
        // them are cleared, because FadeOut adds to what is there.
        std::copy(m_tail.begin() + taken, m_tail.begin() + pending, m_tail.begin());
        std::fill(m_tail.begin() + (pending - taken), m_tail.begin() + pending, 0.0f);
        m_tailFrames -= static_cast<uint32_t>(taken / 2);
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Muted streams still move on, so that they stay in time.
        streams[i]->Mix(m_sum.data(), frames, outputRate, Gain(*streams[i], streamVolume));
    }
    for (size_t i = 0; i < m_sum.size(); ++i)
        samples[i] = OggVorbisDecoder::ToInt16(m_sum[i]);
}

void AudioMixer::FadeOut(AudioStream& stream, uint32_t streamVolume, uint32_t outputRate)
{
    size_t size = static_cast<size_t>(AudioStream::RampFrames(outputRate)) * 2;
    if (m_tail.size() < size)
        m_tail.resize(size, 0.0f);
    uint32_t frames = stream.FadeOut(m_tail.data(), outputRate, Gain(stream, streamVolume));
    // Fade-outs overlap from the same first frame, so the longest one counts, not their sum.
    m_tailFrames = std::max(m_tailFrames, frames);
}

void AudioMixer::Reset()
{
    std::fill(m_tail.begin(), m_tail.end(), 0.0f);
    m_tailFrames = 0;
}

}
