#include "audio/OggVorbisDecoder.h"

#include <cmath>
#include <cstring>
#include <new>

#include <vorbis/vorbisfile.h>

namespace QyxAudio
{

// The file and where vorbisfile's reads have got to in it.
struct OggVorbisDecoderState
{
    OggVorbis_File file;
    // Borrowed from the caller of Open: the bytes must outlive the open file, since decoding goes
    // on reading them.
    const uint8_t* data;
    size_t size;
    size_t offset;
};

namespace
{

// The memory callbacks: every read stays inside the block.
size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    OggVorbisDecoderState* state = static_cast<OggVorbisDecoderState*>(source);
    if (size == 0)
        return 0;
    size_t wanted = count;
    // Only whole items are handed out: with 10 bytes left and a size of 4, left is 2 and the last
    // two bytes stay unread.
    size_t left = (state->size - state->offset) / size;
    if (wanted > left)
        wanted = left;
    if (wanted == 0)
        return 0;
    std::memcpy(buffer, state->data + state->offset, wanted * size);
    state->offset += wanted * size;
    return wanted;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    OggVorbisDecoderState* state = static_cast<OggVorbisDecoderState*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(state->offset);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(state->size);
    else if (whence != SEEK_SET)
        return -1;
    // Compared before adding, so that no sum can overflow.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > static_cast<ogg_int64_t>(state->size) - base))
        return -1;
    // A position equal to size is allowed, because vorbisfile seeks to the end to learn the
    // length.
    state->offset = static_cast<size_t>(base + offset);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<OggVorbisDecoderState*>(source)->offset);
}

// There is no close callback, so ov_clear leaves the caller's bytes alone.
const ov_callbacks MEMORY_CALLBACKS = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};

}

OggVorbisDecoder::OggVorbisDecoder()
    : m_state(nullptr), m_failed(false), m_ended(false), m_channels(0), m_sampleRate(0)
{
}

OggVorbisDecoder::~OggVorbisDecoder()
{
    Close();
}

void OggVorbisDecoder::Close()
{
    if (m_state)
    {
        // ov_clear works on the struct inside the state, so it has to come before the delete.
        ov_clear(&m_state->file);
        delete m_state;
        m_state = nullptr;
    }
}

bool OggVorbisDecoder::Open(const uint8_t* data, size_t size)
{
    Close();
    m_failed = false;
    m_ended = false;
    OggVorbisDecoderState* state = new (std::nothrow) OggVorbisDecoderState;
    if (!state)
    {
        m_failed = true;
        return false;
    }
    state->data = data;
    state->size = data ? size : 0;
    state->offset = 0;
    if (ov_open_callbacks(state, &state->file, nullptr, 0, MEMORY_CALLBACKS) != 0)
    {
        // ov_open_callbacks leaves nothing to clear when it fails.
        delete state;
        m_failed = true;
        return false;
    }
    vorbis_info* info = ov_info(&state->file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0)
    {
        ov_clear(&state->file);
        delete state;
        m_failed = true;
        return false;
    }
    m_state = state;
    m_channels = static_cast<uint32_t>(info->channels);
    m_sampleRate = static_cast<uint32_t>(info->rate);
    return true;
}

uint32_t OggVorbisDecoder::Read(float* output, uint32_t frames)
{
    uint32_t done = 0;
    while (m_state && !m_failed && !m_ended && done < frames)
    {
        float** pcm = nullptr;
        int section = 0;
        long got = ov_read_float(&m_state->file, &pcm, static_cast<int>(frames - done), &section);
        if (got == OV_HOLE)
            continue; // a gap in the data: vorbisfile goes on after it
        if (got < 0)
        {
            m_failed = true;
            break;
        }
        if (got == 0)
            break;
        // A chained file may change its format; this stream keeps the first one. A link at
        // another rate would play at the wrong pace: the sound ends where it starts.
        vorbis_info* info = ov_info(&m_state->file, section);
        if (!info || static_cast<uint32_t>(info->channels) != m_channels || got > static_cast<long>(frames - done))
        {
            m_failed = true;
            break;
        }
        if (info->rate != static_cast<long>(m_sampleRate))
        {
            m_ended = true;
            break;
        }
        for (long i = 0; i < got; ++i)
        {
            for (uint32_t c = 0; c < m_channels; ++c)
                output[(done + i) * m_channels + c] = pcm[c][i];
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

bool OggVorbisDecoder::Rewind()
{
    if (!m_state || m_failed)
        return false;
    if (ov_pcm_seek(&m_state->file, 0) != 0)
    {
        m_failed = true;
        return false;
    }
    m_ended = false;
    return true;
}

int16_t OggVorbisDecoder::ToInt16(float sample)
{
    // Clipped first, so that no sum is rounded past what a long holds (32 bits on Windows),
    // then rounded to nearest as vorbisfile does; not a number is silence.
    float scaled = sample * 32768.0f;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(std::lrint(scaled));
}

}
