/*
 * Compresses input into RAR 2.0 packed data, block by block, as LZ matches or predicted audio
 * bytes. For each block Encode runs a parse that buffers tokens and counts symbols, builds code
 * lengths from the counts, and only then writes tables and tokens. The window, distance ring,
 * previous lengths and predictors outlive blocks and members, so they must change in step with the
 * bits written. Positions are absolute since the last Reset; subtracting m_historyBase gives an
 * index into m_history. Prices from earlier LZ tables steer the next LZ parse, before its real
 * costs are known.
 */
#include "tools/rar/RarEncoder.h"

#include "codecs/rar/RarFixedTables.h"

#include <algorithm>
#include <cstring>

#include "tools/rar/RarHuffmanBuilder.h"

namespace QyxTools
{

namespace
{

// The offsets lay the three LZ tables end to end in one array: main symbols at 0 to 297, distance
// slots at 298 to 345, repeat lengths at 346 to 373. The kinds are compared and added to as
// numbers, so KindRepeat needs its four consecutive values below KindShort.
enum
{
    KindLiteral = 0,
    KindLast = 1,           // symbol 256: the last length at the last distance
    KindRepeat = 2,         // 2 to 5: symbols 257 to 260, one of the four last distances
    KindShort = 6,          // symbols 261 to 268: length 2 at a distance up to 256
    KindLong = 7,           // symbols 270 to 297: length and distance

