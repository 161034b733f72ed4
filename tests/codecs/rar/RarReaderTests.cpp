// The reader's interface: listing, names, directories, the member checks and the helpers.

#include <gtest/gtest.h>

#include <cstring>

#include "codecs/rar/RarReader.h"
#include "tests/codecs/rar/RarTestSupport.h"
#include "tools/rar/RarWriter.h"

using namespace QyxRarTest;

namespace
{

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

}

TEST(RarReader, Crc32IsTheIso3309Crc)
{
    const char* check = "123456789";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(check);
    // 0xCBF43926 is the published check value of this CRC for the nine digits.
    EXPECT_EQ(0xCBF43926u, Qyx::RarCrc32(0, bytes, 9));
    // An earlier result passed as the first argument continues the sum, so 4 bytes and then 5 must
    // equal all 9 at once. With no bytes the start value comes back, as the next line shows.
    EXPECT_EQ(0xCBF43926u, Qyx::RarCrc32(Qyx::RarCrc32(0, bytes, 4), bytes + 4, 5));
    EXPECT_EQ(0u, Qyx::RarCrc32(0, bytes, 0));
    Bytes long_ = MakeRandom(1000, 1);
    EXPECT_EQ(Qyx::RarCrc32(Qyx::RarCrc32(0, long_.data(), 333), long_.data() + 333, 667), Crc(long_));
}

