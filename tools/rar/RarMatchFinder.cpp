/*
 * Finds earlier copies of the bytes at a position by chaining positions whose three-byte prefixes
 * hash alike. Insert puts a position at the front of its chain, and Find walks the chain from
 * newest to oldest. Find must run before the same position is inserted, or the chain begins with
 * that position and the search ends at once.
 */
#include "tools/rar/RarMatchFinder.h"

#include <algorithm>

namespace QyxTools
{

RarMatchFinder::RarMatchFinder()
    : m_head(1u << HashBits, 0), m_prev(1u << WindowBits, 0)
{
}

void RarMatchFinder::Reset()
{
    std::fill(m_head.begin(), m_head.end(), 0);
    std::fill(m_prev.begin(), m_prev.end(), 0);
}

uint32_t RarMatchFinder::Hash(const uint8_t* at)
{
    uint32_t value = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16);
    // The top 17 bits of the product index m_head. Different prefixes can share a chain, so Find
    // compares the actual bytes.
    return (value * 2654435761u) >> (32 - HashBits);
}

void RarMatchFinder::Insert(const uint8_t* buffer, uint32_t base, uint32_t position)
{
    uint32_t hash = Hash(buffer + (position - base));
    // The slot is the position modulo 1,048,576, so position 1,048,581 overwrites the link of
    // position 5.
    m_prev[position & ((1u << WindowBits) - 1)] = m_head[hash];
    m_head[hash] = position + 1;
}

uint32_t RarMatchFinder::Find(const uint8_t* buffer, uint32_t base, uint32_t position, uint32_t maxLength, uint32_t lowest,
                              uint32_t maxDistance, int32_t depth, uint32_t niceLength, uint32_t& distance) const
{
    distance = 0;
    if (maxLength < 3)
        return 0;
    const uint8_t* here = buffer + (position - base);
    uint32_t best = 2;
    uint32_t link = m_head[Hash(here)];
    uint32_t previous = position;
    while (link != 0 && depth-- > 0)
    {
        uint32_t candidate = link - 1;
        // Stale links (the slot was reused by a newer position) point forward.
        if (candidate >= previous || candidate < lowest || position - candidate > maxDistance)
            break;
        const uint8_t* there = buffer + (candidate - base);
        // Checking the byte at best first rejects candidates that can't beat the current match.
        // best is still below maxLength here, which keeps the index in range.
        if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1])
        {
            uint32_t length = 0;
            while (length < maxLength && there[length] == here[length])
                ++length;
            if (length > best)
            {
                best = length;
                distance = position - candidate;
                if (length >= maxLength || length >= niceLength)
                    break;
            }
        }
        previous = candidate;
        link = m_prev[candidate & ((1u << WindowBits) - 1)];
    }
    return distance ? best : 0;
}

}