    DistanceOffset = RarEncoder::MainCount,
    RepeatOffset = RarEncoder::MainCount + RarEncoder::DistanceCount,
    TableMarker = 269,
    AudioMarker = 256,
    // Distances stay a little short of the window, well clear of its edge.
    MaxDistance = RarEncoder::WindowSize - 512
};

const Qyx::RarFixedTables& s_fixed = Qyx::RAR_FIXED_TABLES;

// Scans down to the last base not above value. The loop has no lower bound of its own and relies
// on the first base being no greater than any value passed in.
uint32_t LengthSlot(uint32_t value)
{
    uint32_t slot = 27;
    while (s_fixed.lengthBase[slot] > value)
        --slot;
    return slot;
}

uint32_t DistanceSlot(uint32_t value)
{
    const uint32_t* end = s_fixed.distanceBase + 48;
    // upper_bound finds the first base above value, so the entry before it is the slot whose range
    // holds value. Callers pass the distance minus one.
    return static_cast<uint32_t>(std::upper_bound(s_fixed.distanceBase, end, value) - s_fixed.distanceBase) - 1;
}

uint32_t ShortSlot(uint32_t value)
{
    uint32_t slot = 7;
    while (s_fixed.shortBase[slot] > value)
        --slot;
    return slot;
}

// The extra length a long match gets at far distances, and a repeated one too.
uint32_t LongBonus(uint32_t distance)
{
    // Both tests add up: 0x1FFF gives 0, 0x2000 gives 1 and 0x40000 gives 2. The coded length is
    // lowered by this amount, so a long match of 10 bytes at 0x40000 is sent as 10 - 3 - 2 = 5.
    return (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
}

// Adds one more step at 0x101, so a repeated distance can earn up to 3. Best and EmitMatch must
// both subtract the same bonus or the price and the written length disagree.
uint32_t RepeatBonus(uint32_t distance)
{
    return (distance >= 0x101 ? 1u : 0u) + LongBonus(distance);
}

// One step of the run-length code of a table's lengths.
struct LengthItem
{
    // 0 to 15 is a change against the old length, 16 repeats the length just before, 17 and 18 are
    // runs of zeros.
    uint8_t symbol;
    uint8_t bits;
    uint8_t extra;
};

// Walks the lengths once, taking the longest run a single item can hold at each step. Runs refer
// to the new lengths, while single items are differences from old, so both arrays need at least
// size entries.
void CodeLengths(const uint8_t* lengths, const uint8_t* old, uint32_t size, std::vector<LengthItem>& items)
{
    items.clear();
    uint32_t i = 0;
    while (i < size)
    {
        uint8_t length = lengths[i];
        if (length == 0)
        {
            uint32_t run = 1;
            while (i + run < size && lengths[i + run] == 0 && run < 138)
                ++run;
            // A run of 140 zeros becomes one item for 138, with extra 127, and two single items. A
            // run of one or two zeros falls through to the difference below.
            if (run >= 11)
            {
                items.push_back(LengthItem{18, 7, static_cast<uint8_t>(run - 11)});
                i += run;
                continue;
            }
            if (run >= 3)
            {
                items.push_back(LengthItem{17, 3, static_cast<uint8_t>(run - 3)});
                i += run;
                continue;
            }
        }
        else if (i > 0 && lengths[i - 1] == length)
        {
            // Only lengths after the first of a run can be repeated, because symbol 16 copies its
            // predecessor. Eight equal lengths give one difference, one repeat of six and one more
            // difference.
            uint32_t run = 1;
            while (i + run < size && lengths[i + run] == length && run < 6)
                ++run;
            if (run >= 3)
            {
                items.push_back(LengthItem{16, 2, static_cast<uint8_t>(run - 3)});
                i += run;
                continue;
            }
        }
        // The difference wraps modulo 16: going from an old length of 5 to 3 gives (3 - 5) & 15 =
        // 14, which leads back to 3 when added to 5 modulo 16.
        items.push_back(LengthItem{static_cast<uint8_t>((length - old[i]) & 15), 0, 0});
        ++i;
    }
}

}

RarEncoder::RarEncoder()
    : m_pairHead(1u << 16, 0), m_depth(1), m_niceLength(3), m_started(false)
{
    Reset();
}

// Forgets everything a following member could refer to. Members in m_packed stay, so indexes
// returned by earlier Encode calls keep their meaning.
void RarEncoder::Reset()
{
    m_history.clear();
    m_historyBase = 0;
    m_inserted = 0;
    m_finder.Reset();
    std::fill(m_pairHead.begin(), m_pairHead.end(), 0);
    for (int32_t i = 0; i < 4; ++i)
        m_lastDistances[i] = 0;
    m_ringCounter = 0;
    m_lastDistance = 0;
    // A zero length keeps Best from trying the symbol 256 form until a match has been emitted.
    m_lastLength = 0;
    std::memset(m_oldLengths, 0, sizeof(m_oldLengths));
    m_previousTableSize = 0;
    m_audio = false;
    m_channels = 1;
    m_channel = 0;
    for (int32_t i = 0; i < 4; ++i)
        m_predictor[i].Reset();
    m_channelDelta = 0;
    std::memset(m_lengths, 0, sizeof(m_lengths));
    std::memset(m_codes, 0, sizeof(m_codes));
    for (uint32_t i = 0; i < LzTableSize; ++i)
    {
        if (i < 256)
            m_price[i] = 8;
        else if (i == 256)
            m_price[i] = 5;
        else if (i < 261)
            m_price[i] = 6;
        else if (i < MainCount)
            m_price[i] = i < 269 ? 7 : (i == 269 ? 12 : 9);
        else
            m_price[i] = i < RepeatOffset ? 5 : 4;
    }
    m_started = false;
}

void RarEncoder::AppendHistory(const uint8_t* data, uint32_t size)
{
    // Only the last window's worth can be referred to; drop the rest now and then.
    if (m_history.size() > 2 * static_cast<size_t>(WindowSize))
    {
        size_t drop = m_history.size() - WindowSize;
        m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(drop));
        // Moving the base by the dropped amount keeps every stored absolute position valid. With
        // 0x200001 bytes held, 0x100001 go and the last 0x100000 remain, more than MaxDistance
        // reaches back.
        m_historyBase += static_cast<uint32_t>(drop);
    }
    m_history.insert(m_history.end(), data, data + size);
}

// Enters the positions before position, not position itself, so a search cannot find its own
// start. A position needs three bytes in the history, so the last two wait in m_inserted until
// more data is appended.
void RarEncoder::InsertUpTo(uint32_t position)
{
    const uint8_t* buffer = m_history.data();
    uint32_t end = m_historyBase + static_cast<uint32_t>(m_history.size());
    while (m_inserted < position && m_inserted + 3 <= end)
    {
        m_finder.Insert(buffer, m_historyBase, m_inserted);
        const uint8_t* at = buffer + (m_inserted - m_historyBase);
        // Stored plus one so that 0 can mean that the pair has not been seen.
        m_pairHead[static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8)] = m_inserted + 1;
        ++m_inserted;
    }
}

