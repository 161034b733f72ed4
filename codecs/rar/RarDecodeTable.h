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
// (the bits of a length or a distance) and what the code and those bits stand for, so that
// the decoder takes both in one step: the value is the top "taken" bits of the input as a
// number plus the entry's value base (the symbol's base less its own code moved up past the
// extra bits).
class RarDecodeTable
{
public:
    enum
    {
        MaxSymbols = 298,
        LookupBits = 10,
        // An entry: (value base << 32) | (symbol << SymbolShift) | bits taken (code + extra).
        SymbolShift = 8,
        TakenMask = 0xFF
    };

    // The lookup's entry where a code is longer than LookupBits: it takes no bits and its
    // symbol is above every real one, so that a test for a literal sends it on.
    static constexpr uint64_t LongCode = 0xFFFFull << SymbolShift;

    RarDecodeTable();

    // Lengths are taken modulo 16, 0 being a symbol without a code; extraBits (or null for
    // none) gives the extra bits of each symbol and bases (or null) the value of each
    // symbol's code with extra bits of 0; both must live as long as the table is used.
    // False when the lengths claim more codes than 16 bits hold: such a table decodes
    // nothing sound.
    bool Build(const uint8_t* lengths, int32_t count, const uint8_t* extraBits = nullptr,
               const uint32_t* bases = nullptr);

    // The entry of the symbol that the next 16 input bits start with.
    inline uint64_t Entry(uint32_t bits) const
    {
        return Resolve(m_lookup[bits >> (16 - LookupBits)], bits);
    }

    // The same for the input's bits at the top of a 64-bit word.
    inline uint64_t Entry(uint64_t window) const
    {
        return Resolve(Lookup(window), static_cast<uint32_t>(window >> 48));
    }

    // The lookup alone: LongCode for a code it does not hold.
    inline uint64_t Lookup(uint64_t window) const
    {
        return m_lookup[window >> (64 - LookupBits)];
    }

    // A lookup's entry, or for LongCode the entry the limits give for the 16 bits.
    inline uint64_t Resolve(uint64_t entry, uint32_t bits) const
    {
        if (entry & TakenMask)
            return entry;
        return DecodeLong(bits);
    }

    static inline uint32_t Symbol(uint64_t entry)
    {
        return static_cast<uint32_t>(entry) >> SymbolShift;
    }

    static inline uint32_t Taken(uint64_t entry)
    {
        return static_cast<uint32_t>(entry) & TakenMask;
    }

    // The symbol that the next 16 input bits start with; length = bits its code takes (for
    // a table without extra bits).
    inline uint32_t Decode(uint32_t bits, uint32_t& length) const
    {
        uint64_t entry = Entry(bits);
        length = Taken(entry);
        return Symbol(entry);
    }

private:
    uint64_t DecodeLong(uint32_t bits) const;
    // code: the symbol's code as a number of length bits.
    uint64_t MakeEntry(uint32_t symbol, uint32_t length, uint32_t code) const;

    int32_t m_count;
    uint32_t m_limit[16];
    uint32_t m_start[16];
    uint16_t m_symbols[MaxSymbols];
    // The caller's per-symbol extra bits and bases, which outlive the table (or zeros).
    const uint8_t* m_extraBits;
    const uint32_t* m_bases;
    // Entries; LongCode sends the decode to the limits.
    uint64_t m_lookup[1 << LookupBits];
};

}

#endif
