#ifndef QYX_AUDIOSTREAM_H
#define QYX_AUDIOSTREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/AudioLibrary.h"
#include "audio/OggVorbisInfo.h"

namespace QyxAudio
{

// How a 3D channel is heard: BASS_ChannelSet3DAttributes.
struct Audio3DAttributes
{
    int32_t mode;
    float minDistance;
    float maxDistance;
    int32_t insideAngle;  // degrees, 0-360
    int32_t outsideAngle; // degrees, 0-360
    int32_t outsideVolume; // 0-100
};

// Where a 3D channel is: BASS_ChannelSet3DPosition.
struct Audio3DPlacement
{
    Qyx::AudioVector position;
    Qyx::AudioVector orientation;
    Qyx::AudioVector velocity;
};

// One stream of the table: the Ogg Vorbis sound it was made from, its settings, and where its
// playback is in time. Nothing is decoded or heard; playback is a position that runs with the
// clock at the rate the frequency setting gives, so a stream is active until its length has
// passed, or for ever when it loops.
class AudioStream
{
public:
    // Reads from [data, data + size), which stays valid while the stream lives; ownedData is
    // the block behind it when the stream read its own file.
    AudioStream(uint32_t handle, uint32_t flags, const OggVorbisInfo& info, const uint8_t* data, size_t size,
                std::vector<uint8_t> ownedData);

    uint32_t Handle() const { return m_handle; }
    bool Is3D() const { return m_is3D; }
    bool Loops() const { return m_loop; }
    const OggVorbisInfo& Info() const { return m_info; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // Playback, each at the clock time now.
    void Play(bool restart, double now);
    void Stop(double now);
    bool IsPlaying(double now);
    // Seconds into the sound.
    double Position(double now);
    void SetLoop(bool loop, double now);
    // 0 plays at the file's own rate.
    void SetFrequency(uint32_t frequency, double now);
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
    void Apply3D();

private:
    // Brings the position up to now and ends a non-looping sound that has run out.
    void Advance(double now);

    uint32_t m_handle;
    bool m_is3D;
    bool m_loop;
    OggVorbisInfo m_info;
    const uint8_t* m_data;
    size_t m_size;
    std::vector<uint8_t> m_ownedData;

    bool m_playing;
    double m_position;
    double m_time; // clock time the position belongs to
    uint32_t m_frequency;
    int32_t m_volume;
    int32_t m_pan;

    Audio3DAttributes m_pendingAttributes;
    Audio3DAttributes m_appliedAttributes;
    Audio3DPlacement m_pendingPlacement;
    Audio3DPlacement m_appliedPlacement;
};

}

#endif
