// The decompressor on bit streams written by hand, symbol by symbol: what each symbol kind
// copies, and how corrupt streams end.

#include <gtest/gtest.h>

#include <string>

#include "codecs/rar/RarReader.h"
#include "codecs/rar/RarUnpack.h"
#include "tests/codecs/rar/RarTestSupport.h"

using namespace QyxRarTest;

namespace
{

Bytes SingleMemberArchive(const Bytes& packed, const Bytes& expected)
{
    return BuildRawArchive({PackedMember("m", packed, expected)});
}

// Ours, through the reader and through the decompressor alone between guard pages, and
// unar's when it is there, must all give the expected bytes.
void ExpectDecodes(const char* tag, const Bytes& packed, const Bytes& expected)
{
    Bytes archive = SingleMemberArchive(packed, expected);
    Bytes ours;
    EXPECT_EQ(1, ReadMember(archive, "m", ours));
    EXPECT_EQ(expected, ours);
    Bytes guarded;
    EXPECT_TRUE(UnpackGuarded(packed, static_cast<uint32_t>(expected.size()), guarded));
    EXPECT_TRUE(guarded == expected);
    if (UnarAvailable())
    {
        Bytes theirs;
        EXPECT_TRUE(UnarExtract(WriteTempArchive(tag, archive), 0, theirs));
        EXPECT_EQ(expected, theirs);
    }
}

void ExpectRefused(const Bytes& packed, const Bytes& unpacked)
{
    Bytes out;
    EXPECT_EQ(0, ReadMember(SingleMemberArchive(packed, unpacked), "m", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(UnpackGuarded(packed, static_cast<uint32_t>(unpacked.size()), out));
}

struct Member
{
    std::string name;
    Bytes packed;
    Bytes expected;
};

Member MakeMember(const std::string& name, RarStreamBuilder& stream)
{
    return Member{name, stream.Finish(), stream.Expected()};
}

// The same as ExpectDecodes for many members, with unar run once over an archive of all.
void ExpectAllDecode(const char* tag, const std::vector<Member>& members)
{
    std::vector<RawMember> raw;
    for (const Member& member : members)
    {
        SCOPED_TRACE(member.name);
        Bytes guarded;
        EXPECT_TRUE(UnpackGuarded(member.packed, static_cast<uint32_t>(member.expected.size()), guarded));
        EXPECT_TRUE(guarded == member.expected);
        raw.push_back(PackedMember(member.name, member.packed, member.expected));
    }
    Bytes archive = BuildRawArchive(raw);
    for (const Member& member : members)
    {
        Bytes ours;
        EXPECT_EQ(1, ReadMember(archive, member.name, ours)) << member.name;
        EXPECT_TRUE(ours == member.expected) << member.name;
    }
    if (UnarAvailable())
    {
        std::map<std::string, Bytes> theirs;
        ASSERT_TRUE(UnarExtractAll(WriteTempArchive(tag, archive), theirs));
        for (const Member& member : members)
            EXPECT_TRUE(theirs[member.name] == member.expected) << member.name;
    }
}

// Three literals (one pass of the fast loop), then matches, each a pass of its own, until
// the output holds at bytes: the next symbol starts a pass there. The last match is at
// lastDistance.
void FillTo(RarStreamBuilder& stream, uint32_t at, uint32_t lastDistance = 3)
{
    for (char c : std::string("abc"))
        stream.Literal(static_cast<uint8_t>(c));
    uint32_t pos = 3;
    while (at - pos > 258 + 40)
    {
        stream.Match(258, 3);
        pos += 258;
    }
    if (at - pos > 40)
    {
        stream.Match(at - pos - 40, 3);
        pos = at - 40;
    }
    stream.Match(at - pos, lastDistance);
}

}

TEST(RarUnpack, EverySymbolKindCopiesWhatItNames)
{
    RarStreamBuilder stream;
    stream.PlainTables();
    for (char c : std::string("abcdefghij"))
        stream.Literal(static_cast<uint8_t>(c));
    stream.Match(5, 10);          // long match
    stream.Match(7, 3);           // overlapping: repeats the last three bytes
    stream.Short(4);              // length 2, short distance
    stream.Repeat(1, 3);          // the four last distances, newest first
    stream.Repeat(2, 4);
    stream.Repeat(3, 2);
    stream.Repeat(4, 5);
    stream.LastMatch();           // last length at the last distance
    stream.Match(258, 1);         // longest plain length
    stream.NewTables();           // fresh tables in mid-stream
    stream.Literal('X');
    stream.Repeat(1, 257);
    stream.LastMatch();
    ExpectDecodes("rarkinds", stream.Finish(), stream.Expected());
}

TEST(RarUnpack, EveryCopyShapeInsideALongMemberAndAtItsEnd)
{
    // Each distance below, around and above the word sizes with lengths from 2 to the
    // longest, every symbol kind among them; run in the bulk of a member and again in its
    // last few hundred bytes, where every copy must stop at the member's end.
    RarStreamBuilder stream;
    stream.PlainTables();
    uint32_t seed = 99;
    auto literals = [&](uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            stream.Literal(static_cast<uint8_t>(seed >> 16));
        }
    };
    auto shapes = [&]()
    {
        const uint32_t distances[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100};
        const uint32_t lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 258};
        for (uint32_t distance : distances)
        {
            for (uint32_t length : lengths)
            {
                literals(3);
                stream.Match(length, distance);
            }
            stream.Short(distance);
            stream.Repeat(1, 40);
            stream.LastMatch();
        }
    };
    literals(400);
    shapes();
    literals(500);
    ExpectDecodes("rarshapes", stream.Finish(), stream.Expected());

