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

// The longest match: the last length slot with all its extra bits set, plus 3 for a long
// match (or 2 and 1 for a repeat at a distance of 0x101 or more), plus 2 far from its source.
static_assert(RarUnpack::MaxMatchLength == s_fixed.lengthBase[27] + (1u << s_fixed.lengthBits[27]) - 1 + 3 + 2,
              "the longest match");
// What one pass of the fast loop writes from its first place must end inside the output.
static_assert(RarUnpack::FastMargin + 1 >=
                  2 + (RarUnpack::MaxMatchLength + RarUnpack::FastCopyStep - 1) / RarUnpack::FastCopyStep *
                          RarUnpack::FastCopyStep,
              "the fast loop's output margin");

// The most bits one symbol's code takes, and one whole match: main code, length bits,
// distance code and distance bits.
const uint32_t CodeBits = 15;
const uint32_t MatchBits = CodeBits + 5 + CodeBits + 16;

// A main-table entry below this is a literal byte.
const uint64_t LiteralEnd = 256u << RarDecodeTable::SymbolShift;

// The extra bits that follow each symbol's code and the value its code stands for with
// extra bits of 0: for the main code the short distances (261 to 268) and the lengths (270
// on), for the distance code the distances, for the repeat-length code the lengths. Symbols
// without a value keep 0.
struct RarCodeValues
{
    uint8_t mainBits[RarUnpack::MainCount];
    uint8_t distanceBits[RarUnpack::DistanceCount];
    uint8_t repeatBits[RarUnpack::RepeatCount];
    uint32_t mainBase[RarUnpack::MainCount];
    uint32_t distanceBase[RarUnpack::DistanceCount];
    uint32_t repeatBase[RarUnpack::RepeatCount];

    constexpr RarCodeValues()
        : mainBits(), distanceBits(), repeatBits(), mainBase(), distanceBase(), repeatBase()
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            mainBits[261 + i] = static_cast<uint8_t>(RAR_FIXED_TABLES.shortBits[i]);
            mainBase[261 + i] = RAR_FIXED_TABLES.shortBase[i] + 1;
        }
        for (int32_t i = 0; i < 28; ++i)
        {
            mainBits[270 + i] = static_cast<uint8_t>(RAR_FIXED_TABLES.lengthBits[i]);
            mainBase[270 + i] = RAR_FIXED_TABLES.lengthBase[i] + 3;
            repeatBits[i] = static_cast<uint8_t>(RAR_FIXED_TABLES.lengthBits[i]);
            repeatBase[i] = RAR_FIXED_TABLES.lengthBase[i] + 2;
        }
        for (int32_t i = 0; i < 48; ++i)
        {
            distanceBits[i] = static_cast<uint8_t>(RAR_FIXED_TABLES.distanceBits[i]);
            distanceBase[i] = RAR_FIXED_TABLES.distanceBase[i] + 1;
        }
    }
};
constexpr RarCodeValues s_values;

