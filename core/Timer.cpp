#include "core/Timer.h"

#include <cstdint>

namespace Qyx
{

namespace
{

// The tick count is an unsigned 32-bit number held in a double.
uint32_t TickOf(double ticks)
{
    return static_cast<uint32_t>(static_cast<int64_t>(ticks));
}

}

Timer::Timer(TickSource source)
    : m_source(source), m_start(0.0), m_pausedAt(0.0), m_lastTick(0.0), m_paused(false)
{
    m_start = m_lastTick = m_source();
}

void Timer::Reset()
{
    m_start = m_lastTick = m_source();
    m_paused = false;
    m_pausedAt = 0.0;
}

void Timer::Resume()
{
    Reset();
}

double Timer::GetElapsedSeconds()
{
    double now = m_source();
    // An unsigned difference: across the counter's wrap (about every 49.7 days) it is still
    // the true short interval.
    uint32_t elapsed = TickOf(now) - TickOf(m_lastTick);
    m_lastTick = now;
    return static_cast<double>(elapsed) * 0.001;
}

}
