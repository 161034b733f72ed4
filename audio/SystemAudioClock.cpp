/*
 * Gives the time in seconds from a clock that does not follow changes to the date, with one
 * version for Windows and one for other systems. Its starting point is arbitrary, so only the
 * difference between two readings has a meaning.
 */
#include "audio/SystemAudioClock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace QyxAudio
{

#ifdef _WIN32

SystemAudioClock::SystemAudioClock()
    : m_frequency(0)
{
    LARGE_INTEGER frequency;
    // On failure m_frequency stays 0, which sends Now to the millisecond tick count.
    if (QueryPerformanceFrequency(&frequency))
        m_frequency = frequency.QuadPart;
}

double SystemAudioClock::Now()
{
    LARGE_INTEGER counter;
    if (m_frequency > 0 && QueryPerformanceCounter(&counter))
    {
        // Whole seconds apart, so that a long uptime keeps its sub-microsecond steps.
        int64_t seconds = counter.QuadPart / m_frequency;
        // At 10000000 ticks per second, a counter of 25000000 gives 2 seconds and a rest of
        // 5000000, so 2.5.
        int64_t rest = counter.QuadPart % m_frequency;
        return static_cast<double>(seconds) + static_cast<double>(rest) / static_cast<double>(m_frequency);
    }
    return static_cast<double>(GetTickCount64()) / 1000.0;
}

#else

SystemAudioClock::SystemAudioClock()
    : m_frequency(1000000000)
{
}

double SystemAudioClock::Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / static_cast<double>(m_frequency);
}

#endif

}
