#include "codecs/rar/RarCrc32.h"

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

uint32_t RarCrc32(uint32_t crc, const uint8_t* bytes, uint32_t count)
{
    if (!s_crcTableReady)
        BuildCrcTable();
    uint32_t value = ~crc;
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
    return ~value;
}

}