    // At the end: each shape, after two literals, in the pass that starts at the last place
    // the fast loop takes (FastMargin + 1 bytes before the end, in a member whose output ends
    // at a guard page), and in the checked loop's first pass one byte later.
    const uint32_t at = 600;
    const uint32_t distances[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100};
    const uint32_t lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 257, 258};
    std::vector<Member> members;
    for (uint32_t room : {uint32_t(Qyx::RarUnpack::FastMargin) + 1, uint32_t(Qyx::RarUnpack::FastMargin)})
    {
        for (uint32_t distance : distances)
        {
            // Each match length, then a short match, a repeat and the last match again.
            for (size_t shape = 0; shape < sizeof(lengths) / sizeof(lengths[0]) + 3; ++shape)
            {
                RarStreamBuilder end;
                end.PlainTables();
                FillTo(end, at, distance);
                end.Literal('x');
                end.Literal('y');
                if (shape < sizeof(lengths) / sizeof(lengths[0]))
                    end.Match(lengths[shape], distance);
                else if (shape == sizeof(lengths) / sizeof(lengths[0]))
                    end.Short(distance);
                else if (shape == sizeof(lengths) / sizeof(lengths[0]) + 1)
                    end.Repeat(1, 40);
                else
                    end.LastMatch();
                ASSERT_LE(end.Expected().size(), at + room);
                while (end.Expected().size() < at + room)
                    end.Literal(static_cast<uint8_t>(end.Expected().size()));
                members.push_back(MakeMember(
                    "s" + std::to_string(room) + "-" + std::to_string(distance) + "-" + std::to_string(shape), end));
            }
        }
    }
    ExpectAllDecode("rarshapesend", members);
}

TEST(RarUnpack, NoPassOfTheFastLoopWritesPastTheOutput)
{
    // A pass starts below the end less FastMargin and checks no bounds. Its most: two
    // literals and a match of up to 260 bytes at a distance of 16 or more, copied 32 bytes a
    // step, 2 + 9 x 32 = 290 bytes from its first place. That pass here, 257 bytes at a
    // distance of 16, from every place 400 to 260 bytes before the end of a member whose
    // output ends at a guard page: a margin below 289 fails.
    const uint32_t at = 600;
    std::vector<Member> members;
    for (uint32_t before = 260; before <= 400; ++before)
    {
        RarStreamBuilder stream;
        stream.PlainTables();
        FillTo(stream, at);
        stream.Literal('x');
        stream.Literal('y');
        stream.Match(257, 16);
        while (stream.Expected().size() < at + before)
            stream.Literal(static_cast<uint8_t>(stream.Expected().size()));
        // Packed bytes after the last symbol, so that the input does not end the fast loop
        // first.
        for (int32_t i = 0; i < 4; ++i)
            stream.Put(0, 32);
        members.push_back(MakeMember("m" + std::to_string(before), stream));
    }
    ExpectAllDecode("rarmargin", members);
}

