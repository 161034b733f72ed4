#include "audio/AudioStream.h"

#include <cmath>
#include <utility>

namespace QyxAudio
{

namespace
{

const Audio3DAttributes DEFAULT_ATTRIBUTES = {Qyx::AUDIO_3D_NORMAL, 1.0f, 1.0e9f, 360, 360, 100};
const Audio3DPlacement DEFAULT_PLACEMENT = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

}

AudioStream::AudioStream(uint32_t handle, uint32_t flags, const OggVorbisInfo& info, const uint8_t* data,
                         size_t size, std::vector<uint8_t> ownedData)
    : m_handle(handle), m_is3D((flags & Qyx::AUDIO_STREAM_3D) != 0), m_loop((flags & Qyx::AUDIO_CHANNEL_LOOP) != 0),
      m_info(info), m_data(data), m_size(size), m_ownedData(std::move(ownedData)), m_playing(false),
      m_position(0.0), m_time(0.0), m_frequency(0), m_volume(100), m_pan(0),
      m_pendingAttributes(DEFAULT_ATTRIBUTES), m_appliedAttributes(DEFAULT_ATTRIBUTES),
      m_pendingPlacement(DEFAULT_PLACEMENT), m_appliedPlacement(DEFAULT_PLACEMENT)
{
}

void AudioStream::Advance(double now)
{
    double elapsed = now - m_time;
    m_time = now;
    if (!m_playing)
        return;
    if (elapsed > 0.0)
    {
        double speed = m_frequency && m_info.sampleRate ? static_cast<double>(m_frequency) / m_info.sampleRate : 1.0;
        m_position += elapsed * speed;
    }
    double duration = m_info.Duration();
    if (m_position < duration)
        return;
    if (!m_loop)
    {
        m_position = duration;
        m_playing = false;
    }
    else
    {
        // An empty looping sound stays at its start.
        m_position = duration > 0.0 ? std::fmod(m_position, duration) : 0.0;
    }
}

void AudioStream::Play(bool restart, double now)
{
    Advance(now);
    if (restart)
        m_position = 0.0;
    else if (m_playing || (!m_loop && m_position >= m_info.Duration()))
        return; // running already, or a finished sound that only a restart starts again
    m_playing = true;
    // A sound of no length is over as soon as it starts.
    Advance(now);
}

void AudioStream::Stop(double now)
{
    Advance(now);
    m_playing = false;
}

bool AudioStream::IsPlaying(double now)
{
    Advance(now);
    return m_playing;
}

double AudioStream::Position(double now)
{
    Advance(now);
    return m_position;
}

void AudioStream::SetLoop(bool loop, double now)
{
    // The sound may have run out under the old setting.
    Advance(now);
    m_loop = loop;
}

void AudioStream::SetFrequency(uint32_t frequency, double now)
{
    Advance(now);
    m_frequency = frequency;
}

void AudioStream::Apply3D()
{
    m_appliedAttributes = m_pendingAttributes;
    m_appliedPlacement = m_pendingPlacement;
}

}