inline void Copy8(uint8_t* to, const uint8_t* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

inline void Copy16(uint8_t* to, const uint8_t* from)
{
    uint8_t chunk[16];
    std::memcpy(chunk, from, 16);
    std::memcpy(to, chunk, 16);
}

// The bytes a match gets beyond its length symbol's for its distance: one from 0x2000 on,
// two from 0x40000, indexed by distance >> 13 (distances go up to 0x100000).
struct RarFarBonus
{
    uint8_t bytes[256];

    constexpr RarFarBonus()
        : bytes()
    {
        for (int32_t i = 1; i < 256; ++i)
            bytes[i] = i < (0x40000 >> 13) ? 1 : 2;
    }
};
constexpr RarFarBonus s_farBonus;

inline uint32_t FarBonus(uint32_t distance)
{
    return s_farBonus.bytes[(distance >> 13) & 255];
}

// Takes a decoded code and the extra bits after it in one step; the value they stand for.
inline uint32_t TakeValue(RarBitInput& input, uint64_t entry)
{
    uint32_t taken = RarDecodeTable::Taken(entry);
    uint32_t value = input.Top(taken) + static_cast<uint32_t>(entry >> 32);
    input.Skip(taken);
    return value;
}

inline uint32_t DecodeSymbol(RarBitInput& input, const RarDecodeTable& table)
{
    uint32_t length;
    uint32_t symbol = table.Decode(input.Peek16(), length);
    input.Skip(length);
    return symbol;
}

// Copies a match whose source lies inside the output, in steps of at most FastCopyStep bytes
// that may end up to FastCopyStep - 1 bytes past it (the fast loop's margin holds them): most
// matches take one step of the loop.
inline void CopyMatchFast(uint8_t* to, uint32_t length, uint32_t distance)
{
    const uint8_t* from = to - distance;
    uint8_t* end = to + length;
    static_assert(RarUnpack::FastCopyStep == 32, "the widest step below");
    if (distance >= 16)
    {
        do
        {
            Copy16(to, from);
            Copy16(to + 16, from + 16);
            to += 32;
            from += 32;
        } while (to < end);
    }
    else if (distance >= 8)
    {
        do
        {
            Copy8(to, from);
            Copy8(to + 8, from + 8);
            to += 16;
            from += 16;
        } while (to < end);
    }
    else if (distance == 1)
    {
        uint64_t run = static_cast<uint64_t>(*from) * 0x0101010101010101ull;
        do
        {
            std::memcpy(to, &run, 8);
            std::memcpy(to + 8, &run, 8);
            to += 16;
        } while (to < end);
    }
    else
    {
        // A short repeating pattern: each word copy gets its first distance bytes right, the
        // rest is written again by the next one.
        do
        {
            Copy8(to, from);
            to += distance;
            from += distance;
        } while (to < end);
    }
}

// Copies a match whose source lies inside the output. Word copies may write up to fifteen
// bytes past the match while room allows: later symbols overwrite them.
inline void CopyMatch(uint8_t* to, uint32_t length, uint32_t distance, uint32_t room)
{
    const uint8_t* from = to - distance;
    if (distance >= 16 && room - length >= 16)
    {
        uint8_t* end = to + length;
        do
        {
            uint8_t chunk[16];
            std::memcpy(chunk, from, 16);
            std::memcpy(to, chunk, 16);
            to += 16;
            from += 16;
        } while (to < end);
    }
    else if (distance >= 8 && room - length >= 8)
    {
        uint8_t* end = to + length;
        do
        {
            uint64_t word;
            std::memcpy(&word, from, 8);
            std::memcpy(to, &word, 8);
            to += 8;
            from += 8;
        } while (to < end);
    }
    else if (distance == 1 && room - length >= 8)
    {
        // A run of one byte: eight at a time.
        uint64_t run = static_cast<uint64_t>(*from) * 0x0101010101010101ull;
        uint8_t* end = to + length;
        do
        {
            std::memcpy(to, &run, 8);
            to += 8;
        } while (to < end);
    }
    else
    {
        // Overlapping: each byte may be one this copy has just written.
        for (uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
    }
}

}

RarUnpack::RarUnpack()
    : m_window(nullptr), m_scratch(nullptr), m_scratchSize(0)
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
    Reset();
    return m_window != nullptr;
}

void RarUnpack::Free()
{
    delete[] m_window;
    m_window = nullptr;
    delete[] m_scratch;
    m_scratch = nullptr;
    m_scratchSize = 0;
    Reset();
}

void RarUnpack::Reset()
{
    m_input = RarBitInput();
    m_output = nullptr;
    m_unpackedSize = 0;
    m_unpackPos = 0;
    m_total = 0;
    m_match = MatchState();
    std::memset(m_oldLengths, 0, sizeof(m_oldLengths));
    m_audioBlock = false;
    m_channels = 1;
    m_currentChannel = 0;
    m_tablesValid = false;
    for (int32_t i = 0; i < 4; ++i)
        m_audioChannel[i].Reset();
    m_channelDelta = 0;
}

