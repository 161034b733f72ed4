/*
 * Packs variable-width bit fields into bytes through a 32-bit accumulator that carries at most 7
 * bits between calls, so a field of 24 bits still fits.
 */
#include "tools/rar/RarBitWriter.h"

namespace QyxTools
{

RarBitWriter::RarBitWriter()
    : m_accumulator(0), m_pending(0)
{
}

void RarBitWriter::Put(uint32_t value, uint32_t count)
{
    if (count == 0)
        return;
    value &= (1u << count) - 1;
    m_accumulator = (m_accumulator << count) | value;
    m_pending += count;
    while (m_pending >= 8)
    {
        m_pending -= 8;
        m_bytes.push_back(static_cast<uint8_t>(m_accumulator >> m_pending));
    }
    m_accumulator &= (1u << m_pending) - 1;
}

void RarBitWriter::Finish()
{
    if (m_pending > 0)
        Put(0, 8 - m_pending);
}

}
