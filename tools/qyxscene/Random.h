#ifndef QYXMEDIA_RANDOM_H
#define QYXMEDIA_RANDOM_H

#include <cstdint>

namespace QyxMedia
{

// The builder's own generator: the same scene, pictures and sounds on every machine.
struct Random
{
    explicit Random(uint32_t seed) : state(seed) {}
    // In [0, 1).
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    float Signed() { return Next() * 2.0f - 1.0f; }
    uint32_t state;
};

}

#endif
