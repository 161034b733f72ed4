#ifndef QYX_AUDIOOUTPUT_H
#define QYX_AUDIOOUTPUT_H

#include <cstdint>

namespace QyxAudio
{

// Whatever makes the samples an output plays: called from the output's own thread.
class AudioOutputSource
{
public:
    virtual ~AudioOutputSource() {}
    // frames stereo frames of 16-bit samples, interleaved left, right.
    virtual void Render(int16_t* samples, uint32_t frames) = 0;
    // The device failed or stopped taking buffers: called once, from the output's thread,
    // which pulls nothing more and ends. reason says what happened.
    virtual void OutputFailed(const char* reason) = 0;
};

// A sound device that pulls 16-bit stereo frames from its source while it is open.
class AudioOutput
{
public:
    virtual ~AudioOutput() {}
    // Opens the device at the rate and starts pulling; false when there is no device.
    virtual bool Start(AudioOutputSource& source, uint32_t rate) = 0;
    // Stops pulling and closes the device; the source is not called after this returns.
    virtual void Stop() = 0;
    // The library is being unloaded without BASS_Free (under the system's loader lock, where
    // no thread can end): stops pulling without waiting for the output's thread to end.
    virtual void Abandon() = 0;
    // The device's name.
    virtual const char* Description() const = 0;
    // Seconds of sound handed to the device and not yet played.
    virtual double BufferedSeconds() = 0;
};

// The system's sound output (waveOut on Windows), null where there is none to try.
AudioOutput* CreateSystemAudioOutput();

}

#endif
