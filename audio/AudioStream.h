#ifndef QYX_AUDIOSTREAM_H
#define QYX_AUDIOSTREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/Audio3DModel.h"
#include "audio/AudioLibrary.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/OggVorbisInfo.h"

namespace QyxAudio
{

// One stream of the table: the Ogg Vorbis sound it was made from, its settings, and its
// playback. Mixing pulls its samples: the decoder runs just ahead of the play position,
// resampling to the output rate is linear between neighbouring frames, and a loop reads the
// first frame of the next pass as the neighbour of the last, so the seam is as smooth as the
// sound itself. A short sound keeps its decoded samples, so that its later passes cost no
// decoding.
class AudioStream
{
public:
    // Reads from [data, data + size), which stays valid while the stream lives; ownedData is
    // the block behind it when the stream read its own file. False from Open: the decoder
    // refused the file.
    AudioStream(uint32_t handle, uint32_t flags, const OggVorbisInfo& info, const uint8_t* data, size_t size,
                std::vector<uint8_t> ownedData);
    bool Open();

    uint32_t Handle() const { return m_handle; }
    bool Is3D() const { return m_is3D; }
    bool Loops() const { return m_loop; }
    const OggVorbisInfo& Info() const { return m_info; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // False when the sound is broken and cannot play. Every start, from the beginning or
    // where the sound stopped, fades in over RampFrames.
    bool Play(bool restart);
    // Stops at once; FadeOut stops it without a click.
    void Stop();
    bool IsPlaying() const { return m_playing; }
    bool IsBroken() const { return m_decoder.Failed(); }
    // Seconds into the pass under way.
    double Position() const;
    void SetLoop(bool loop) { m_loop = loop; }
    // 0 plays at the file's own rate.
    void SetFrequency(uint32_t frequency) { m_frequency = frequency; }
    uint32_t Frequency() const { return m_frequency; }

    int32_t Volume() const { return m_volume; }
    void SetVolume(int32_t volume) { m_volume = volume; }
    int32_t Pan() const { return m_pan; }
    void SetPan(int32_t pan) { m_pan = pan; }

    // 3D settings are collected and take effect together at Apply3D.
    Audio3DAttributes& Pending3DAttributes() { return m_pendingAttributes; }
    Audio3DPlacement& PendingPlacement() { return m_pendingPlacement; }
    const Audio3DAttributes& Applied3DAttributes() const { return m_appliedAttributes; }
    const Audio3DPlacement& AppliedPlacement() const { return m_appliedPlacement; }
    const Audio3DEffect& Effect() const { return m_effect; }
    void Apply3D(const AudioListener& listener, const Audio3DFactors& factors);

    // Adds frames stereo frames of this stream at outputRate to mix (interleaved left,
    // right), scaled by gain; a stream that is not playing adds nothing. Ends the playback
    // where the sound ends (or breaks).
    void Mix(float* mix, uint32_t frames, uint32_t outputRate, float gain);
    // Stops a playing stream without a click: adds the sound from its position on, fading out
    // from its present level to nothing over at most RampFrames frames, to tail, and answers
    // how many frames that took. The position moves on with the fade and stays there.
    uint32_t FadeOut(float* tail, uint32_t outputRate, float gain);

    // Frames of the ramp at every start and stop: 5 ms of the output, so that a sound starts
    // and ends without a click, and short enough to be heard as at once.
    static uint32_t RampFrames(uint32_t outputRate)
    {
        uint32_t frames = outputRate / 200;
        return frames ? frames : 1;
    }

private:
    // Decodes until frame is in the window or the pass has ended; false when it has.
    bool Fill(int64_t frame);
    // The stereo frame at index frame of this pass, which Fill has made available; past the
    // end, the next pass's first frame when looping, else the last frame.
    const float* Frame(int64_t frame);
    // After the position moved: wraps a looping sound at its end, ends any other.
    void Settle();
    void Rewind();

    uint32_t m_handle;
    bool m_is3D;
    bool m_loop;
    OggVorbisInfo m_info;
    const uint8_t* m_data;
    size_t m_size;
    std::vector<uint8_t> m_ownedData;
    OggVorbisDecoder m_decoder;
    bool m_cached; // keeps the whole pass once decoded

    bool m_playing;
    // The start and stop envelope: its level in frames of the ramp (RampFrames at full), and
    // whether it is going down.
    int64_t m_rampLevel;
    bool m_fadingOut;
    int64_t m_frame;   // in the pass, at the file's rate
    double m_fraction; // between m_frame and the next, 0 to 1
    // Decoded stereo frames of this pass from m_windowStart on.
    std::vector<float> m_window;
    int64_t m_windowStart;
    bool m_endOfPass;      // the decoder reached the end: m_passLength frames
    int64_t m_passLength;
    bool m_complete;       // cached and the whole pass is in the window
    float m_firstFrame[2]; // the neighbour of the last frame when looping
    bool m_haveFirstFrame;
    std::vector<float> m_decodeBuffer;

    uint32_t m_frequency;
    int32_t m_volume;
    int32_t m_pan;

    Audio3DAttributes m_pendingAttributes;
    Audio3DAttributes m_appliedAttributes;
    Audio3DPlacement m_pendingPlacement;
    Audio3DPlacement m_appliedPlacement;
    Audio3DEffect m_effect;
    // The side gains of the last buffer: a change glides over the next one instead of
    // stepping, so that a moving channel or a new volume makes no click.
    float m_left;
    float m_right;
    bool m_gainsKnown;
};

}

#endif
