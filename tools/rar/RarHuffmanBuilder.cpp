#include "tools/rar/RarHuffmanBuilder.h"

#include <algorithm>
#include <vector>

namespace QyxTools
{

void RarHuffmanBuilder::BuildLengths(const uint32_t* frequencies, int32_t count, uint32_t maxLength, uint8_t* lengths)
{
    std::vector<int32_t> used;
    for (int32_t i = 0; i < count; ++i)
    {
        lengths[i] = 0;
        if (frequencies[i] > 0)
            used.push_back(i);
    }
    for (int32_t i = 0; used.size() < 2 && i < count; ++i)
    {
        if (frequencies[i] == 0)
            used.push_back(i);
    }
    if (used.size() < 2)
        return;

    // Sort by frequency (the padding symbols count as 1), then build the tree with two
    // queues: the leaves in order and the merged nodes, which come out in order too.
    auto weight = [&](int32_t symbol) -> uint64_t
    {
        return frequencies[symbol] > 0 ? frequencies[symbol] : 1;
    };
    std::stable_sort(used.begin(), used.end(), [&](int32_t a, int32_t b) { return weight(a) < weight(b); });
    const size_t leaves = used.size();
    std::vector<uint64_t> nodeWeight(2 * leaves);
    std::vector<int32_t> parent(2 * leaves, -1);
    for (size_t i = 0; i < leaves; ++i)
        nodeWeight[i] = weight(used[i]);
    size_t nextLeaf = 0;
    size_t nextNode = leaves;
    size_t made = leaves;
    auto takeSmallest = [&]() -> size_t
    {
        if (nextLeaf < leaves && (nextNode >= made || nodeWeight[nextLeaf] <= nodeWeight[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    while (made < 2 * leaves - 1)
    {
        size_t a = takeSmallest();
        size_t b = takeSmallest();
        nodeWeight[made] = nodeWeight[a] + nodeWeight[b];
        parent[a] = static_cast<int32_t>(made);
        parent[b] = static_cast<int32_t>(made);
        ++made;
    }

    // Depth of every leaf, counted per length.
    std::vector<uint32_t> depth(made, 0);
    for (size_t i = made - 1; i-- > 0;)
        depth[i] = depth[static_cast<size_t>(parent[i])] + 1;
    uint32_t deepest = 0;
    for (size_t i = 0; i < leaves; ++i)
        deepest = std::max(deepest, depth[i]);
    std::vector<uint32_t> lengthCount(std::max(deepest, maxLength) + 2, 0);
    for (size_t i = 0; i < leaves; ++i)
        ++lengthCount[depth[i]];

    // Too deep: move pairs of the deepest leaves up as JPEG's encoder does, keeping the code
    // complete.
    for (uint32_t length = deepest; length > maxLength; --length)
    {
        while (lengthCount[length] > 0)
        {
            uint32_t shallower = length - 2;
            while (lengthCount[shallower] == 0)
                --shallower;
            lengthCount[length] -= 2;
            lengthCount[length - 1] += 1;
            lengthCount[shallower + 1] += 2;
            lengthCount[shallower] -= 1;
        }
    }

    // The most frequent symbols (last in the sorted list) take the shortest lengths.
    size_t index = leaves;
    for (uint32_t length = 1; length <= maxLength; ++length)
    {
        for (uint32_t n = lengthCount[length]; n > 0; --n)
            lengths[used[--index]] = static_cast<uint8_t>(length);
    }
}

void RarHuffmanBuilder::BuildCodes(const uint8_t* lengths, int32_t count, uint32_t* codes)
{
    uint32_t lengthCount[16] = {};
    for (int32_t i = 0; i < count; ++i)
        ++lengthCount[lengths[i] & 15];
    lengthCount[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int32_t length = 1; length < 16; ++length)
    {
        code = (code + lengthCount[length - 1]) << 1;
        next[length] = code;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t length = lengths[i] & 15;
        codes[i] = length ? next[length]++ : 0;
    }
}

}
