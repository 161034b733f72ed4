#ifndef QYX_SYSTEMAUDIOCLOCK_H
#define QYX_SYSTEMAUDIOCLOCK_H

#include <cstdint>

#include "audio/AudioClock.h"

namespace QyxAudio
{

// The machine's monotonic clock: QueryPerformanceCounter on Windows, CLOCK_MONOTONIC elsewhere.
class SystemAudioClock : public AudioClock
{
public:
    SystemAudioClock();
    double Now() override;

private:
    int64_t m_frequency; // counter ticks per second (Windows)
};

}

#endif