TEST(RarUnpack, NoPassOfTheFastLoopReadsPastThePackedData)
{
    // A pass starts while FastBytes or more packed bytes are still to enter the bit buffer,
    // and refills it twice at most: eight bytes from the next one, then eight from at most
    // seven bytes on, fifteen bytes in all. Both come in a pass that starts with no more than
    // seven bits in the buffer (after a pass of a far match of long codes: 15 + 5 + 15 + 16
    // bits) and holds a literal of a short code and a match. Here such passes run up to the
    // end of members whose packed data end at a guard page, at every bit alignment and byte
    // place: a look-ahead of 14 bytes or less reads past the data.
    std::vector<Member> members;
    for (uint32_t count = 9; count <= 16; ++count)
    {
        for (uint32_t shift = 0; shift < 8; ++shift)
        {
            RarStreamBuilder stream;
            stream.LongMatchTables();
            // Far matches need that much output behind them.
            FillTo(stream, 0x21000);
            for (uint32_t i = 0; i < shift; ++i)
                stream.Literal(static_cast<uint8_t>(i));
            for (uint32_t i = 0; i < count; ++i)
            {
                if (i + 2 == count)
                    stream.Literal('L');
                stream.Match(228 + i % 32, 0x20001 + i * 211);
            }
            members.push_back(MakeMember("m" + std::to_string(count) + "-" + std::to_string(shift), stream));
        }
    }
    ExpectAllDecode("rarlookahead", members);
}

TEST(RarUnpack, FarDistancesLengthenTheirMatches)
{
    // Past 0x2000 and 0x40000 a long match copies one and two more bytes than its length
    // symbol says, a repeated one from 0x101 on.
    RarStreamBuilder stream;
    stream.PlainTables();
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 0x42000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        stream.Literal(static_cast<uint8_t>(seed >> 16));
    }
    stream.Match(10, 0x200);
    stream.Match(10, 0x2000);
    stream.Match(10, 0x40000);
    stream.Repeat(1, 12);
    stream.Repeat(2, 9);
    stream.Repeat(3, 6);
    stream.Match(4, 0x2001);      // the shortest matches at these distances
    stream.Match(5, 0x41000);
    stream.Repeat(1, 5);
    ExpectDecodes("rarfar", stream.Finish(), stream.Expected());
}

TEST(RarUnpack, MatchesAcrossTheWindowEdgeAndBeyondOneWindow)
{
    // More than one window of output: the window wraps and is flushed in two pieces.
    RarStreamBuilder stream;
    stream.PlainTables();
    for (uint32_t i = 0; i < 300; ++i)
        stream.Literal(static_cast<uint8_t>(i * 7));
    while (stream.Expected().size() < 0x100000 + 5000)
    {
        stream.Match(258, 299);
        stream.Literal(static_cast<uint8_t>(stream.Expected().size()));
    }
    stream.Match(100, 0x100000 - 1000);
    ExpectDecodes("rarwrap", stream.Finish(), stream.Expected());
}

TEST(RarUnpack, TablesAfterTheLastByteOfASolidMemberServeTheNext)
{
    // The second member's codes are 10 bits long; it only decodes if the tables sent after
    // the first member's last byte were read there, and its match only if the first
    // member's bytes are still in the dictionary.
    RarStreamBuilder first;
    first.PlainTables();
    for (char c : std::string("solid dictionary"))
        first.Literal(static_cast<uint8_t>(c));
    Bytes firstData = first.Expected();
    first.NewTables(10);
    Bytes firstPacked = first.Finish();

    RarStreamBuilder second;
    second.Continue(firstData, 10);
    second.Literal('!');
    second.Match(3, 17);
    Bytes secondData(second.Expected().begin() + static_cast<std::ptrdiff_t>(firstData.size()), second.Expected().end());
    ASSERT_EQ(Bytes({'!', 's', 'o', 'l'}), secondData);

    RawMember a = PackedMember("a", firstPacked, firstData);
    RawMember b = PackedMember("b", second.Finish(), secondData);
    b.flags |= 0x10;
    Bytes archive = BuildRawArchive({a, b}, 0x08);
    Bytes out;
    EXPECT_EQ(1, ReadMember(archive, "a", out));
    EXPECT_EQ(firstData, out);
    EXPECT_EQ(1, ReadMember(archive, "b", out));
    EXPECT_EQ(secondData, out);

    // Without the solid main flag nothing is decoded before "b": it has no dictionary.
    EXPECT_EQ(0, ReadMember(BuildRawArchive({a, b}, 0), "b", out));
    // Nor when "b" claims to start afresh: then its first bits are taken as tables.
    b.flags &= static_cast<uint16_t>(~0x10);
    EXPECT_EQ(0, ReadMember(BuildRawArchive({a, b}, 0x08), "b", out));
}