// The two ranges may overlap: at distance 1 the compare follows a run of equal bytes beyond
// position, as a byte-by-byte copy would reproduce it. The caller keeps distance within the
// history and limit within the data.
uint32_t RarEncoder::MatchLength(uint32_t position, uint32_t distance, uint32_t limit) const
{
    const uint8_t* here = m_history.data() + (position - m_historyBase);
    const uint8_t* there = here - distance;
    uint32_t length = 0;
    while (length < limit && here[length] == there[length])
        ++length;
    return length;
}

uint32_t RarEncoder::LiteralPrice(uint32_t position, uint32_t length) const
{
    const uint8_t* here = m_history.data() + (position - m_historyBase);
    uint32_t price = 0;
    for (uint32_t i = 0; i < length; ++i)
        price += m_price[here[i]];
    return price;
}

// Weighs each usable match form by the bits it saves over sending the same bytes as literals. The
// starting candidate is a literal with gain 0, so a match must save at least one bit, and on a tie
// the form tried first stays. Lengths are capped by end, so a match stays inside its block.
RarEncoder::Candidate RarEncoder::Best(uint32_t position, uint32_t end, bool withShort)
{
    Candidate best{KindLiteral, 1, 0, 0};
    uint32_t available = end - position;
    // Bytes before m_historyBase are gone, so a distance may reach neither past them nor past
    // MaxDistance.
    uint32_t reach = std::min<uint32_t>(position - m_historyBase, MaxDistance);
    auto consider = [&](int32_t kind, uint32_t length, uint32_t distance, uint32_t price)
    {
        // Signed, since a match may cost more than its literals. Three literals of 8 bits against
        // a match of 5 gain 24 - 5 = 19.
        int32_t gain = static_cast<int32_t>(LiteralPrice(position, length)) - static_cast<int32_t>(price);
        if (gain > best.gain)
            best = Candidate{kind, length, distance, gain};
    };

    // Symbol 256 carries no length or distance, so the whole previous length must match and fit; a
    // shorter match cannot be sent this way.
    if (m_lastLength >= 2 && m_lastLength <= available && m_lastDistance >= 1 && m_lastDistance <= reach
        && MatchLength(position, m_lastDistance, m_lastLength) == m_lastLength)
        consider(KindLast, m_lastLength, m_lastDistance, m_price[256]);

    for (uint32_t k = 1; k <= 4; ++k)
    {
        // k = 1 is the newest distance, since m_ringCounter points at the slot to be written next.
        // A slot that is still 0 has not been filled.
        uint32_t distance = m_lastDistances[(m_ringCounter - k) & 3];
        if (distance == 0 || distance > reach)
            continue;
        uint32_t bonus = RepeatBonus(distance);
        // The cap leaves at most 257 + bonus - 2 - bonus = 255 for the length slot, and the check
        // below stops the subtraction from wrapping under zero.
        uint32_t length = MatchLength(position, distance, std::min<uint32_t>(available, 257 + bonus));
        if (length < 2 + bonus)
            continue;
        uint32_t slot = LengthSlot(length - 2 - bonus);
        consider(KindRepeat + static_cast<int32_t>(k) - 1, length, distance,
                 m_price[256 + k] + m_price[RepeatOffset + slot] + s_fixed.lengthBits[slot]);
    }

    uint32_t distance = 0;
    // The search may go to 260 because the bonus, at most 2, is known only once the distance is.
    // The length is then cut to what that distance allows, and a far match too short to be coded
    // is passed over.
    uint32_t length = m_finder.Find(m_history.data(), m_historyBase, position, std::min<uint32_t>(available, MaxLength + 2),
                                    m_historyBase, reach, m_depth, m_niceLength, distance);
    if (length >= 3)
    {
        uint32_t bonus = LongBonus(distance);
        length = std::min(length, MaxLength + bonus);
        if (length >= 3 + bonus)
        {
            uint32_t lengthSlot = LengthSlot(length - 3 - bonus);
            uint32_t distanceSlot = DistanceSlot(distance - 1);
            consider(KindLong, length, distance,
                     m_price[270 + lengthSlot] + s_fixed.lengthBits[lengthSlot] + m_price[DistanceOffset + distanceSlot]
                         + s_fixed.distanceBits[distanceSlot]);
        }
    }

    if (withShort && available >= 2)
    {
        const uint8_t* here = m_history.data() + (position - m_historyBase);
        uint32_t link = m_pairHead[static_cast<uint32_t>(here[0]) | (static_cast<uint32_t>(here[1]) << 8)];
        // The table is indexed by the exact byte pair, so a live entry needs no compare. Entries
        // older than the base are stale after a trim and are refused here.
        if (link != 0 && link - 1 >= m_historyBase && link - 1 < position)
        {
            uint32_t shortDistance = position - (link - 1);
            if (shortDistance <= 256)
            {
                uint32_t slot = ShortSlot(shortDistance - 1);
                consider(KindShort, 2, shortDistance, m_price[261 + slot] + s_fixed.shortBits[slot]);
            }
        }
    }
    return best;
}

