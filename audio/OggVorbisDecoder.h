#ifndef QYX_OGGVORBISDECODER_H
#define QYX_OGGVORBISDECODER_H

#include <cstddef>
#include <cstdint>

namespace QyxAudio
{

struct OggVorbisDecoderState;

// Decodes an Ogg Vorbis file held in memory with libvorbisfile. The bytes stay the caller's
// and are only read inside [data, data + size). A file that cannot be opened, or a stream that
// breaks while decoding, ends in Failed() and decodes nothing more.
class OggVorbisDecoder
{
public:
    OggVorbisDecoder();
    ~OggVorbisDecoder();
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    bool Open(const uint8_t* data, size_t size);
    bool IsOpen() const { return m_state != nullptr; }
    bool Failed() const { return m_failed; }
    uint32_t Channels() const { return m_channels; }
    uint32_t SampleRate() const { return m_sampleRate; }

    // Up to frames frames, interleaved by channel, in -1..1: the number read, 0 at the end
    // of the file (or of the links at the first link's rate) or after a failure.
    uint32_t Read(float* output, uint32_t frames);
    // Back to the first sample; false (and Failed) when the file cannot seek there.
    bool Rewind();

    // Float sample to 16 bits as vorbisfile's own 16-bit output gives it: clipped to full
    // scale, whatever the sum, and rounded; NaN gives 0.
    static int16_t ToInt16(float sample);

private:
    void Close();

    OggVorbisDecoderState* m_state;
    bool m_failed;
    bool m_ended; // at a link of another rate: the end of the sound until Rewind
    uint32_t m_channels;
    uint32_t m_sampleRate;
};

}

#endif
