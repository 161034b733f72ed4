#include "codecs/rar/RarDecodeTable.h"

#include <cstring>

namespace Qyx
{

RarDecodeTable::RarDecodeTable()
    : m_count(0)
{
    std::memset(m_limit, 0, sizeof(m_limit));
    std::memset(m_start, 0, sizeof(m_start));
    std::memset(m_symbols, 0, sizeof(m_symbols));
    std::memset(m_lookup, 0, sizeof(m_lookup));
}

bool RarDecodeTable::Build(const uint8_t* lengths, int32_t count)
{
    if (count < 0 || count > MaxSymbols)
        return false;
    uint32_t lengthCount[16];
    std::memset(lengthCount, 0, sizeof(lengthCount));
    for (int32_t i = 0; i < count; ++i)
        ++lengthCount[lengths[i] & 15];
    lengthCount[0] = 0;

    uint32_t next[16];
    uint32_t codes = 0;
    m_limit[0] = 0;
    m_start[0] = 0;
    next[0] = 0;
    for (int32_t length = 1; length < 16; ++length)
    {
        codes = 2 * (codes + lengthCount[length]);
        uint32_t limit = codes << (15 - length);
        m_limit[length] = limit > 0xFFFF ? 0xFFFF : limit;
        m_start[length] = m_start[length - 1] + lengthCount[length - 1];
        next[length] = m_start[length];
    }
    // codes now counts 16-bit code words; more than 2^16 of them is an over-full code.
    m_count = 0;
    if (codes > 0x10000)
        return false;

    std::memset(m_symbols, 0, sizeof(m_symbols));
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t length = lengths[i] & 15;
        if (length != 0)
            m_symbols[next[length]++] = static_cast<uint16_t>(i);
    }
    m_count = count;

    // Every 16-bit word of one lookup slot has the same code length when it is at most
    // LookupBits long: the limits of those lengths are multiples of the slot width.
    uint32_t length = 1;
    for (uint32_t slot = 0; slot < (1u << LookupBits); ++slot)
    {
        uint32_t bits = slot << (16 - LookupBits);
        while (length < 15 && bits >= m_limit[length])
            ++length;
        if (length <= LookupBits)
            m_lookup[slot] = static_cast<uint16_t>((SymbolAt(bits, length) << 4) | length);
        else
            m_lookup[slot] = 0;
    }
    return true;
}

uint32_t RarDecodeTable::DecodeLong(uint32_t bits, uint32_t& length) const
{
    bits &= 0xFFFE;
    uint32_t found = LookupBits + 1;
    while (found < 15 && bits >= m_limit[found])
        ++found;
    length = found;
    return SymbolAt(bits, found);
}

uint32_t RarDecodeTable::SymbolAt(uint32_t bits, uint32_t length) const
{
    bits &= 0xFFFE;
    uint32_t index = ((bits - m_limit[length - 1]) >> (16 - length)) + m_start[length];
    if (index >= static_cast<uint32_t>(m_count))
        index = 0;
    return m_symbols[index];
}

}
