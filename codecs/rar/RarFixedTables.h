#ifndef QYX_RARFIXEDTABLES_H
#define QYX_RARFIXEDTABLES_H

#include <cstdint>

namespace Qyx
{

// The fixed tables of match lengths and distances: each base is the running sum of 2 to
// the power of the extra-bit counts before it.
struct RarFixedTables
{
    uint32_t lengthBase[28];
    uint32_t lengthBits[28];
    uint32_t distanceBase[48];
    uint32_t distanceBits[48];
    uint32_t shortBase[8];
    uint32_t shortBits[8];

    constexpr RarFixedTables()
        : lengthBase(), lengthBits(), distanceBase(), distanceBits(), shortBase(), shortBits()
    {
        for (int32_t i = 0; i < 28; ++i)
            lengthBits[i] = i < 8 ? 0 : static_cast<uint32_t>((i - 8) / 4 + 1);
        for (int32_t i = 0; i < 48; ++i)
            distanceBits[i] = i < 4 ? 0 : (i < 34 ? static_cast<uint32_t>((i - 4) / 2 + 1) : 16);
        const uint32_t shortBitCounts[8] = {2, 2, 3, 4, 5, 6, 6, 6};
        for (int32_t i = 0; i < 8; ++i)
            shortBits[i] = shortBitCounts[i];
        uint32_t base = 0;
        for (int32_t i = 0; i < 28; ++i)
        {
            lengthBase[i] = base;
            base += 1u << lengthBits[i];
        }
        base = 0;
        for (int32_t i = 0; i < 48; ++i)
        {
            distanceBase[i] = base;
            base += 1u << distanceBits[i];
        }
        base = 0;
        for (int32_t i = 0; i < 8; ++i)
        {
            shortBase[i] = base;
            base += 1u << shortBits[i];
        }
    }
};

// One copy for the reader and the writer, made at compile time.
constexpr RarFixedTables RAR_FIXED_TABLES;
static_assert(RAR_FIXED_TABLES.lengthBase[27] == 224, "length bases");
static_assert(RAR_FIXED_TABLES.distanceBase[47] == 983040, "distance bases");

}

#endif