bool RarUnpack::ReadTables()
{
    m_tablesValid = false;
    RarBitInput& input = m_input;
    input.Refill();
    if (input.Overrun())
        return false;
    uint32_t header = input.Peek16();
    uint32_t tableSize;
    if (header & 0x8000)
    {
        m_audioBlock = true;
        m_channels = ((header >> 12) & 3) + 1;
        if (m_currentChannel >= m_channels)
            m_currentChannel = 0;
        input.Skip(4);
        tableSize = AudioCount * m_channels;
    }
    else
    {
        m_audioBlock = false;
        input.Skip(2);
        tableSize = LzTableSize;
    }
    if (!(header & 0x4000))
        std::memset(m_oldLengths, 0, sizeof(m_oldLengths));

    uint8_t bitLengths[BitLengthCount];
    for (int32_t i = 0; i < BitLengthCount; ++i)
    {
        input.Refill();
        bitLengths[i] = static_cast<uint8_t>(input.Take(4));
    }
    if (input.Overrun() || !m_bitLength.Build(bitLengths, BitLengthCount))
        return false;

    uint8_t lengths[MaxTableSize];
    std::memcpy(lengths, m_oldLengths, sizeof(lengths));
    uint32_t i = 0;
    while (i < tableSize)
    {
        input.Refill();
        uint32_t symbol = DecodeSymbol(input, m_bitLength);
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
            uint32_t count = input.Take(2) + 3;
            for (; count > 0 && i < tableSize; --count, ++i)
                lengths[i] = lengths[i - 1];
        }
        else
        {
            uint32_t count = symbol == 17 ? input.Take(3) + 3 : input.Take(7) + 11;
            for (; count > 0 && i < tableSize; --count, ++i)
                lengths[i] = 0;
        }
    }
    if (input.Overrun())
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
        if (!m_main.Build(lengths, MainCount, s_values.mainBits, s_values.mainBase)
            || !m_distance.Build(lengths + MainCount, DistanceCount, s_values.distanceBits, s_values.distanceBase)
            || !m_repeat.Build(lengths + MainCount + DistanceCount, RepeatCount, s_values.repeatBits,
                               s_values.repeatBase))
            return false;
    }
    std::memcpy(m_oldLengths, lengths, tableSize);
    m_tablesValid = true;
    return true;
}

void RarUnpack::CopyFromWindow(uint32_t length, uint32_t distance)
{
    uint8_t* out = m_output;
    uint32_t pos = m_unpackPos;
    // The window position of output byte 0.
    uint32_t origin = static_cast<uint32_t>(m_total);
    for (uint32_t i = 0; i < length; ++i, ++pos)
    {
        out[pos] = pos >= distance ? out[pos - distance] : m_window[(origin + pos - distance) & WindowMask];
    }
}

// Inlined into both loops: a call would put the bit buffer and the match state in memory.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool RarUnpack::ReadMatch(RarBitInput& input, uint64_t entry, MatchState& state, uint32_t& length,
                                 uint32_t& distance) const
{
    uint32_t symbol = RarDecodeTable::Symbol(entry);
    if (symbol >= 270)
    {
        length = TakeValue(input, entry);
        distance = TakeValue(input, m_distance.Entry(input.Window()));
        // Far matches are longer; looked up without branches, as distances come in any order.
        length += FarBonus(distance);
    }
    else if (symbol == 269)
    {
        input.Skip(RarDecodeTable::Taken(entry));
        return false;
    }
    else if (symbol >= 261)
    {
        distance = TakeValue(input, entry);
        length = 2;
    }
    else if (symbol == 256)
    {
        input.Skip(RarDecodeTable::Taken(entry));
        length = state.lastLength;
        distance = state.lastDistance;
    }
    else
    {
        input.Skip(RarDecodeTable::Taken(entry));
        distance = state.lastDistances[(state.ringCounter - (symbol - 256)) & 3];
        length = TakeValue(input, m_repeat.Entry(input.Window()));
        length += static_cast<uint32_t>(distance >= 0x101) + FarBonus(distance);
    }
    state.lastDistances[state.ringCounter & 3] = distance;
    ++state.ringCounter;
    state.lastDistance = distance;
    state.lastLength = length;
    return true;
}

