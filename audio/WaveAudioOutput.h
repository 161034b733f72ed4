#ifndef QYX_WAVEAUDIOOUTPUT_H
#define QYX_WAVEAUDIOOUTPUT_H

#include "audio/AudioOutput.h"

namespace QyxAudio
{

struct WaveAudioOutputState;

// The Windows audio output through winmm's waveOut calls on the default device (the wave
// mapper): a thread of its own keeps a few short buffers queued, filling each one from the
// source as the device hands it back.
class WaveAudioOutput : public AudioOutput
{
public:
    WaveAudioOutput();
    ~WaveAudioOutput() override;

    bool Start(AudioOutputSource& source, uint32_t rate) override;
    void Stop() override;
    const char* Description() const override;
    double BufferedSeconds() override;

    // Buffers queued at once and the length of each: 4 x 25 ms.
    static const int BUFFER_COUNT = 4;
    static const uint32_t BUFFER_MILLISECONDS = 25;

private:
    WaveAudioOutputState* m_state;
};

}

#endif
