#ifndef QYXTOOLS_RARBITWRITER_H
#define QYXTOOLS_RARBITWRITER_H

#include <cstdint>
#include <vector>

namespace QyxTools
{

// Writes bit fields most significant bit first, as the RAR 2.0 decoder takes them.
class RarBitWriter
{
public:
    RarBitWriter();

    // The low count bits of value (count at most 24).
    void Put(uint32_t value, uint32_t count);
    // Pads the last byte with zero bits.
    void Finish();

    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint64_t BitCount() const { return static_cast<uint64_t>(m_bytes.size()) * 8 + m_pending; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_accumulator;
    uint32_t m_pending;
};

}

#endif