// Turns the chosen candidate into a token, counts its symbols for the coming tables and updates
// the match state. Slots are worked out again with the same subtractions as in Best. The first
// extra bits belong to the main symbol, the second ones to the distance or repeat-length slot.
void RarEncoder::EmitMatch(const Candidate& candidate)
{
    Token token{0, 0, 0, 0, 0, 0};
    uint32_t length = candidate.length;
    uint32_t distance = candidate.distance;
    if (candidate.kind == KindLast)
    {
        token.symbol = 256;
    }
    else if (candidate.kind >= KindRepeat && candidate.kind < KindShort)
    {
        token.symbol = static_cast<uint16_t>(257 + candidate.kind - KindRepeat);
        // A repeated match sends its length through the repeat table, so the slot and its extra
        // bits go in the second fields and the first ones stay empty.
        uint32_t value = length - 2 - RepeatBonus(distance);
        uint32_t slot = LengthSlot(value);
        token.second = static_cast<uint16_t>(slot);
        token.secondBits = static_cast<uint8_t>(s_fixed.lengthBits[slot]);
        token.secondExtra = value - s_fixed.lengthBase[slot];
        ++m_frequency[RepeatOffset + slot];
    }
    else if (candidate.kind == KindShort)
    {
        uint32_t slot = ShortSlot(distance - 1);
        token.symbol = static_cast<uint16_t>(261 + slot);
        token.firstBits = static_cast<uint8_t>(s_fixed.shortBits[slot]);
        token.firstExtra = distance - 1 - s_fixed.shortBase[slot];
    }
    else
    {
        uint32_t value = length - 3 - LongBonus(distance);
        uint32_t lengthSlot = LengthSlot(value);
        uint32_t distanceSlot = DistanceSlot(distance - 1);
        token.symbol = static_cast<uint16_t>(270 + lengthSlot);
        token.firstBits = static_cast<uint8_t>(s_fixed.lengthBits[lengthSlot]);
        token.firstExtra = value - s_fixed.lengthBase[lengthSlot];
        token.second = static_cast<uint16_t>(distanceSlot);
        token.secondBits = static_cast<uint8_t>(s_fixed.distanceBits[distanceSlot]);
        token.secondExtra = distance - 1 - s_fixed.distanceBase[distanceSlot];
        ++m_frequency[DistanceOffset + distanceSlot];
    }
    ++m_frequency[token.symbol];
    m_tokens.push_back(token);

    // The decoder pushes every match's distance, whatever form it came in.
    m_lastDistances[m_ringCounter & 3] = distance;
    ++m_ringCounter;
    m_lastDistance = distance;
    m_lastLength = length;
}

