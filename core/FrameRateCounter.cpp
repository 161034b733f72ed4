#include "core/FrameRateCounter.h"

namespace Qyx
{

FrameRateCounter::FrameRateCounter(TickSource source)
    : m_frames(0), m_timer(source), m_accumulated(0.0), m_framesPerSecond(0.0)
{
}

void FrameRateCounter::Update()
{
    ++m_frames;
    m_accumulated += m_timer.GetElapsedSeconds();
    if (m_accumulated > 1.0)
    {
        m_framesPerSecond = static_cast<double>(m_frames) / m_accumulated;
        m_frames = 0;
        // The time past one second belongs to the next window.
        m_accumulated -= 1.0;
    }
}

}
