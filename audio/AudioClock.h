#ifndef QYX_AUDIOCLOCK_H
#define QYX_AUDIOCLOCK_H

namespace QyxAudio
{

// The time base of playback: seconds from an arbitrary start, never going back. The library
// uses the system's monotonic clock; tests step their own.
class AudioClock
{
public:
    virtual ~AudioClock() {}
    virtual double Now() = 0;
};

}

#endif