void RarEncoder::ParseLz(uint32_t position, uint32_t end)
{
    while (position < end)
    {
        InsertUpTo(position);
        // Searches after InsertUpTo, so that matches starting just before position are in reach.
        Candidate candidate = Best(position, end, true);
        // Lazy step: a better match one byte on wins over a short one here.
        if (candidate.kind == KindLong && candidate.length < 32 && position + 1 < end)
        {
            InsertUpTo(position + 1);
            Candidate next = Best(position + 1, end, false);
            // Only the kind changes. The better match is not emitted here; the next turn of the
            // loop searches again at that byte, this time with the short form included.
            if (next.gain > candidate.gain)
                candidate.kind = KindLiteral;
        }
        if (candidate.kind == KindLiteral)
        {
            uint8_t byte = m_history[position - m_historyBase];
            m_tokens.push_back(Token{byte, 0, 0, 0, 0, 0});
            ++m_frequency[byte];
            ++position;
        }
        else
        {
            EmitMatch(candidate);
            position += candidate.length;
        }
    }
    // Catches up with the bytes the last match skipped. m_inserted then lags the block end by two
    // at most, so a later trim in AppendHistory cannot cut away positions not yet entered.
    InsertUpTo(end);
}

void RarEncoder::ParseAudio(uint32_t position, uint32_t end)
{
    // Reading audio tables moves a channel beyond the new count back to the first.
    if (m_channel >= m_channels)
        m_channel = 0;
    // m_channel carries over between blocks, since a block may end mid-frame: with two channels,
    // five bytes from channel 0 leave the next block starting on channel 1.
    for (; position < end; ++position)
    {
        uint8_t byte = m_history[position - m_historyBase];
        uint32_t symbol = m_predictor[m_channel].Encode(byte, m_channelDelta);
        m_tokens.push_back(Token{static_cast<uint16_t>(symbol), static_cast<uint16_t>(m_channel), 0, 0, 0, 0});
        // Each channel has its own table of 257 counts. m_channelDelta, by contrast, is one value
        // shared by all channels.
        ++m_frequency[AudioCount * m_channel + symbol];
        if (++m_channel >= m_channels)
            m_channel = 0;
    }
    // Audio bytes enter the search too, so a later LZ block can match against them.
    InsertUpTo(end);
}

void RarEncoder::BuildBlockTables(bool audio, uint32_t channels, uint8_t* lengths, uint32_t& size)
{
    // Every table keeps a code for the marker of the next tables.
    if (audio)
    {
        size = AudioCount * channels;
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            // Counted in every channel's table, because the next marker is coded on whichever
            // channel the block stops at.
            ++m_frequency[AudioCount * channel + AudioMarker];
            RarHuffmanBuilder::BuildLengths(m_frequency + AudioCount * channel, AudioCount, 15, lengths + AudioCount * channel);
        }
    }
    else
    {
        size = LzTableSize;
        ++m_frequency[TableMarker];
        RarHuffmanBuilder::BuildLengths(m_frequency, MainCount, 15, lengths);
        RarHuffmanBuilder::BuildLengths(m_frequency + DistanceOffset, DistanceCount, 15, lengths + DistanceOffset);
        RarHuffmanBuilder::BuildLengths(m_frequency + RepeatOffset, RepeatCount, 15, lengths + RepeatOffset);
    }
}

// Must run before WriteTables, while m_audio, m_codes and m_lengths still describe the tables the
// decoder holds.
void RarEncoder::WriteMarker(RarBitWriter& writer, uint32_t channel)
{
    uint32_t symbol = m_audio ? AudioCount * channel + AudioMarker : static_cast<uint32_t>(TableMarker);
    writer.Put(m_codes[symbol], m_lengths[symbol]);
}