RarUnpack::DecodeResult RarUnpack::DecodeLz()
{
    // Most of a member lies far enough from the ends of its input and output that no symbol
    // there needs their bounds checked; the last stretch goes through the checked loop.
    DecodeResult result = DecodeLzRun<true>();
    if (result == DecodeDone && m_unpackPos < m_unpackedSize)
        result = DecodeLzRun<false>();
    return result;
}

template <bool Fast>
RarUnpack::DecodeResult RarUnpack::DecodeLzRun()
{
    // The hot loop keeps the input and the positions in locals: every store into the output
    // may alias the members, which would make the compiler reload them each time.
    RarBitInput input = m_input;
    uint8_t* const out = m_output;
    const uint32_t size = m_unpackedSize;
    // The fast loop stops where two literals and the longest match, copied in whole steps,
    // might not fit any more.
    const uint32_t end = !Fast ? size : (size > FastMargin ? size - FastMargin : 0);
    const uint64_t before = m_total;
    uint32_t pos = m_unpackPos;
    MatchState state = m_match;
    DecodeResult result = DecodeDone;

    while (pos < end)
    {
        uint64_t entry;
        if constexpr (Fast)
        {
            if (!input.Plenty())
                break;
            // 56 bits hold three literals, or two and the main code of a match; a match is
            // refilled for its other codes. A code the lookup does not hold (LongCode) passes
            // for a match until it is resolved.
            input.RefillFast();
            entry = m_main.Lookup(input.Window());
            if (entry < LiteralEnd)
            {
                out[pos++] = static_cast<uint8_t>(RarDecodeTable::Symbol(entry));
                input.Skip(RarDecodeTable::Taken(entry));
                entry = m_main.Lookup(input.Window());
                if (entry < LiteralEnd)
                {
                    out[pos++] = static_cast<uint8_t>(RarDecodeTable::Symbol(entry));
                    input.Skip(RarDecodeTable::Taken(entry));
                    entry = m_main.Lookup(input.Window());
                    if (entry < LiteralEnd)
                    {
                        out[pos++] = static_cast<uint8_t>(RarDecodeTable::Symbol(entry));
                        input.Skip(RarDecodeTable::Taken(entry));
                        continue;
                    }
                }
                input.RefillFast();
            }
            if (entry == RarDecodeTable::LongCode)
            {
                entry = m_main.Entry(input.Window());
                if (entry < LiteralEnd)
                {
                    out[pos++] = static_cast<uint8_t>(RarDecodeTable::Symbol(entry));
                    input.Skip(RarDecodeTable::Taken(entry));
                    continue;
                }
            }
        }
        else
        {
            input.Refill();
            if (input.Overrun())
            {
                result = DecodeFailed;
                break;
            }
            entry = m_main.Entry(input.Window());
            if (entry < LiteralEnd)
            {
                // Literals come in runs: refilled only when the bits left might not hold the
                // next symbol, and before a match when they might not hold all of it.
                do
                {
                    out[pos++] = static_cast<uint8_t>(RarDecodeTable::Symbol(entry));
                    input.Skip(RarDecodeTable::Taken(entry));
                    if (pos >= size)
                        break;
                    if (!input.Holds(CodeBits))
                    {
                        input.Refill();
                        if (input.Overrun())
                            break;
                    }
                    entry = m_main.Entry(input.Window());
                } while (entry < LiteralEnd);
                if (pos >= size || input.Overrun())
                    continue;
                if (!input.Holds(MatchBits))
                    input.Refill();
            }
        }

        uint32_t length;
        uint32_t distance;
        if (!ReadMatch(input, entry, state, length, distance))
        {
            result = DecodeTablesRead;
            break;
        }
        // A match may not run past the member's size (the fast loop's margin holds the
        // longest), and may only reach back over bytes this dictionary really holds.
        uint32_t room = size - pos;
        if (!Fast && length > room)
        {
            result = DecodeFailed;
            break;
        }
        // Most matches lie inside this member's output (a distance of 0 wraps to the top);
        // a copy of no bytes writes only past the position.
        if (distance - 1 < pos)
        {
            if constexpr (Fast)
                CopyMatchFast(out + pos, length, distance);
            else
                CopyMatch(out + pos, length, distance, room);
            pos += length;
            continue;
        }
        if (length == 0)
            continue;
        if (distance == 0 || distance > before + pos)
        {
            result = DecodeFailed;
            break;
        }
        m_unpackPos = pos;
        CopyFromWindow(length, distance);
        pos += length;
    }
    m_input = input;
    m_unpackPos = pos;
    m_match = state;
    return result;
}

