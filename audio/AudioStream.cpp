#include "audio/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace QyxAudio
{

namespace
{

const Audio3DAttributes DEFAULT_ATTRIBUTES = {Qyx::AUDIO_3D_NORMAL, 1.0f, 1.0e9f, 360, 360, 100};
const Audio3DPlacement DEFAULT_PLACEMENT = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
const Audio3DEffect NO_EFFECT = {1.0f, 0.0f, 1.0f};

// Sounds up to this many frames keep their decoded samples: about ten seconds at 44100 Hz,
// 3.5 MB of stereo floats, which covers a scene's effects but not its music.
const uint64_t CACHE_FRAMES = 441000;
// Frames asked of the decoder at a time; vorbisfile answers with at most one packet.
const uint32_t DECODE_FRAMES = 1024;
// The window of a streamed sound keeps this many frames behind the position before it is
// moved up.
const int64_t WINDOW_KEEP = 4096;

}

AudioStream::AudioStream(uint32_t handle, uint32_t flags, const OggVorbisInfo& info, const uint8_t* data,
                         size_t size, std::vector<uint8_t> ownedData)
    : m_handle(handle), m_is3D((flags & Qyx::AUDIO_STREAM_3D) != 0), m_loop((flags & Qyx::AUDIO_CHANNEL_LOOP) != 0),
      m_info(info), m_data(data), m_size(size), m_ownedData(std::move(ownedData)),
      m_cached(info.sampleCount <= CACHE_FRAMES), m_playing(false), m_rampLevel(0), m_fadingOut(false), m_frame(0),
      m_fraction(0.0), m_windowStart(0), m_endOfPass(false), m_passLength(0), m_complete(false),
      m_firstFrame{0.0f, 0.0f}, m_haveFirstFrame(false), m_frequency(0), m_volume(100), m_pan(0),
      m_pendingAttributes(DEFAULT_ATTRIBUTES), m_appliedAttributes(DEFAULT_ATTRIBUTES),
      m_pendingPlacement(DEFAULT_PLACEMENT), m_appliedPlacement(DEFAULT_PLACEMENT), m_effect(NO_EFFECT), m_left(0.0f),
      m_right(0.0f), m_gainsKnown(false)
{
}

bool AudioStream::Open()
{
    if (!m_decoder.Open(m_data, m_size))
        return false;
    m_decodeBuffer.resize(static_cast<size_t>(DECODE_FRAMES) * m_decoder.Channels());
    if (m_cached)
        m_window.reserve(static_cast<size_t>(m_info.sampleCount + DECODE_FRAMES) * 2);
    return true;
}

void AudioStream::Rewind()
{
    m_frame = 0;
    m_fraction = 0.0;
    if (m_complete)
        return; // the whole pass is at hand
    m_window.clear();
    m_windowStart = 0;
    m_endOfPass = false;
    m_passLength = 0;
    m_decoder.Rewind();
}

bool AudioStream::Play(bool restart)
{
    if (m_decoder.Failed())
    {
        m_playing = false;
        return false;
    }
    if (restart)
        Rewind();
    else if (m_playing || (m_endOfPass && m_frame >= m_passLength))
        return true; // running already, or a finished sound that only a restart starts again
    m_playing = true;
    // A sound that starts has no earlier gains to glide from, and comes in from silence.
    m_gainsKnown = false;
    m_rampLevel = 0;
    // A sound of no length is over as soon as it starts.
    Settle();
    return !m_decoder.Failed();
}

void AudioStream::Stop()
{
    m_playing = false;
    m_rampLevel = 0;
}

uint32_t AudioStream::FadeOut(float* tail, uint32_t outputRate, float gain)
{
    if (!m_playing)
        return 0;
    const int64_t rampFrames = RampFrames(outputRate);
    // From the level the sound has reached down to nothing: a sound that has only just begun
    // to come in goes out as quickly.
    uint32_t frames = static_cast<uint32_t>(std::min(m_rampLevel, rampFrames));
    m_rampLevel = frames;
    m_fadingOut = true;
    Mix(tail, frames, outputRate, gain);
    m_fadingOut = false;
    Stop();
    return frames;
}

double AudioStream::Position() const
{
    uint32_t rate = m_decoder.SampleRate() ? m_decoder.SampleRate() : m_info.sampleRate;
    return rate ? (static_cast<double>(m_frame) + m_fraction) / rate : 0.0;
}

bool AudioStream::Fill(int64_t frame)
{
    int64_t windowEnd = m_windowStart + static_cast<int64_t>(m_window.size() / 2);
    while (frame >= windowEnd)
    {
        if (m_endOfPass || m_decoder.Failed())
            return false;
        uint32_t got = m_decoder.Read(m_decodeBuffer.data(), DECODE_FRAMES);
        if (got == 0)
        {
            // The end of the file, or a stream that broke: either way the pass ends here.
            m_endOfPass = true;
            m_passLength = windowEnd;
            m_complete = m_cached && !m_decoder.Failed() && m_windowStart == 0;
            return false;
        }
        // A file that decodes to more than its pages promised streams after all.
        if (m_cached && windowEnd - m_windowStart > static_cast<int64_t>(CACHE_FRAMES + DECODE_FRAMES))
            m_cached = false;
        // A streamed sound forgets what lies well behind the position. A large step leaves the
        // position past the window's end: then the whole window goes, and the frames decoded
        // on the way to the position are dropped as they come.
        if (!m_cached && m_frame - m_windowStart > WINDOW_KEEP)
        {
            int64_t keep = std::min(m_frame - 1, windowEnd);
            int64_t drop = keep - m_windowStart;
            m_window.erase(m_window.begin(), m_window.begin() + static_cast<ptrdiff_t>(drop * 2));
            m_windowStart = keep;
        }
        // Mono plays on both sides; of more channels the first two are left and right.
        uint32_t channels = m_decoder.Channels();
        for (uint32_t i = 0; i < got; ++i)
        {
            const float* in = &m_decodeBuffer[static_cast<size_t>(i) * channels];
            m_window.push_back(in[0]);
            m_window.push_back(channels > 1 ? in[1] : in[0]);
        }
        if (!m_haveFirstFrame && windowEnd == 0)
        {
            m_firstFrame[0] = m_window[0];
            m_firstFrame[1] = m_window[1];
            m_haveFirstFrame = true;
        }
        windowEnd += got;
    }
    return true;
}

const float* AudioStream::Frame(int64_t frame)
{
    if (Fill(frame))
        return &m_window[static_cast<size_t>(frame - m_windowStart) * 2];
    if (m_loop && m_haveFirstFrame)
        return m_firstFrame;
    return &m_window[m_window.size() - 2];
}

void AudioStream::Settle()
{
    while (m_playing && !Fill(m_frame))
    {
        if (m_decoder.Failed() || !m_loop || m_passLength == 0)
        {
            // The end of a sound that does not loop, a broken stream, or a sound of no length.
            m_playing = false;
            m_frame = m_passLength;
            m_fraction = 0.0;
            return;
        }
        int64_t next = m_frame - m_passLength;
        double fraction = m_fraction;
        Rewind();
        m_frame = next;
        m_fraction = fraction;
    }
}

void AudioStream::Mix(float* mix, uint32_t frames, uint32_t outputRate, float gain)
{
    if (!m_playing || outputRate == 0 || frames == 0)
        return;
    uint32_t rate = m_frequency ? m_frequency : m_decoder.SampleRate();
    double step = static_cast<double>(rate) * m_effect.pitch / outputRate;

    // The balance of the channel's pan and the 3D direction: the far side fades out.
    float pan = static_cast<float>(m_pan) / 100.0f + m_effect.pan;
    pan = pan > 1.0f ? 1.0f : (pan < -1.0f ? -1.0f : pan);
    float targetLeft = gain * m_effect.gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    float targetRight = gain * m_effect.gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    if (!m_gainsKnown)
    {
        m_left = targetLeft;
        m_right = targetRight;
        m_gainsKnown = true;
    }
    // Linear from the last buffer's gains to the new ones over this buffer.
    const float left = m_left;
    const float right = m_right;
    const float leftStep = (targetLeft - left) / static_cast<float>(frames);
    const float rightStep = (targetRight - right) / static_cast<float>(frames);
    const bool gliding = leftStep != 0.0f || rightStep != 0.0f;
    m_left = targetLeft;
    m_right = targetRight;
    // The start or stop ramp: a step of the envelope each frame, until full or silent.
    const int64_t rampFrames = RampFrames(outputRate);
    const int64_t rampStart = m_rampLevel;
    const int64_t rampDirection = m_fadingOut ? -1 : 1;
    const bool ramping = m_fadingOut || rampStart < rampFrames;
    // One output frame at the gain of its place in the buffer and in the ramp.
    auto add = [&](uint32_t i, float l, float r)
    {
        if (gliding)
        {
            l *= left + leftStep * static_cast<float>(i + 1);
            r *= right + rightStep * static_cast<float>(i + 1);
        }
        else
        {
            l *= left;
            r *= right;
        }
        if (ramping)
        {
            int64_t level = rampStart + rampDirection * static_cast<int64_t>(i + 1);
            level = level < 0 ? 0 : (level > rampFrames ? rampFrames : level);
            float envelope = static_cast<float>(level) / static_cast<float>(rampFrames);
            l *= envelope;
            r *= envelope;
        }
        mix[2 * i] += l;
        mix[2 * i + 1] += r;
    };

    uint32_t i = 0;
    while (i < frames && m_playing)
    {
        // The run of frames whose both neighbours are in the window: no decoding, no ends.
        int64_t last = m_windowStart + static_cast<int64_t>(m_window.size() / 2) - 1;
        if (m_frame < last)
        {
            const float* window = m_window.data();
            int64_t start = m_windowStart;
            int64_t frame = m_frame;
            double fraction = m_fraction;
            for (; i < frames && frame < last; ++i)
            {
                const float* a = window + (frame - start) * 2;
                float t = static_cast<float>(fraction);
                float l = a[0] + (a[2] - a[0]) * t;
                float r = a[1] + (a[3] - a[1]) * t;
                add(i, l, r);
                fraction += step;
                int64_t whole = static_cast<int64_t>(fraction);
                frame += whole;
                fraction -= static_cast<double>(whole);
            }
            m_frame = frame;
            m_fraction = fraction;
            Settle();
            continue;
        }

        // At the edge of the window: one frame the careful way.
        const float* a = Frame(m_frame);
        float l = a[0];
        float r = a[1];
        if (m_fraction > 0.0)
        {
            // Frame may move the window: copy the first frame before asking for the second.
            const float* b = Frame(m_frame + 1);
            float t = static_cast<float>(m_fraction);
            l += (b[0] - l) * t;
            r += (b[1] - r) * t;
        }
        add(i, l, r);
        ++i;

        double position = m_fraction + step;
        double whole = std::floor(position);
        m_frame += static_cast<int64_t>(whole);
        m_fraction = position - whole;
        Settle();
    }
    if (ramping)
    {
        int64_t level = rampStart + rampDirection * static_cast<int64_t>(i);
        m_rampLevel = level < 0 ? 0 : (level > rampFrames ? rampFrames : level);
    }
}

void AudioStream::Apply3D(const AudioListener& listener, const Audio3DFactors& factors)
{
    m_appliedAttributes = m_pendingAttributes;
    m_appliedPlacement = m_pendingPlacement;
    m_effect = m_is3D ? Audio3DModel::Compute(listener, factors, m_appliedAttributes, m_appliedPlacement) : NO_EFFECT;
}

}
