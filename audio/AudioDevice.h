#ifndef QYX_AUDIODEVICE_H
#define QYX_AUDIODEVICE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/Audio3DModel.h"
#include "audio/AudioLibrary.h"
#include "audio/AudioMixer.h"
#include "audio/AudioOutput.h"
#include "audio/AudioStream.h"

namespace QyxAudio
{

class AudioClock;
class AudioLog;

// Makes the system's sound output, or null; AudioDevice asks at each Init.
typedef AudioOutput* (*AudioOutputFactory)();

// The library's whole state behind the exported calls: the open device, the stream table,
// the listener, the 3D factors and the configuration. Each operation answers as its exported
// call does and leaves its outcome in LastError (AUDIO_ERROR_NONE on success).
//
// Devices: 1 is the system's output, which pulls the mix from its own thread; 0, "No sound
// output", plays the same mix to nowhere, in step with the clock: every call first mixes up
// to the clock's present. The default (-1) is 1 when it opens, else 0. An output that fails
// while playing is closed at the next call, with one warning to the log, and device 0 takes
// over from the moment it failed. Every operation holds the device's lock, which the
// output's thread takes too.
class AudioDevice : private AudioOutputSource
{
public:
    explicit AudioDevice(AudioClock& clock, AudioOutputFactory outputFactory = nullptr, AudioLog* log = nullptr);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A repeated Init on the open device succeeds and only takes the new window.
    bool Init(int32_t device, uint32_t frequency, uint32_t flags, void* window);
    bool Free();
    // The library is being unloaded without Free, under the system's loader lock: lets the
    // output go without waiting for its thread to end.
    void Abandon();
    // The open device, or -1.
    int32_t Device();
    // Never null: "" for a device that does not exist; -1 names the default.
    const char* DeviceDescription(int32_t device);
    int32_t LastError() const { return m_error; }

    // The next frames of the mix, 16-bit stereo at the output rate, moving every playing
    // stream on: what the output plays, and what the tests listen to.
    void Render(int16_t* samples, uint32_t frames) override;
    void OutputFailed(const char* reason) override;
    // Seconds of sound handed to the output and not yet heard (0 without one).
    double OutputLatency();

    bool Set3DFactors(float distance, float rollOff, float doppler);
    bool Set3DPosition(const Qyx::AudioVector* position, const Qyx::AudioVector* velocity,
                       const Qyx::AudioVector* front, const Qyx::AudioVector* top);
    bool Apply3D();

    // A stream over caller-owned bytes, which must outlive it.
    uint32_t CreateStream(const void* data, uint32_t offset, uint32_t length, uint32_t flags);
    // A stream over its own copy of a file's bytes; length 0 reads to the end.
    uint32_t CreateFileStream(const char* path, uint32_t offset, uint32_t length, uint32_t flags);
    bool FreeStream(uint32_t handle);

    bool SetChannelFlags(uint32_t handle, uint32_t flags);
    bool SetChannel3DAttributes(uint32_t handle, int32_t mode, float minDistance, float maxDistance,
                                int32_t insideAngle, int32_t outsideAngle, int32_t outsideVolume);
    bool SetChannel3DPosition(uint32_t handle, const Qyx::AudioVector* position,
                              const Qyx::AudioVector* orientation, const Qyx::AudioVector* velocity);
    bool PlayChannel(uint32_t handle, bool restart);
    bool StopChannel(uint32_t handle);
    uint32_t ChannelActivity(uint32_t handle);
    bool SetChannelAttributes(uint32_t handle, int32_t frequency, int32_t volume, int32_t pan);

    bool SetConfig(uint32_t option, uint32_t value);

    // What the calls left behind, for whoever checks it.
    bool IsOpen() const { return m_open; }
    uint32_t Flags() const { return m_flags; }
    uint32_t OutputRate() const { return m_outputRate; }
    void* Window() const { return m_window; }
    uint32_t StreamVolume() const { return m_streamVolume; }
    // The listener and factors as last applied.
    const AudioListener& Listener() const { return m_appliedListener; }
    const Audio3DFactors& Factors() const { return m_appliedFactors; }
    // Null for a handle that is not in the table (and the error code is left alone).
    AudioStream* FindStream(uint32_t handle);
    size_t StreamCount() const { return m_streams.size(); }

private:
    bool Fail(int32_t error);
    uint32_t NoStream(int32_t error);
    bool Succeed();
    bool Check3D();
    // The stream, or null with the error set.
    AudioStream* Channel(uint32_t handle);
    uint32_t AddStream(const uint8_t* data, size_t size, uint32_t flags, std::vector<uint8_t> ownedData);
    void ResetSpace();
    // Device 0: mixes up to the clock's present.
    void Pump();
    void RenderLocked(int16_t* samples, uint32_t frames);
    void CloseOutput();
    // After the output failed: closes it and goes on as device 0.
    void TakeOverLostOutput();

    AudioClock& m_clock;
    AudioOutputFactory m_outputFactory;
    AudioLog* m_log;
    std::unique_ptr<AudioOutput> m_output;
    // Set by the output's thread when the device failed, and when.
    bool m_outputLost;
    double m_outputLostAt;
    std::string m_outputLostReason;
    std::recursive_mutex m_lock;
    AudioMixer m_mixer;
    std::vector<AudioStream*> m_playing;
    std::vector<int16_t> m_discard;
    double m_pumpStart;
    uint64_t m_pumpedFrames;
    int32_t m_error;
    bool m_open;
    uint32_t m_flags;
    uint32_t m_outputRate;
    void* m_window;
    uint32_t m_streamVolume;
    uint32_t m_nextHandle;
    std::map<uint32_t, std::unique_ptr<AudioStream>> m_streams;
    AudioListener m_pendingListener;
    AudioListener m_appliedListener;
    Audio3DFactors m_pendingFactors;
    Audio3DFactors m_appliedFactors;
};

}

#endif