RarUnpack::DecodeResult RarUnpack::DecodeAudio()
{
    RarBitInput input = m_input;
    uint8_t* const out = m_output;
    const uint32_t size = m_unpackedSize;
    uint32_t pos = m_unpackPos;
    uint32_t channel = m_currentChannel;
    const uint32_t channels = m_channels;
    DecodeResult result = DecodeDone;

    while (pos < size)
    {
        input.Refill();
        if (input.Overrun())
        {
            result = DecodeFailed;
            break;
        }
        uint32_t symbol = DecodeSymbol(input, m_audio[channel]);
        if (symbol == 256)
        {
            result = DecodeTablesRead;
            break;
        }
        out[pos++] = m_audioChannel[channel].Decode(symbol, m_channelDelta);
        if (++channel >= channels)
            channel = 0;
    }
    m_input = input;
    m_unpackPos = pos;
    m_currentChannel = channel;
    return result;
}

void RarUnpack::KeepWindow()
{
    uint32_t count = m_unpackPos;
    const uint8_t* from = m_output;
    if (count > WindowSize)
    {
        from += count - WindowSize;
        count = WindowSize;
    }
    uint32_t at = static_cast<uint32_t>(m_total + m_unpackPos - count) & WindowMask;
    uint32_t first = WindowSize - at;
    if (first > count)
        first = count;
    std::memcpy(m_window + at, from, first);
    std::memcpy(m_window, from + first, count - first);
}

bool RarUnpack::Unpack(const uint8_t* packed, uint32_t packedSize, uint32_t unpackedSize, bool solidContinuation,
                       bool keepWindow, uint8_t* output, uint32_t& produced)
{
    produced = 0;
    if (!m_window)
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

    if (!output)
    {
        // A member nobody wants still has to be decoded for the dictionary.
        if (m_scratchSize < unpackedSize || !m_scratch)
        {
            delete[] m_scratch;
            m_scratchSize = 0;
            m_scratch = new (std::nothrow) uint8_t[unpackedSize > 0 ? unpackedSize : 1];
            if (!m_scratch)
                return false;
            m_scratchSize = unpackedSize;
        }
    }
    m_input.Start(packed, packedSize);
    m_output = output ? output : m_scratch;
    m_unpackedSize = unpackedSize;
    m_unpackPos = 0;

    bool ok = solidContinuation || ReadTables();
    while (ok && m_unpackPos < m_unpackedSize)
    {
        DecodeResult result = m_audioBlock ? DecodeAudio() : DecodeLz();
        if (result == DecodeFailed)
            ok = false;
        else if (result == DecodeTablesRead)
            ok = ReadTables();
    }
    if (ok)
    {
        // The last symbols may not run past the packed data.
        if (m_input.Overrun())
        {
            ok = false;
        }
        else if (m_input.BytesLeft() >= 5)
        {
            // Tables for the next member of a solid archive may follow.
            m_input.Refill();
            const RarDecodeTable& table = m_audioBlock ? m_audio[m_currentChannel] : m_main;
            uint32_t length;
            uint32_t symbol = table.Decode(m_input.Peek16(), length);
            if (symbol == (m_audioBlock ? 256u : 269u))
            {
                m_input.Skip(length);
                ReadTables();
            }
        }
    }
    if (ok && keepWindow)
        KeepWindow();
    else if (!ok)
        m_tablesValid = false;
    m_total += m_unpackPos;
    produced = output ? m_unpackPos : 0;
    m_input = RarBitInput();
    m_output = nullptr;
    return ok && m_unpackPos == unpackedSize;
}

}
