#ifndef QYXTOOLS_RARHUFFMANBUILDER_H
#define QYXTOOLS_RARHUFFMANBUILDER_H

#include <cstdint>

namespace QyxTools
{

// Code lengths and canonical codes for the RAR 2.0 Huffman tables.
class RarHuffmanBuilder
{
public:
    // Lengths of at most maxLength bits for count symbols from their frequencies. At least
    // two symbols always get a code, so every code is complete (a one-symbol code leaves half
    // of the code space empty, which decoders treat differently).
    static void BuildLengths(const uint32_t* frequencies, int32_t count, uint32_t maxLength, uint8_t* lengths);

    // The canonical codes for the lengths: shorter codes first, within a length by symbol.
    static void BuildCodes(const uint8_t* lengths, int32_t count, uint32_t* codes);
};

}

#endif
