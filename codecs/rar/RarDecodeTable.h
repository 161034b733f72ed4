#ifndef QYX_RARDECODETABLE_H
#define QYX_RARDECODETABLE_H

#include <cstdint>

namespace Qyx
{

// A canonical Huffman decode table of the RAR 2.0 format: per code length L the limit (the
// first left-aligned 16-bit code beyond the codes of length L) and the index of its first
// symbol in the list of symbols sorted by length. A lookup on the first LookupBits bits
// answers the short codes at once; the longer ones search the remaining limits.
//
// A decoded symbol comes as an entry that also says how many extra bits follow its code
// (the bits of a length or a distance), so that the decoder can take code and extra bits in
// one step.
class RarDecodeTable
{
public:
    enum
    {
        MaxSymbols = 298,
        LookupBits = 10,
        // An entry: (symbol << SymbolShift) | (extra bits << ExtraShift) | code length.
        ExtraShift = 4,
        SymbolShift = 9
    };

    RarDecodeTable();

    // Lengths are taken modulo 16, 0 being a symbol without a code; extraBits (or null for
    // none) gives the extra bits of each symbol. False when the lengths claim more codes than
    // 16 bits hold: such a table decodes nothing sound.
    bool Build(const uint8_t* lengths, int32_t count, const uint8_t* extraBits = nullptr);

    // The entry of the symbol that the next 16 input bits start with.
    inline uint32_t Entry(uint32_t bits) const
    {
        uint32_t entry = m_lookup[bits >> (16 - LookupBits)];
        if (entry & 15)
            return entry;
        return DecodeLong(bits);
    }

    // The symbol that the next 16 input bits start with; length = bits its code takes.
    inline uint32_t Decode(uint32_t bits, uint32_t& length) const
    {
        uint32_t entry = Entry(bits);
        length = entry & 15;
        return entry >> SymbolShift;
    }

private:
    uint32_t DecodeLong(uint32_t bits) const;
    uint32_t MakeEntry(uint32_t symbol, uint32_t length) const;

    int32_t m_count;
    uint32_t m_limit[16];
    uint32_t m_start[16];
    uint16_t m_symbols[MaxSymbols];
    uint8_t m_extraBits[MaxSymbols];
    // Entries; a code length of 0 sends the decode to the limits.
    uint32_t m_lookup[1 << LookupBits];
};

}

#endif
