#ifndef QYX_RARBITINPUT_H
#define QYX_RARBITINPUT_H

#include <cstdint>
#include <cstring>

namespace Qyx
{

// The packed data of one member, read most significant bit first. The bits not yet taken sit
// at the top of a 64-bit buffer, refilled eight bytes at a time straight from the packed data;
// near its end the buffer is filled with zero bits, which the decoder may peek but never
// take: taking one means the packed data ran out (Overrun).
//
// The class is a plain value: the decoder's hot loop copies it into a local, so that its
// fields live in registers, and writes it back before anything else reads it.
class RarBitInput
{
public:
    enum
    {
        // Bits a refill guarantees: one whole match (symbol, length bits, distance symbol
        // and distance bits: 15 + 5 + 15 + 16) fits.
        RefillBits = 56,
        // A pass of the fast loop refills at most twice without a test: eight bytes from the
        // next one, then eight from at most seven bytes on (a refill moves on by whole bytes
        // while the buffer has room for them), fifteen bytes in all. 15 is the least; 16 is
        // a round step.
        FastBytes = 16
    };

    RarBitInput()
        : m_next(nullptr), m_end(nullptr), m_bitBuffer(0), m_bitCount(0), m_zeroBits(0)
    {
    }

    void Start(const uint8_t* data, uint32_t size)
    {
        m_next = data;
        m_end = data + size;
        m_bitBuffer = 0;
        m_bitCount = 0;
        m_zeroBits = 0;
    }

    // At least RefillBits bits in the buffer afterwards.
    inline void Refill()
    {
        if (m_end - m_next >= 8)
            RefillFast();
        else
            RefillEnd();
    }

    // True while at least FastBytes bytes of packed data have not entered the buffer: two
    // RefillFast calls may follow, and no bit taken can lie past the end.
    static_assert(FastBytes >= 8 + 7, "two refills");
    inline bool Plenty() const
    {
        return m_end - m_next >= FastBytes;
    }

    // Refill for when Plenty() held before at most one other refill.
    inline void RefillFast()
    {
        uint64_t word;
        std::memcpy(&word, m_next, 8);
        m_bitBuffer |= BigEndian(word) >> m_bitCount;
        m_next += (63 - m_bitCount) >> 3;
        m_bitCount |= 56;
    }

    // The buffer: the next bits at its top.
    inline uint64_t Window() const
    {
        return m_bitBuffer;
    }

    inline uint32_t Peek16() const
    {
        return static_cast<uint32_t>(m_bitBuffer >> 48);
    }

    // The next count bits (0 to 32) as a number.
    inline uint32_t Peek(uint32_t count) const
    {
        return static_cast<uint32_t>((m_bitBuffer >> 32) >> (32 - count));
    }

    // The next count bits (1 to 63) as a number.
    inline uint32_t Top(uint32_t count) const
    {
        return static_cast<uint32_t>(m_bitBuffer >> (64 - count));
    }

    inline void Skip(uint32_t count)
    {
        m_bitBuffer <<= count;
        m_bitCount -= count;
    }

    inline uint32_t Take(uint32_t count)
    {
        uint32_t value = Peek(count);
        Skip(count);
        return value;
    }

    // True when at least count bits are in the buffer (zero bits included).
    inline bool Holds(uint32_t count) const
    {
        return m_bitCount >= count;
    }

    // True once a bit beyond the packed data has been taken.
    inline bool Overrun() const
    {
        return m_bitCount < m_zeroBits;
    }

    // Bytes of packed data from the one that holds the next bit on.
    uint32_t BytesLeft() const
    {
        if (Overrun())
            return 0;
        uint32_t buffered = (m_bitCount - m_zeroBits + 7) >> 3;
        return static_cast<uint32_t>(m_end - m_next) + buffered;
    }

private:
    static inline uint64_t BigEndian(uint64_t word)
    {
        return __builtin_bswap64(word);
    }

    void RefillEnd()
    {
        while (m_bitCount <= 56)
        {
            if (m_next < m_end)
                m_bitBuffer |= static_cast<uint64_t>(*m_next++) << (56 - m_bitCount);
            else
                m_zeroBits += 8;
            m_bitCount += 8;
        }
    }

    const uint8_t* m_next;      // the next byte of packed data to enter the buffer
    const uint8_t* m_end;       // the end of the packed data
    uint64_t m_bitBuffer;
    uint32_t m_bitCount;        // bits in the buffer, zero bits included
    uint32_t m_zeroBits;        // zero bits put in past the end of the data
};

}

#endif