// Codes the lengths in up to two ways, writes the cheaper one, then makes the new tables current
// for WriteTokens and the next marker.
void RarEncoder::WriteTables(RarBitWriter& writer, bool audio, uint32_t channels, const uint8_t* lengths, uint32_t size)
{
    // Lengths go as changes to the previous ones or from scratch, whichever is shorter. The
    // previous ones are only used where every decoder agrees on them: within the size of
    // the last tables.
    static const uint8_t zeros[MaxTableSize] = {};
    std::vector<LengthItem> options[2];
    uint8_t bitLengths[2][BitLengthCount];
    uint64_t cost[2] = {~0ull, ~0ull};
    for (int32_t keep = 0; keep < 2; ++keep)
    {
        // A skipped option keeps its maximum cost and cannot win. Four audio channels need 1028
        // lengths, so after an LZ table of 374 they are sent from scratch.
        if (keep && (m_previousTableSize == 0 || size > m_previousTableSize))
            continue;
        CodeLengths(lengths, keep ? m_oldLengths : zeros, size, options[keep]);
        uint32_t frequency[BitLengthCount] = {};
        for (const LengthItem& item : options[keep])
            ++frequency[item.symbol];
        // Limited to 15 because each of these lengths is written in 4 bits below. Those 19 fields
        // are the same size for both options, so the cost leaves them out.
        RarHuffmanBuilder::BuildLengths(frequency, BitLengthCount, 15, bitLengths[keep]);
        cost[keep] = 0;
        for (const LengthItem& item : options[keep])
            cost[keep] += bitLengths[keep][item.symbol] + item.bits;
    }
    int32_t keep = cost[1] < cost[0] ? 1 : 0;

    if (audio)
    {
        writer.Put(1, 1);
        writer.Put(static_cast<uint32_t>(keep), 1);
        writer.Put(channels - 1, 2);
    }
    else
    {
        writer.Put(0, 1);
        writer.Put(static_cast<uint32_t>(keep), 1);
    }
    uint32_t bitCodes[BitLengthCount];
    RarHuffmanBuilder::BuildCodes(bitLengths[keep], BitLengthCount, bitCodes);
    for (int32_t i = 0; i < BitLengthCount; ++i)
        writer.Put(bitLengths[keep][i], 4);
    for (const LengthItem& item : options[keep])
    {
        writer.Put(bitCodes[item.symbol], bitLengths[keep][item.symbol]);
        writer.Put(item.extra, item.bits);
    }

    // When the old lengths are kept, entries past size survive in the array, but the smaller
    // m_previousTableSize bars later tables from being coded against them.
    if (!keep)
        std::memset(m_oldLengths, 0, sizeof(m_oldLengths));
    std::memcpy(m_oldLengths, lengths, size);
    m_previousTableSize = size;
    m_audio = audio;
    if (audio)
        m_channels = channels;

    std::memset(m_lengths, 0, sizeof(m_lengths));
    std::memcpy(m_lengths, lengths, size);
    if (audio)
    {
        for (uint32_t channel = 0; channel < channels; ++channel)
            RarHuffmanBuilder::BuildCodes(m_lengths + AudioCount * channel, AudioCount, m_codes + AudioCount * channel);
    }
    else
    {
        RarHuffmanBuilder::BuildCodes(m_lengths, MainCount, m_codes);
        RarHuffmanBuilder::BuildCodes(m_lengths + DistanceOffset, DistanceCount, m_codes + DistanceOffset);
        RarHuffmanBuilder::BuildCodes(m_lengths + RepeatOffset, RepeatCount, m_codes + RepeatOffset);
        // A symbol without a code gets a high but finite price, so the next block can still choose
        // it when it pays. Audio tables leave the prices alone, and a later LZ block uses those of
        // the last LZ tables.
        for (uint32_t i = 0; i < LzTableSize; ++i)
            m_price[i] = m_lengths[i] ? m_lengths[i] : (i < MainCount ? 14 : 10);
    }
}