TEST(RarReader, Crc32AgreesWithTheBitwiseDefinitionAtEveryLengthAndAlignment)
{
    // The fast paths take 8, 16 and 64 bytes at a time: lengths around those steps, at every
    // alignment, against the polynomial division one bit at a time.
    auto bitwise = [](const uint8_t* bytes, size_t count)
    {
        // The register starts with all bits set and is inverted at the end; both are part of the
        // CRC's definition.
        uint32_t value = 0xFFFFFFFFu;
        for (size_t i = 0; i < count; ++i)
        {
            value ^= bytes[i];
            // Subtracting the low bit from 0 makes a mask: 1 gives 0xFFFFFFFF and keeps the
            // polynomial, 0 gives 0 and drops it. The polynomial is thus applied just when the bit
            // shifted out is 1.
            for (int32_t bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1)));
        }
        return ~value;
    };
    Bytes data = MakeRandom(70000, 7);
    for (uint32_t offset = 0; offset < 4; ++offset)
    {
        for (uint32_t length = 0; length <= 300; ++length)
        {
            ASSERT_EQ(bitwise(data.data() + offset, length), Qyx::RarCrc32(0, data.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
    // 3 + 69997 is 70000, so the long run starts off the block's beginning and ends at its last
    // byte. The next line splits the same data at 12345, leaving 57655.
    EXPECT_EQ(bitwise(data.data() + 3, 69997), Qyx::RarCrc32(0, data.data() + 3, 69997));
    EXPECT_EQ(bitwise(data.data(), 70000), Qyx::RarCrc32(Qyx::RarCrc32(0, data.data(), 12345), data.data() + 12345, 57655));
}

TEST(RarReader, OneWalkHandsOverEachWantedMemberOnce)
{
    // Solid and not: the wanted members come in listing order, once each, with their bytes;
    // the others (and the directory) are never handed over.
    for (int32_t solid = 0; solid < 2; ++solid)
    {
        SCOPED_TRACE(solid ? "solid" : "plain");
        QyxTools::RarWriter writer(solid == 1);
        std::vector<Bytes> data = {MakeText(40000, 1), MakeBinary(30000, 2), MakeText(20000, 3), MakeBinary(5000, 4)};
        writer.AddFile("a.txt", data[0]);
        writer.AddFile("b.bin", data[1]);
        writer.AddDirectory("dir");
        writer.AddFile("dir/c.txt", data[2]);
        writer.AddFile("d.bin", data[3]);
        Bytes archive = writer.Write();
        std::vector<std::string> names = ListNames(archive);
        ASSERT_EQ(5u, names.size());

        struct Seen
        {
            std::vector<int32_t> order;
            std::vector<Bytes> bytes;
        } seen;
        // The handler owns each block, so it copies the bytes before it frees the block. Order and
        // bytes grow together, one entry for each call.
        auto handler = [](void* context, int32_t index, uint8_t* block, uint32_t size)
        {
            Seen* s = static_cast<Seen*>(context);
            s->order.push_back(index);
            s->bytes.emplace_back(block, block + size);
            Qyx::RarFreeData(block);
        };
        // One flag for each listed place, the directory's included, since the handler's index
        // counts directories too.
        std::vector<uint8_t> wanted(names.size(), 0);
        std::vector<int32_t> expected;
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The writer was given dir/c.txt, but the listing shows a backslash. In the order of
            // adding, the wanted places are 1, 3 and 4.
            if (names[i] == "b.bin" || names[i] == "dir\\c.txt" || names[i] == "d.bin")
            {
                wanted[i] = 1;
                expected.push_back(static_cast<int32_t>(i));
            }
        }
        GuardedArchive memory(archive);
        // The result counts the wanted members that were handed over, not the 5 listed ones.
        EXPECT_EQ(3, Qyx::RarGetAll(&memory, "", wanted.data(), static_cast<int32_t>(wanted.size()), handler, &seen));
        // Must hold before the loop, which uses the places in expected to index seen.bytes.
        ASSERT_EQ(expected, seen.order);
        for (size_t k = 0; k < expected.size(); ++k)
        {
            Bytes own;
            ASSERT_EQ(1, ReadMember(archive, names[static_cast<size_t>(expected[k])], own));
            EXPECT_TRUE(own == seen.bytes[k]) << names[static_cast<size_t>(expected[k])];
        }
        // The loop above compares the reader with itself, so a mistake shared by both ways would
        // pass. These lines compare with the bytes that were packed.
        EXPECT_TRUE(seen.bytes[0] == data[1]);
        EXPECT_TRUE(seen.bytes[2] == data[3]);
    }
}

TEST(RarReader, CompareNamesFoldsCaseAndSlashesOnly)
{
    struct Case
    {
        std::string a;
        std::string b;
        // The exact result and not just its sign: -1, 0 or 1.
        int32_t result;
    };
    // An underscore counts as a slash too. 0xE0 and 0xC0 differ by 0x20 just as "a" and "A" do,
    // yet stay different. 0x80 is 128 and sorts after "a"; as a signed char it would be -128 and
    // sort before. After 600 equal bytes the difference at byte 601 is not seen, while after 510
    // it falls on byte 511, the last one compared.
    const std::vector<Case> cases = {
        {"Textures\\bark1.jpg", "TEXTURES/BARK1.JPG", 0},
        {"a_b", "a/b", 0},
        {"a\\b", "a/b", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"b", "a", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"\xE0", "\xC0", 1},                    // only a-z fold
        {"\x80", "a", 1},                       // compared unsigned
        {std::string(600, 'x') + "a", std::string(600, 'x') + "b", 0},   // first 511 bytes only
        {std::string(510, 'x') + "a", std::string(510, 'x') + "b", -1},
    };
    for (const Case& c : cases)
    {
        // Twenty bytes of each name are enough to find the case without printing the 600-byte
        // ones.
        SCOPED_TRACE(c.a.substr(0, 20) + " vs " + c.b.substr(0, 20));
        EXPECT_EQ(c.result, Qyx::RarCompareNames(c.a.c_str(), c.b.c_str()));
    }
}

TEST(RarReader, SafeNamesStayInsideTheArchive)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    // Dots are refused when they make up a whole part: ".." and "." fail, "..data" and "file..txt"
    // pass. An empty part fails at the start, in the middle and at the end, which covers absolute
    // paths and a closing slash. A colon fails both after a drive letter and later in the name.
    const Case cases[] = {
        {"Main.STR", true},
        {"Textures\\bark1.jpg", true},
        {"a/b/c.txt", true},
        {"..data", true},
        {"file..txt", true},
        {".hidden", true},
        {"", false},
        {"..", false},
        {"..\\evil.txt", false},
        {"a\\..\\..\\evil.txt", false},
        {"a/../b", false},
        {".", false},
        {"a\\.\\b", false},
        {"\\root.txt", false},
        {"/etc/passwd", false},
        {"C:\\windows\\x.dll", false},
        {"c:x.txt", false},
        {"file.txt:stream", false},
        {"a\\\\b", false},
        {"folder\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, Qyx::RarIsSafeName(c.name)) << c.name;
    EXPECT_FALSE(Qyx::RarIsSafeName(nullptr));
}

TEST(RarReader, DirectoriesByHostFlagsAndAttributes)
{
    struct Case
    {
        const char* what;
        uint8_t hostOs;
        uint32_t attributes;
        uint16_t flags;
        bool directory;
    };
    // For hosts 0, 1 and 2 the bit 0x10 marks a directory, also beside others as in 0x30. For host
    // 3 the attributes are a Unix mode: 0x41ED is a directory by its type bits without having
    // 0x10, and 0x81B4 has 0x10 but is a file. In the flags all three bits of 0xE0 must be set;
    // 0xC0 has two of them.
    const Case cases[] = {
        {"Windows directory attribute", 2, 0x10, 0x8000, true},
        {"MS-DOS directory attribute", 0, 0x30, 0x8000, true},
        {"OS/2 directory attribute", 1, 0x10, 0x8000, true},
        {"Windows file", 2, 0x20, 0x8080, false},
        {"directory flags on any host", 3, 0x81A4, 0x80E0, true},
        {"Unix file with group write (0x10)", 3, 0x81B4, 0x8080, false},
        {"Unix directory mode", 3, 0x41ED, 0x8000, true},
        {"other host with 0x10", 5, 0x10, 0x8080, false},
        {"dictionary bits alone", 2, 0x20, 0x80C0, false},
    };
    for (const Case& c : cases)
    {
        // The other fields stay zero, as the answer depends on just these three.
        Qyx::RarEntry entry = {};
        entry.hostOs = c.hostOs;
        entry.attributes = c.attributes;
        entry.flags = c.flags;
        EXPECT_EQ(c.directory, Qyx::RarIsDirectory(&entry)) << c.what;
    }
    EXPECT_FALSE(Qyx::RarIsDirectory(nullptr));
}

TEST(RarReader, ListGivesEveryHeaderField)
{
    // The fields are changed after StoredMember has filled them in, so the listing must show what
    // the header holds, not values the reader assumes.
    RawMember member = StoredMember("Sounds\\wind.ogg", Text("wind"));
    member.hostOs = 3;
    member.attributes = 0x81A4;
    member.dateTime = 0x12345678;
    member.unpackVersion = 15;
    member.flags = 0x8020;
    Bytes archive = BuildRawArchive({member, StoredMember("second", Text("2"))});
    GuardedArchive memory(archive);
    Qyx::RarEntry* list = nullptr;
    ASSERT_EQ(2, Qyx::RarList(&list, &memory));
    EXPECT_STREQ("Sounds\\wind.ogg", list->name);
    // 6 letters, the backslash and 8 more characters make 15; the terminating zero is not counted.
    EXPECT_EQ(15, list->nameSize);
    // Stored data has the same size packed and unpacked.
    EXPECT_EQ(4u, list->packedSize);
    EXPECT_EQ(4u, list->unpackedSize);
    EXPECT_EQ(3, list->hostOs);
    EXPECT_EQ(Crc(Text("wind")), list->crc);
    EXPECT_EQ(0x12345678u, list->dateTime);
    EXPECT_EQ(15, list->unpackVersion);
    EXPECT_EQ(0x30, list->method);
    EXPECT_EQ(0x81A4u, list->attributes);
    EXPECT_EQ(0x8020, list->flags);
    // An assertion, because the next line reads through this pointer.
    ASSERT_NE(nullptr, list->next);
    EXPECT_STREQ("second", list->next->name);
    EXPECT_EQ(nullptr, list->next->next);
    Qyx::RarFreeList(list);
}

TEST(RarReader, LongNamesAreCutAndTheWalkGoesOn)
{
    std::string longName(300, 'n');
    Bytes archive = BuildRawArchive({StoredMember(longName, Text("long")), StoredMember("after", Text("after"))});
    std::vector<std::string> names = ListNames(archive);
    ASSERT_EQ(2u, names.size());
    // The entry keeps 259 bytes of the name, which with the terminating zero fill 260. The next
    // block is found by the sizes in the header and not by the cut name, so "after" is still
    // listed.
    EXPECT_EQ(std::string(259, 'n'), names[0]);
    EXPECT_EQ("after", names[1]);
    Bytes out;
    // The cut name is the one to ask by, since it is what the listing holds.
    EXPECT_EQ(1, ReadMember(archive, std::string(259, 'n'), out));
    EXPECT_EQ(Text("long"), out);
    EXPECT_EQ(0, ReadMember(archive, longName, out));       // does not fit the name buffer
    EXPECT_EQ(1, ReadMember(archive, "after", out));
}

TEST(RarReader, DataThatIsNoRarArchiveListsNothing)
{
    Bytes rar14 = {'R', 'E', '~', '^', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes mainHeaderOnly = BuildRawArchive({});
    // One byte short of the 7-byte marker. The next input has the whole marker, but a single byte
    // where the main header should be.
    Bytes shortMarker = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
    Bytes markerOnly = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0x00};
    const Bytes* inputs[] = {&rar14, &mainHeaderOnly, &shortMarker, &markerOnly};
    for (const Bytes* input : inputs)
    {
        GuardedArchive memory(*input);
        // Just a pointer that is not null, to show whether RarList writes to list; it is never
        // read through.
        Qyx::RarEntry* untouched = reinterpret_cast<Qyx::RarEntry*>(&memory);
        Qyx::RarEntry* list = untouched;
        EXPECT_EQ(0, Qyx::RarList(&list, &memory));
        // With a marker and a main header the list is set to null, as it has no members. The other
        // three inputs are refused before that, and the caller's pointer keeps its value.
        EXPECT_EQ(input == &mainHeaderOnly ? nullptr : untouched, list);
        Bytes out;
        EXPECT_EQ(0, ReadMember(*input, "x", out));
    }
    Qyx::RarMemoryArchive empty = {nullptr, 0, 0};
    Qyx::RarEntry* list = nullptr;
    EXPECT_EQ(0, Qyx::RarList(&list, &empty));
    EXPECT_EQ(0, Qyx::RarList(nullptr, &empty));
}

TEST(RarReader, UnpackVersionsOutsideThirteenToTwentyDoNotExtract)
{
    struct Case
    {
        uint8_t version;
        int32_t result;
    };
    // 13 and 20 are the ends of the accepted range, 12 lies just below it, and 29 and 36 lie
    // above.
    const Case cases[] = {{12, 0}, {13, 1}, {20, 1}, {29, 0}, {36, 0}};
    for (const Case& c : cases)
    {
        RawMember member = StoredMember("0", Text("resource"));
        member.unpackVersion = c.version;
        Bytes archive = BuildRawArchive({member});
        Bytes out;
        // The version matters for extraction alone; the member is listed whatever it is.
        EXPECT_EQ(1u, ListNames(archive).size());
        // Without the cast the uint8_t would be printed as a character.
        EXPECT_EQ(c.result, ReadMember(archive, "0", out)) << int(c.version);
    }

    // In a solid archive a member before the wanted one must be decodable too.
    RawMember first = StoredMember("first", Text("1"));
    first.unpackVersion = 29;
    // 0x08 in the main header's flags makes the archive solid. Without it, in the last line of the
    // test, the same two members stand alone and the second extracts.
    Bytes solid = BuildRawArchive({first, StoredMember("second", Text("2"))}, 0x08);
    Bytes out;
    EXPECT_EQ(0, ReadMember(solid, "second", out));
    EXPECT_EQ(1, ReadMember(BuildRawArchive({first, StoredMember("second", Text("2"))}), "second", out));
}

TEST(RarReader, StoredAndEmptyMembersExtractExactly)
{
    // 70000 bytes are more than a 16-bit size can count.
    Bytes data = MakeBinary(70000, 5);
    Bytes archive = BuildRawArchive({StoredMember("data.bin", data), StoredMember("empty", Bytes())});
    Bytes out;
    EXPECT_EQ(1, ReadMember(archive, "data.bin", out));
    EXPECT_EQ(data, out);

    // An empty member is a valid, empty block.
    GuardedArchive memory(archive);
    uint8_t* block = nullptr;
    // Starts at 99 so that the check for 0 shows that RarGet wrote the size. The block must not be
    // null, because null is what a failed call leaves.
    uint32_t size = 99;
    EXPECT_EQ(1, Qyx::RarGet(&block, &size, "empty", &memory, nullptr));
    EXPECT_NE(nullptr, block);
    EXPECT_EQ(0u, size);
    Qyx::RarFreeData(block);
}

TEST(RarReader, RefusedCallsLeaveNoData)
{
    Bytes archive = BuildRawArchive({StoredMember("a", Text("a"))});
    GuardedArchive memory(archive);
    // The block and size start with false values, so the checks below prove that a refusal clears
    // them instead of leaving them alone.
    uint8_t* block = reinterpret_cast<uint8_t*>(&memory);
    uint32_t size = 7;
    // With its terminating zero this name needs 261 bytes, one more than the name buffer holds.
    // For passwords the limit lies between 254 characters, which pass below, and 255.
    std::string longName(260, 'a');
    std::string longPassword(255, 'p');
    EXPECT_EQ(0, Qyx::RarGet(&block, &size, longName.c_str(), &memory, ""));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, size);
    EXPECT_EQ(0, Qyx::RarGet(&block, &size, "a", &memory, longPassword.c_str()));
    EXPECT_EQ(0, Qyx::RarGet(&block, &size, "missing", &memory, ""));
    // A null name and a null archive are refused like a missing member, and the block is still
    // null afterwards.
    EXPECT_EQ(0, Qyx::RarGet(&block, &size, nullptr, &memory, ""));
    EXPECT_EQ(0, Qyx::RarGet(&block, &size, "a", nullptr, ""));
    EXPECT_EQ(nullptr, block);
    // A password that fits changes nothing for a member that is not encrypted.
    EXPECT_EQ(1, Qyx::RarGet(&block, &size, "a", &memory, std::string(254, 'p').c_str()));
    Qyx::RarFreeData(block);
}

TEST(RarReader, OtherBlocksAreSkippedAndTheEndBlockEndsTheWalk)
{
    Bytes archive = BuildRawArchive({StoredMember("before", Text("1"))});
    // A comment-like block with data between members, then a member.
    Bytes block = {0, 0, 0x75, 0x00, 0x80, 11, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
    // The block has an 11-byte header, whose size field says 11 and whose data size says 3. The
    // walk must step over 11 + 3 = 14 bytes to meet the next member; stepping over the header
    // alone would land on the letters.
    archive.insert(archive.end(), block.begin(), block.end());
    Bytes tail = BuildRawArchive({StoredMember("after", Text("2"))});
    // Leaves out the first 20 bytes of the second archive, its 7-byte marker and 13-byte main
    // header, so that just its member is added.
    archive.insert(archive.end(), tail.begin() + 20, tail.end());
    EXPECT_EQ(std::vector<std::string>({"before", "after"}), ListNames(archive));
    Bytes out;
    EXPECT_EQ(1, ReadMember(archive, "after", out));
    EXPECT_EQ(Text("2"), out);

    // Nothing after a block of type 0x77 counts.
    Bytes ended = BuildRawArchive({StoredMember("before", Text("1"))});
    // A block of 32 bytes, all header, with the type at offset 2 and the low byte of the header
    // size at offset 5. The size is valid, so the type alone has to end the walk.
    Bytes endBlock(32, 0);
    endBlock[2] = 0x77;
    endBlock[5] = 32;
    ended.insert(ended.end(), endBlock.begin(), endBlock.end());
    // The same member that was found after the skipped block above must now stay unlisted.
    ended.insert(ended.end(), tail.begin() + 20, tail.end());
    EXPECT_EQ(std::vector<std::string>({"before"}), ListNames(ended));
}