TEST(RarUnpack, AMatchBeforeTheStartOfTheOutputIsCorrupt)
{
    struct Case
    {
        const char* what;
        void (*write)(RarStreamBuilder&);
    };
    const Case cases[] = {
        {"long match farther than the bytes so far", [](RarStreamBuilder& s) { s.Literal('a'); s.Match(3, 2); }},
        {"short match at the start", [](RarStreamBuilder& s) { s.Short(1); }},
        {"repeat of a distance never sent", [](RarStreamBuilder& s) { s.Literal('a'); s.Literal('b'); s.Repeat(2, 3); }},
        {"far match in a short output", [](RarStreamBuilder& s) { for (int i = 0; i < 300; ++i) s.Literal('z'); s.Match(10, 0x40000); }},
        // Deep inside a member, far from both ends of its data.
        {"far match in a long output", [](RarStreamBuilder& s) { for (int i = 0; i < 5000; ++i) s.Literal(static_cast<uint8_t>(i)); s.Match(10, 5001); for (int i = 0; i < 5000; ++i) s.Literal('y'); }},
        {"repeat of a distance never sent in a long output", [](RarStreamBuilder& s) { for (int i = 0; i < 5000; ++i) s.Literal('x'); s.Repeat(3, 20); for (int i = 0; i < 5000; ++i) s.Literal('y'); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RarStreamBuilder stream;
        stream.PlainTables();
        c.write(stream);
        // The CRC is that of a window read as zeros before the start, so only the distance
        // check can refuse the member.
        ExpectRefused(stream.Finish(), stream.Expected());
    }
}

TEST(RarUnpack, CorruptTablesEndTheMember)
{
    struct Case
    {
        const char* what;
        void (*write)(RarStreamBuilder&);
    };
    const Case cases[] = {
        {"bit-length code claims more codes than there are",
         [](RarStreamBuilder& s) { s.Put(0, 2); for (int i = 0; i < 19; ++i) s.Put(1, 4); }},
        {"main code claims more codes than there are",
         [](RarStreamBuilder& s) {
             s.Put(0, 2);
             for (int i = 0; i < 19; ++i) s.Put(i < 16 ? 4 : 0, 4);
             for (int i = 0; i < 374; ++i) s.Put(1, 4);
         }},
        {"repeat of the previous length at the first length",
         [](RarStreamBuilder& s) {
             s.Put(0, 2);
             // Symbols 0 and 16 get one bit each: "1" is the repeat code.
             for (int i = 0; i < 19; ++i) s.Put(i == 0 || i == 16 ? 1 : 0, 4);
             s.Put(1, 1);
             s.Put(0, 2);
             for (int i = 0; i < 400; ++i) s.Put(0, 1);
         }},
        {"table cut off by the end of the data",
         [](RarStreamBuilder& s) {
             s.Put(0, 2);
             for (int i = 0; i < 19; ++i) s.Put(i < 16 ? 4 : 0, 4);
             for (int i = 0; i < 100; ++i) s.Put(9, 4);
         }},
        {"no data at all", [](RarStreamBuilder&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RarStreamBuilder stream;
        c.write(stream);
        ExpectRefused(stream.Finish(), Bytes(16, 0));
    }
}

TEST(RarUnpack, OutputBeyondTheUnpackedSizeOrShortOfItFails)
{
    RarStreamBuilder stream;
    stream.PlainTables();
    for (int i = 0; i < 40; ++i)
        stream.Literal(static_cast<uint8_t>('a' + i % 26));
    stream.Match(200, 26);
    Bytes packed = stream.Finish();
    Bytes full = stream.Expected();

    // The last match runs past a smaller unpacked size: the output does not fit.
    Bytes shorter(full.begin(), full.begin() + 100);
    ExpectRefused(packed, shorter);
    // The data ends before a larger unpacked size is reached.
    Bytes longer = full;
    longer.resize(full.size() + 50, 0);
    ExpectRefused(packed, longer);
}

TEST(RarUnpack, TruncatedStreamsFailWhereverTheyAreCut)
{
    RarStreamBuilder stream;
    stream.PlainTables();
    for (int i = 0; i < 200; ++i)
        stream.Literal(static_cast<uint8_t>(i * 13));
    stream.Match(50, 100);
    stream.NewTables();
    stream.Repeat(1, 20);
    Bytes packed = stream.Finish();
    for (size_t cut = 0; cut + 1 < packed.size(); ++cut)
    {
        Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes out;
        EXPECT_EQ(0, ReadMember(SingleMemberArchive(part, stream.Expected()), "m", out)) << "cut at " << cut;
    }
}
