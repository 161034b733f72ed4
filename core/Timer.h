#ifndef QYX_TIMER_H
#define QYX_TIMER_H

#include "core/SystemWindow.h"

namespace Qyx
{

// Wall-clock time between calls, from a millisecond tick count. Times are kept as double
// milliseconds of the tick source; the source is a parameter so that tests can drive it.
class Timer
{
public:
    explicit Timer(TickSource source = &GetTickCountMs);

    void Reset();
    // Nothing in the engine pauses a timer, so resuming is a reset.
    void Resume();
    // Seconds since the previous call (or since construction, reset or resume).
    double GetElapsedSeconds();

    bool IsPaused() const { return m_paused; }

private:
    TickSource m_source;
    double m_start;
    double m_pausedAt;
    double m_lastTick;
    bool m_paused;
};

}

#endif
