// The decode table answers short codes from a lookup on the first bits; it must give the
// very symbols and lengths of the plain search over the length limits, for every 16-bit
// input, whatever the code lengths.

#include <gtest/gtest.h>

#include <random>

#include "codecs/rar/RarDecodeTable.h"
#include "tools/rar/RarHuffmanBuilder.h"

namespace
{

// The search as the format defines it.
struct PlainTable
{
    // limit[l] is the first 16-bit input, code bits at the top, that lies past the codes of length
    // l or shorter; start[l] is the place in symbols of the first symbol with length l.
    uint32_t limit[16];
    uint32_t start[16];
    // Ordered by code length, then by symbol number. Places beyond the coded symbols stay 0.
    std::vector<uint16_t> symbols;

    explicit PlainTable(const std::vector<uint8_t>& lengths)
        : symbols(lengths.size(), 0)
    {
        uint32_t count[16] = {};
        for (uint8_t length : lengths)
            ++count[length & 15];
        // Length 0 means the symbol has no code. Left in, these symbols would shift start for all
        // the real lengths.
        count[0] = 0;
        uint32_t n = 0;
        limit[0] = 0;
        start[0] = 0;
        for (int32_t l = 1; l < 16; ++l)
        {
            n = 2 * (n + count[l]);
            // A code that fills the whole space would give 0x10000. The cap at 0xFFFF loses
            // nothing, as Decode clears the lowest bit and so compares at most 0xFFFE. For lengths
            // {0, 0, 3, 0}, limit[3] is 2 << 12 = 0x2000.
            limit[l] = std::min<uint32_t>(n << (15 - l), 0xFFFF);
            start[l] = start[l - 1] + count[l - 1];
        }
        size_t next = 0;
        for (int32_t l = 1; l < 16; ++l)
        {
            for (size_t i = 0; i < lengths.size(); ++i)
            {
                if ((lengths[i] & 15) == l)
                    symbols[next++] = static_cast<uint16_t>(i);
            }
        }
    }

    uint32_t Decode(uint32_t bits, uint32_t& length) const
    {
        // Codes have at most 15 bits, so the last of the 16 bits cannot matter.
        uint32_t b = bits & 0xFFFE;
        uint32_t l = 1;
        while (l < 15 && b >= limit[l])
            ++l;
        length = l;
        // The loop has passed limit[l - 1], so the subtraction cannot go below zero. With lengths
        // {0, 0, 3, 0}, input 0x1234 stops at length 3 and index 0, which is symbol 2.
        uint32_t index = ((b - limit[l - 1]) >> (16 - l)) + start[l];
        // Input in unused code space runs on to length 15 and may point past the symbols. In the
        // same example 0x4000 gives index 0x1001, which becomes 0, so the answer is symbol 2 with
        // length 15.
        if (index >= symbols.size())
            index = 0;
        return symbols[index];
    }
};

void ExpectSameAsPlainSearch(const std::vector<uint8_t>& lengths)
{
    Qyx::RarDecodeTable table;
    // A refused table ends this helper but not the calling test, which goes on with its next code.
    ASSERT_TRUE(table.Build(lengths.data(), static_cast<int32_t>(lengths.size())));
    PlainTable plain(lengths);
    for (uint32_t bits = 0; bits < 0x10000; ++bits)
    {
        uint32_t length = 0;
        uint32_t plainLength = 0;
        uint32_t symbol = table.Decode(bits, length);
        uint32_t plainSymbol = plain.Decode(bits, plainLength);
        if (symbol != plainSymbol || length != plainLength)
        {
            // FAIL returns at once, so a wrong table gives one message and not up to 65536.
            FAIL() << "bits " << bits << ": " << symbol << "/" << length << " instead of " << plainSymbol << "/"
                   << plainLength;
        }
    }
}

}

TEST(RarDecodeTable, LookupGivesTheSymbolsOfThePlainSearch)
{
    std::mt19937 random(77);
    const int32_t sizes[] = {19, 28, 48, 257, 298};
    for (int32_t size : sizes)
    {
        SCOPED_TRACE(size);
        // Complete codes from skewed frequencies: long codes past the lookup bits.
        for (int32_t trial = 0; trial < 4; ++trial)
        {
            std::vector<uint32_t> frequency(static_cast<size_t>(size));
            // About a third of the symbols are unused; the others range from 1 up to 2^19, and
            // this spread is what makes some codes long.
            for (uint32_t& f : frequency)
                f = random() % 3 == 0 ? 0 : 1 + (random() % (1u << (random() % 20)));
            std::vector<uint8_t> lengths(static_cast<size_t>(size));
            QyxTools::RarHuffmanBuilder::BuildLengths(frequency.data(), size, 15, lengths.data());
            ExpectSameAsPlainSearch(lengths);
        }
        // Incomplete codes: corrupt or sparse data lands in the unused code space too.
        for (int32_t trial = 0; trial < 4; ++trial)
        {
            std::vector<uint8_t> lengths(static_cast<size_t>(size), 0);
            // The code space in units of one 15-bit code: a length of 1 costs 16384 units, a
            // length of 15 costs 1. Taking a length only while it fits keeps the code from being
            // overfull, which Build would refuse.
            uint32_t space = 1u << 15;
            for (uint8_t& length : lengths)
            {
                uint8_t candidate = static_cast<uint8_t>(1 + random() % 15);
                if (random() % 2 && (1u << (15 - candidate)) <= space)
                {
                    length = candidate;
                    space -= 1u << (15 - candidate);
                }
            }
            ExpectSameAsPlainSearch(lengths);
        }
    }
}

TEST(RarDecodeTable, EdgeShapesOfCodes)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> lengths;
    };
    std::vector<uint8_t> fifteen(298, 0);
    for (size_t i = 0; i < 15; ++i)
        fifteen[i] = static_cast<uint8_t>(i + 1);
    // Lengths 1 to 15 leave exactly one 15-bit code free; this second symbol of length 15
    // completes the code.
    fifteen[15] = 15;
    const std::vector<Case> cases = {
        {"no codes at all", std::vector<uint8_t>(48, 0)},
        {"one symbol", {0, 0, 3, 0}},
        {"two symbols of one bit", {1, 0, 1}},
        {"every length from 1 to 15", fifteen},
        {"lengths are taken modulo 16", {17, 17, 0, 16}},
        {"all of 256 literals at 8 bits", std::vector<uint8_t>(256, 8)},
    };
    // Build must accept each of these, even the one without codes, where the plain search answers
    // symbol 0 with length 15 for every input.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectSameAsPlainSearch(c.lengths);
    }
}

TEST(RarDecodeTable, OverfullCodesAreRefused)
{
    Qyx::RarDecodeTable table;
    const std::vector<uint8_t> threeOfOneBit = {1, 1, 1};
    // Three codes of one bit need 3 * 16384 = 49152 units of a space of 32768.
    EXPECT_FALSE(table.Build(threeOfOneBit.data(), 3));
    std::vector<uint8_t> lengths(298, 8);       // 298 codes of 8 bits: 256 fit
    EXPECT_FALSE(table.Build(lengths.data(), 298));
    // 256 * 128 is exactly 32768, so a full code must still be accepted, and by the same table
    // that has just refused two others.
    lengths.assign(256, 8);
    EXPECT_TRUE(table.Build(lengths.data(), 256));
    // The vector holds 256 lengths, fewer than the count passed, so Build has to refuse the count
    // before it reads them.
    EXPECT_FALSE(table.Build(lengths.data(), Qyx::RarDecodeTable::MaxSymbols + 1));
}
