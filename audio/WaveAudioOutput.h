#ifndef QYX_WAVEAUDIOOUTPUT_H
#define QYX_WAVEAUDIOOUTPUT_H

#include "audio/AudioOutput.h"

namespace QyxAudio
{

struct WaveAudioOutputState;
struct WaveOutApi;

// The Windows audio output through winmm's waveOut calls on the default device (the wave
// mapper): a thread of its own keeps a few short buffers queued, filling each one from the
// source as the device hands it back. A device that refuses a buffer, or hands none back for
// a second, has failed: the thread tells the source and ends.
class WaveAudioOutput : public AudioOutput
{
public:
    // The calls to make: winmm's (SystemWaveOutApi) when null.
    explicit WaveAudioOutput(const WaveOutApi* api = nullptr);
    ~WaveAudioOutput() override;

    bool Start(AudioOutputSource& source, uint32_t rate) override;
    void Stop() override;
    void Abandon() override;
    const char* Description() const override;
    double BufferedSeconds() override;

    // Buffers queued at once and the length of each: 4 x 25 ms.
    static constexpr int BUFFER_COUNT = 4;
    static constexpr uint32_t BUFFER_MILLISECONDS = 25;
    // A device that hands no buffer back for this long has stopped.
    static constexpr uint32_t STALL_MILLISECONDS = 1000;

private:
    // Stop, or Abandon when unloading: ends the thread, silences and closes the device, frees
    // the state.
    void End(bool unloading);

    const WaveOutApi* m_api;
    WaveAudioOutputState* m_state;
};

}

#endif
