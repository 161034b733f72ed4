#ifndef QYXTOOLS_RARMATCHFINDER_H
#define QYXTOOLS_RARMATCHFINDER_H

#include <cstdint>
#include <vector>

namespace QyxTools
{

// Hash chains over three-byte prefixes for the LZ parse. Positions are absolute (counted
// from the start of the dictionary); the caller hands the buffer and the absolute position
// of its first byte.
class RarMatchFinder
{
public:
    enum
    {
        HashBits = 17,
        WindowBits = 20
    };

    RarMatchFinder();

    void Reset();

    // Enters the three bytes at position (all three must be in the buffer).
    void Insert(const uint8_t* buffer, uint32_t base, uint32_t position);

    // The longest match at position with an earlier position not below lowest and not
    // farther than maxDistance, of at most maxLength bytes; 0 when there is none of 3 bytes.
    // The search stops at the first match of niceLength bytes.
    uint32_t Find(const uint8_t* buffer, uint32_t base, uint32_t position, uint32_t maxLength, uint32_t lowest,
                  uint32_t maxDistance, int32_t depth, uint32_t niceLength, uint32_t& distance) const;

private:
    static uint32_t Hash(const uint8_t* at);

    std::vector<uint32_t> m_head;   // position + 1, 0 for none
    std::vector<uint32_t> m_prev;
};

}

#endif
