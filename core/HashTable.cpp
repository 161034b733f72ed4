#include "core/HashTable.h"

#include <chrono>

namespace Qyx
{

uint32_t HashString(const String& key)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(key.GetText());
    uint32_t h = 0;
    // "abc" gives (0x63 << 2) | 0x62 = 0x1EE; keys shorter than two bytes give 0.
    for (int32_t i = key.GetLength() - 1; i >= 1; --i)
        h = (h << 2) | bytes[i];
    return h;
}

uint32_t HashId(const int32_t& key)
{
    uint32_t k = static_cast<uint32_t>(key);
    uint32_t b1 = (k >> 8) & 0xFF;
    uint32_t b2 = (k >> 16) & 0xFF;
    uint32_t b3 = (k >> 24) & 0xFF;
    // 0x00010203 gives 2 | (1 << 2) = 6.
    return b1 | (b2 << 2) | (b3 << 4);
}

namespace
{

// splitmix64's finaliser: every bit of the result depends on every bit of z.
uint64_t Scramble(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// An odd multiplier and an addend drawn from the clock at first use: a file that picks its ids
// to share a bucket would have to know them.
struct WholeIdSeed
{
    uint64_t multiplier;
    uint64_t addend;

    WholeIdSeed()
    {
        uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        seed ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
        multiplier = Scramble(seed) | 1u;
        addend = Scramble(seed + 0x9E3779B97F4A7C15ull);
    }
};

}

uint32_t HashWholeId(const int32_t& key)
{
    static const WholeIdSeed seed;
    uint64_t x = static_cast<uint32_t>(key);
    return static_cast<uint32_t>(Scramble(x * seed.multiplier + seed.addend));
}

}
