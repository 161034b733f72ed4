#include "codecs/rar/RarUnpack.h"

#include "codecs/rar/RarFixedTables.h"

#include <cstring>
#include <new>

namespace Qyx
{

namespace
{

const RarFixedTables& s_fixed = RAR_FIXED_TABLES;
static_assert(s_fixed.shortBase[7] == 192, "short distance bases");

// The window must never hold more unflushed bytes than this (longest match and some slack).
const uint32_t FlushMargin = 270;

}

RarUnpack::RarUnpack()
    : m_window(nullptr), m_input(nullptr)
{
    Reset();
}

RarUnpack::~RarUnpack()
{
    Free();
}

bool RarUnpack::Allocate()
{
    if (!m_window)
        m_window = new (std::nothrow) uint8_t[WindowSize];
    if (!m_input)
        m_input = new (std::nothrow) uint8_t[InputSize + InputGuard]();
    Reset();
    return m_window && m_input;
}

void RarUnpack::Free()
{
    delete[] m_window;
    m_window = nullptr;
    delete[] m_input;
    m_input = nullptr;
    Reset();
}

void RarUnpack::Reset()
{
    m_inAddr = 0;
    m_inBit = 0;
    m_readTop = 0;
    m_packed = nullptr;
    m_packedLeft = 0;
    m_unpackPos = 0;
    m_writePos = 0;
    m_remaining = -1;
    m_total = 0;
    m_output = nullptr;
    m_outputSize = 0;
    m_produced = 0;
    m_outputFull = false;
    for (int32_t i = 0; i < 4; ++i)
        m_lastDistances[i] = 0;
    m_ringCounter = 0;
    m_lastDistance = 0;
    m_lastLength = 0;
    std::memset(m_oldLengths, 0, sizeof(m_oldLengths));
    m_audioBlock = false;
    m_channels = 1;
    m_currentChannel = 0;
    m_tablesValid = false;
    for (int32_t i = 0; i < 4; ++i)
        m_audioChannel[i].Reset();
    m_channelDelta = 0;
}

bool RarUnpack::InputOverrun() const
{
    return m_inAddr > m_readTop || (m_inAddr == m_readTop && m_inBit > 0);
}

bool RarUnpack::RefillInput()
{
    if (InputOverrun())
        return false;
    if (m_packedLeft > 0 && m_inAddr + InputGuard > m_readTop)
    {
        uint32_t keep = m_readTop - m_inAddr;
        std::memmove(m_input, m_input + m_inAddr, keep);
        uint32_t count = InputSize - keep;
        if (count > m_packedLeft)
            count = m_packedLeft;
        std::memcpy(m_input + keep, m_packed, count);
        m_packed += count;
        m_packedLeft -= count;
        m_readTop = keep + count;
        m_inAddr = 0;
        std::memset(m_input + m_readTop, 0, InputGuard);
    }
    return true;
}

inline uint32_t RarUnpack::Peek16() const
{
    const uint8_t* at = m_input + m_inAddr;
    uint32_t value = (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16)
                   | (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
    return ((value << m_inBit) >> 16) & 0xFFFF;
}

inline void RarUnpack::Skip(uint32_t bits)
{
    m_inBit += bits;
    m_inAddr += m_inBit >> 3;
    m_inBit &= 7;
}

inline uint32_t RarUnpack::DecodeSymbol(const RarDecodeTable& table)
{
    uint32_t length;
    uint32_t symbol = table.Decode(Peek16(), length);
    Skip(length);
    return symbol;
}

bool RarUnpack::ReadTables()
{
    m_tablesValid = false;
    if (!RefillInput())
        return false;
    uint32_t header = Peek16();
    uint32_t tableSize;
    if (header & 0x8000)
    {
        m_audioBlock = true;
        m_channels = ((header >> 12) & 3) + 1;
        if (m_currentChannel >= m_channels)
            m_currentChannel = 0;
        Skip(4);
        tableSize = AudioCount * m_channels;
    }
    else
    {
        m_audioBlock = false;
        Skip(2);
        tableSize = LzTableSize;
    }
    if (!(header & 0x4000))
        std::memset(m_oldLengths, 0, sizeof(m_oldLengths));

    // Header and bit lengths take 10 bytes, well inside the refilled input and its guard.
    uint8_t bitLengths[BitLengthCount];
    for (int32_t i = 0; i < BitLengthCount; ++i)
    {
        bitLengths[i] = static_cast<uint8_t>(Peek16() >> 12);
        Skip(4);
    }
    if (InputOverrun() || !m_bitLength.Build(bitLengths, BitLengthCount))
        return false;

    uint8_t lengths[MaxTableSize];
    std::memcpy(lengths, m_oldLengths, sizeof(lengths));
    uint32_t i = 0;
    while (i < tableSize)
    {
        if (m_inAddr + InputGuard > m_readTop && !RefillInput())
            return false;
        uint32_t symbol = DecodeSymbol(m_bitLength);
        if (symbol < 16)
        {
            lengths[i] = static_cast<uint8_t>((m_oldLengths[i] + symbol) & 15);
            ++i;
        }
        else if (symbol == 16)
        {
            // Repeats the length before; there is none before the first.
            if (i == 0)
                return false;
            uint32_t count = (Peek16() >> 14) + 3;
            Skip(2);
            for (; count > 0 && i < tableSize; --count, ++i)
                lengths[i] = lengths[i - 1];
        }
        else
        {
            uint32_t count;
            if (symbol == 17)
            {
                count = (Peek16() >> 13) + 3;
                Skip(3);
            }
            else
            {
                count = (Peek16() >> 9) + 11;
                Skip(7);
            }
            for (; count > 0 && i < tableSize; --count, ++i)
                lengths[i] = 0;
        }
    }
    if (InputOverrun())
        return false;

    if (m_audioBlock)
    {
        for (uint32_t channel = 0; channel < m_channels; ++channel)
        {
            if (!m_audio[channel].Build(lengths + AudioCount * channel, AudioCount))
                return false;
        }
    }
    else
    {
        if (!m_main.Build(lengths, MainCount) || !m_distance.Build(lengths + MainCount, DistanceCount)
            || !m_repeat.Build(lengths + MainCount + DistanceCount, RepeatCount))
            return false;
    }
    std::memcpy(m_oldLengths, lengths, tableSize);
    m_tablesValid = true;
    return true;
}

void RarUnpack::Flush()
{
    uint32_t count = (m_unpackPos - m_writePos) & WindowMask;
    if (m_output && count > 0)
    {
        if (static_cast<uint64_t>(m_produced) + count > m_outputSize)
        {
            m_outputFull = true;
        }
        else
        {
            uint32_t first = WindowSize - m_writePos;
            if (first > count)
                first = count;
            std::memcpy(m_output + m_produced, m_window + m_writePos, first);
            std::memcpy(m_output + m_produced + first, m_window, count - first);
            m_produced += count;
        }
    }
    m_writePos = m_unpackPos;
}

bool RarUnpack::Unpack(const uint8_t* packed, uint32_t packedSize, uint32_t unpackedSize, bool solidContinuation,
                       uint8_t* output, uint32_t& produced)
{
    produced = 0;
    if (!m_window || !m_input)
        return false;
    if (solidContinuation)
    {
        // Nothing before this member was decoded (or its tables were broken).
        if (!m_tablesValid)
            return false;
    }
    else
    {
        Reset();
    }
    m_packed = packed;
    m_packedLeft = packedSize;
    m_inAddr = 0;
    m_inBit = 0;
    m_readTop = 0;
    m_output = output;
    m_outputSize = output ? unpackedSize : 0;
    m_produced = 0;
    m_outputFull = false;

    RefillInput();
    if (!solidContinuation && !ReadTables())
        return false;

    // The hot loop keeps the input and window positions in locals: every store into the
    // window may alias the members, which would make the compiler reload them each time.
    uint8_t* const window = m_window;
    const uint8_t* const input = m_input;
    uint32_t addr = m_inAddr;
    uint32_t bit = m_inBit;
    uint32_t unpack = m_unpackPos;
    uint32_t writePos = m_writePos;
    int32_t refillAt = static_cast<int32_t>(m_readTop) - InputGuard;
    bool audio = m_audioBlock;
    uint32_t channel = m_currentChannel;
    uint32_t channels = m_channels;
    const int64_t startRemaining = static_cast<int64_t>(unpackedSize) - 1;
    int64_t remaining = startRemaining;
    const uint64_t totalBase = m_total;
    bool ok = true;

    auto peek = [&]() -> uint32_t
    {
        const uint8_t* at = input + addr;
        uint32_t value = (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16)
                       | (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
        return ((value << bit) >> 16) & 0xFFFF;
    };
    auto skip = [&](uint32_t bits)
    {
        bit += bits;
        addr += bit >> 3;
        bit &= 7;
    };
    auto decode = [&](const RarDecodeTable& table) -> uint32_t
    {
        uint32_t length;
        uint32_t symbol = table.Decode(peek(), length);
        skip(length);
        return symbol;
    };
    auto extra = [&](uint32_t bits) -> uint32_t
    {
        if (bits == 0)
            return 0;
        uint32_t value = peek() >> (16 - bits);
        skip(bits);
        return value;
    };
    auto store = [&]()
    {
        m_inAddr = addr;
        m_inBit = bit;
        m_unpackPos = unpack;
        m_currentChannel = channel;
    };
    auto load = [&]()
    {
        addr = m_inAddr;
        bit = m_inBit;
        refillAt = static_cast<int32_t>(m_readTop) - InputGuard;
        audio = m_audioBlock;
        channel = m_currentChannel;
        channels = m_channels;
    };

    while (remaining >= 0)
    {
        unpack &= WindowMask;
        if (static_cast<int32_t>(addr) > refillAt)
        {
            store();
            if (!RefillInput())
            {
                ok = false;
                break;
            }
            load();
        }
        if (((writePos - unpack) & WindowMask) < FlushMargin && writePos != unpack)
        {
            store();
            Flush();
            writePos = m_writePos;
            if (m_outputFull)
                break;
        }

        if (audio)
        {
            uint32_t symbol = decode(m_audio[channel]);
            if (symbol == 256)
            {
                store();
                if (!ReadTables())
                {
                    ok = false;
                    break;
                }
                load();
                continue;
            }
            window[unpack++] = m_audioChannel[channel].Decode(symbol, m_channelDelta);
            if (++channel >= channels)
                channel = 0;
            --remaining;
            continue;
        }

        uint32_t symbol = decode(m_main);
        if (symbol < 256)
        {
            window[unpack++] = static_cast<uint8_t>(symbol);
            --remaining;
            continue;
        }

        uint32_t length;
        uint32_t distance;
        if (symbol >= 270)
        {
            symbol -= 270;
            length = s_fixed.lengthBase[symbol] + 3 + extra(s_fixed.lengthBits[symbol]);
            uint32_t slot = decode(m_distance);
            distance = s_fixed.distanceBase[slot] + 1 + extra(s_fixed.distanceBits[slot]);
            if (distance >= 0x2000)
            {
                ++length;
                if (distance >= 0x40000)
                    ++length;
            }
        }
        else if (symbol == 269)
        {
            store();
            if (!ReadTables())
            {
                ok = false;
                break;
            }
            load();
            continue;
        }
        else if (symbol == 256)
        {
            length = m_lastLength;
            distance = m_lastDistance;
        }
        else if (symbol < 261)
        {
            distance = m_lastDistances[(m_ringCounter - (symbol - 256)) & 3];
            uint32_t slot = decode(m_repeat);
            length = s_fixed.lengthBase[slot] + 2 + extra(s_fixed.lengthBits[slot]);
            if (distance >= 0x101)
            {
                ++length;
                if (distance >= 0x2000)
                {
                    ++length;
                    if (distance >= 0x40000)
                        ++length;
                }
            }
        }
        else
        {
            symbol -= 261;
            distance = s_fixed.shortBase[symbol] + 1 + extra(s_fixed.shortBits[symbol]);
            length = 2;
        }

        m_lastDistances[m_ringCounter & 3] = distance;
        ++m_ringCounter;
        m_lastDistance = distance;
        m_lastLength = length;
        if (length == 0)
            continue;

        // A match may only reach back over bytes this dictionary really holds.
        uint64_t held = totalBase + static_cast<uint64_t>(startRemaining - remaining);
        if (distance == 0 || distance > held)
        {
            ok = false;
            break;
        }
        remaining -= length;

        uint32_t source = (unpack - distance) & WindowMask;
        if (source + length <= WindowSize && unpack + length <= WindowSize)
        {
            uint8_t* to = window + unpack;
            const uint8_t* from = window + source;
            if (source > unpack)
            {
                // Only the longest distances wrap this way; the source runs ahead.
                std::memmove(to, from, length);
            }
            else if (distance >= 8)
            {
                uint32_t left = length;
                while (left >= 8)
                {
                    std::memcpy(to, from, 8);
                    to += 8;
                    from += 8;
                    left -= 8;
                }
                while (left > 0)
                {
                    *to++ = *from++;
                    --left;
                }
            }
            else
            {
                for (uint32_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
            unpack += length;
        }
        else
        {
            for (uint32_t i = 0; i < length; ++i)
            {
                window[unpack] = window[source];
                unpack = (unpack + 1) & WindowMask;
                source = (source + 1) & WindowMask;
            }
        }
    }
    unpack &= WindowMask;
    store();
    m_total = totalBase + static_cast<uint64_t>(startRemaining - remaining);

    if (ok && !m_outputFull)
    {
        // The last symbols may not run past the packed data.
        if (!RefillInput())
        {
            ok = false;
        }
        else if (m_readTop - m_inAddr >= 5)
        {
            // Tables for the next member of a solid archive may follow.
            const RarDecodeTable& table = m_audioBlock ? m_audio[m_currentChannel] : m_main;
            uint32_t length;
            uint32_t symbol = table.Decode(Peek16(), length);
            if (symbol == (m_audioBlock ? 256u : 269u))
            {
                Skip(length);
                ReadTables();
            }
        }
    }
    Flush();
    produced = m_produced;
    if (m_outputFull || (output && m_produced != unpackedSize))
        ok = false;
    m_packed = nullptr;
    m_packedLeft = 0;
    m_output = nullptr;
    return ok;
}

}
