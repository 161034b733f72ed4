#ifndef QYX_FRAMERATECOUNTER_H
#define QYX_FRAMERATECOUNTER_H

#include <cstdint>

#include "core/Timer.h"

namespace Qyx
{

// Frames per second over windows of a little more than one second. The counter's timer runs
// from its construction, so the first window includes whatever happened before the first
// frame.
class FrameRateCounter
{
public:
    explicit FrameRateCounter(TickSource source = &GetTickCountMs);
    ~FrameRateCounter() {}

    // Once per frame.
    void Update();

    double GetFramesPerSecond() const { return m_framesPerSecond; }
    uint32_t GetFrames() const { return m_frames; }
    double GetAccumulated() const { return m_accumulated; }

private:
    uint32_t m_frames;
    Timer m_timer;
    double m_accumulated;
    double m_framesPerSecond;
};

}

#endif
