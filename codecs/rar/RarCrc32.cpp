#include "codecs/rar/RarCrc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QYX_RAR_CRC_CLMUL 1
#endif

namespace Qyx
{

// Eight tables let the loop take eight bytes per step; the first is the classic byte table.
static uint32_t s_crcTable[8][256];
static bool s_crcTableReady = false;

static void BuildCrcTable()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int32_t bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        s_crcTable[0][i] = value;
    }
    for (uint32_t i = 0; i < 256; ++i)
    {
        for (int32_t t = 1; t < 8; ++t)
            s_crcTable[t][i] = (s_crcTable[t - 1][i] >> 8) ^ s_crcTable[0][s_crcTable[t - 1][i] & 0xFF];
    }
    s_crcTableReady = true;
}

// The running value (not complemented) over count bytes, eight at a time.
static uint32_t CrcTables(uint32_t value, const uint8_t* bytes, uint32_t count)
{
    while (count >= 8)
    {
        uint32_t low = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
                     | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        low ^= value;
        value = s_crcTable[7][low & 0xFF] ^ s_crcTable[6][(low >> 8) & 0xFF] ^ s_crcTable[5][(low >> 16) & 0xFF]
              ^ s_crcTable[4][low >> 24] ^ s_crcTable[3][bytes[4]] ^ s_crcTable[2][bytes[5]]
              ^ s_crcTable[1][bytes[6]] ^ s_crcTable[0][bytes[7]];
        bytes += 8;
        count -= 8;
    }
    while (count > 0)
    {
        value = (value >> 8) ^ s_crcTable[0][(value ^ *bytes) & 0xFF];
        ++bytes;
        --count;
    }
    return value;
}

#ifdef QYX_RAR_CRC_CLMUL

// One remainder carried 128 bits (or 512) further and added to the next block.
__attribute__((target("pclmul,sse2"))) static inline __m128i Fold(__m128i x, __m128i constants, __m128i next)
{
    __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Carry-less multiplication folds 64 bytes at a time into four 128-bit remainders, then
// into one, and a Barrett reduction gives the 32-bit value. The constants are powers of x
// modulo the reflected polynomial: x^(4*128+32) and x^(4*128-32), x^(128+32) and
// x^(128-32), x^64, and the polynomial with its Barrett quotient. count is a multiple of
// 16, at least 64.
__attribute__((target("pclmul,sse2"))) static uint32_t CrcFolded(uint32_t value, const uint8_t* bytes, uint32_t count)
{
    const __m128i fold4 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i fold1 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i fold64 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641LL, 0x1DB710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 48));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(value)));
    bytes += 64;
    count -= 64;

    while (count >= 64)
    {
        x1 = Fold(x1, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
        x2 = Fold(x2, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)));
        x3 = Fold(x3, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32)));
        x4 = Fold(x4, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 48)));
        bytes += 64;
        count -= 64;
    }
    x1 = Fold(x1, fold1, x2);
    x1 = Fold(x1, fold1, x3);
    x1 = Fold(x1, fold1, x4);
    while (count >= 16)
    {
        x1 = Fold(x1, fold1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
        bytes += 16;
        count -= 16;
    }

    // 128 bits to 64, then to 32 plus 32.
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, fold1, 0x10), _mm_srli_si128(x1, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), fold64, 0x00), _mm_srli_si128(x, 4));
    // Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

static bool HasCarrylessMultiply()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

#endif

uint32_t RarCrc32(uint32_t crc, const uint8_t* bytes, uint32_t count)
{
    if (!s_crcTableReady)
        BuildCrcTable();
    uint32_t value = ~crc;
#ifdef QYX_RAR_CRC_CLMUL
    static const bool folded = HasCarrylessMultiply();
    if (folded && count >= 64)
    {
        uint32_t whole = count & ~15u;
        value = CrcFolded(value, bytes, whole);
        bytes += whole;
        count -= whole;
    }
#endif
    return ~CrcTables(value, bytes, count);
}

}
