#include "codecs/rar/RarDecodeTable.h"

#include <algorithm>
#include <cstring>

namespace Qyx
{

namespace
{

const uint8_t s_noExtraBits[RarDecodeTable::MaxSymbols] = {};
const uint32_t s_noBases[RarDecodeTable::MaxSymbols] = {};

}

RarDecodeTable::RarDecodeTable()
    : m_count(0), m_extraBits(s_noExtraBits), m_bases(s_noBases)
{
    std::memset(m_limit, 0, sizeof(m_limit));
    std::memset(m_start, 0, sizeof(m_start));
    std::memset(m_symbols, 0, sizeof(m_symbols));
    std::fill(m_lookup, m_lookup + (1 << LookupBits), LongCode);
}

bool RarDecodeTable::Build(const uint8_t* lengths, int32_t count, const uint8_t* extraBits, const uint32_t* bases)
{
    if (count < 0 || count > MaxSymbols)
        return false;
    m_extraBits = extraBits ? extraBits : s_noExtraBits;
    m_bases = bases ? bases : s_noBases;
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

    // The codes of length L take the 16-bit words from limit[L - 1] to limit[L], one symbol
    // after another, so the short codes fill the lookup from its start, each code of length
    // L 2^(LookupBits - L) slots. The words beyond them are left to the limits (LongCode).
    uint64_t* slot = m_lookup;
    for (uint32_t length = 1; length <= LookupBits; ++length)
    {
        uint32_t span = 1u << (LookupBits - length);
        uint32_t firstCode = m_limit[length - 1] >> (16 - length);
        for (uint32_t i = 0; i < lengthCount[length]; ++i)
        {
            uint64_t entry = MakeEntry(m_symbols[m_start[length] + i], length, firstCode + i);
            for (uint32_t k = 0; k < span; ++k)
                *slot++ = entry;
        }
    }
    std::fill(slot, m_lookup + (1 << LookupBits), LongCode);
    return true;
}

uint64_t RarDecodeTable::MakeEntry(uint32_t symbol, uint32_t length, uint32_t code) const
{
    uint32_t extra = m_extraBits[symbol];
    // A symbol without a value (a literal, a marker) keeps a base of 0.
    uint32_t base = m_bases[symbol] != 0 ? m_bases[symbol] - (code << extra) : 0;
    return (static_cast<uint64_t>(base) << 32) | (symbol << SymbolShift) | (length + extra);
}

uint64_t RarDecodeTable::DecodeLong(uint32_t bits) const
{
    bits &= 0xFFFE;
    uint32_t length = LookupBits + 1;
    while (length < 15 && bits >= m_limit[length])
        ++length;
    uint32_t index = ((bits - m_limit[length - 1]) >> (16 - length)) + m_start[length];
    if (index >= static_cast<uint32_t>(m_count))
        index = 0;
    // The code as it stands in the input (for a symbol taken as 0 that is not its own code).
    return MakeEntry(m_symbols[index], length, bits >> (16 - length));
}

}