// Writes main code, its extra bits, second code and its extra bits, in that order. Put ignores a
// zero count, so literals and symbol 256 write just their code.
void RarEncoder::WriteTokens(RarBitWriter& writer)
{
    for (const Token& token : m_tokens)
    {
        if (m_audio)
        {
            uint32_t symbol = AudioCount * token.second + token.symbol;
            writer.Put(m_codes[symbol], m_lengths[symbol]);
            continue;
        }
        writer.Put(m_codes[token.symbol], m_lengths[token.symbol]);
        writer.Put(token.firstExtra, token.firstBits);
        if (token.symbol >= 270)
            writer.Put(m_codes[DistanceOffset + token.second], m_lengths[DistanceOffset + token.second]);
        else if (token.symbol > 256 && token.symbol < 261)
            writer.Put(m_codes[RepeatOffset + token.second], m_lengths[RepeatOffset + token.second]);
        writer.Put(token.secondExtra, token.secondBits);
    }
}

void RarEncoder::CloseMember()
{
    // unar reads a little past the last symbol and fails when the data ends there. Two zero
    // bytes give it room and stay below the five after which a decoder looks for the next
    // member's tables.
    m_writer.Finish();
    m_writer.Put(0, 16);
    m_packed.push_back(std::vector<uint8_t>());
    m_packed.back().swap(m_writer.Bytes());
    m_writer = RarBitWriter();
}

// Compresses one member and appends it to m_packed. The data is copied into the history first, and
// the parses read it from there.
size_t RarEncoder::Encode(const uint8_t* data, uint32_t size, const RarEncodeOptions& options)
{
    bool continuation = m_started;
    AppendHistory(data, size);
    uint32_t end = m_historyBase + static_cast<uint32_t>(m_history.size());
    // The new bytes are the tail of the history, so everything before position is dictionary from
    // earlier members.
    uint32_t position = end - size;
    bool audio = options.audioChannels > 0;
    // Values outside the range are clamped: 7 channels become 4. Zero or less selects LZ, where
    // the count of 1 is not used.
    uint32_t channels = static_cast<uint32_t>(std::min(std::max(options.audioChannels, 1), 4));
    uint32_t blockSize = std::max<uint32_t>(options.blockSize, 1);
    m_depth = std::max(options.chainDepth, 1);
    m_niceLength = std::max<uint32_t>(options.niceLength, 3);
    size_t index = m_packed.size();

    bool first = true;
    uint8_t lengths[MaxTableSize];
    while (first || position < end)
    {
        // With the default block size, a member of 600 KiB is cut into blocks of 256, 256 and 88
        // KiB.
        uint32_t blockEnd = position + std::min(blockSize, end - position);
        // The marker before this block's tables is read on the channel where the last block
        // stopped, before the parse below moves on.
        uint32_t markerChannel = m_channel;
        m_tokens.clear();
        // Counts start from zero in each block, as its tables are built from its own tokens alone.
        std::memset(m_frequency, 0, sizeof(m_frequency));
        if (audio)
        {
            m_channels = channels;
            ParseAudio(position, blockEnd);
        }
        else
        {
            ParseLz(position, blockEnd);
        }
        uint32_t tableSize = 0;
        BuildBlockTables(audio, channels, lengths, tableSize);

        // Every block after the first of the dictionary opens with the marker, coded with
        // the tables before, and then its own tables. A continuing member starts that way
        // too (unar looks for its tables there; the reader also takes them at the end of
        // the member before).
        if (!first || continuation)
            WriteMarker(m_writer, markerChannel);
        WriteTables(m_writer, audio, channels, lengths, tableSize);
        WriteTokens(m_writer);
        position = blockEnd;
        first = false;
    }
    CloseMember();
    m_started = true;
    return index;
}

}
