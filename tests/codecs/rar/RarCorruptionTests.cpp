// Corrupt archives: each broken member fails by itself, nothing else is lost, and no input
// makes the reader read or write out of bounds (run under AddressSanitizer).

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "codecs/rar/RarReader.h"
#include "tests/codecs/rar/RarTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/rar/RarWriter.h"

using namespace QyxRarTest;

namespace
{

// The bytes of the text without its terminating zero.
Bytes Small(const char* text)
{
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// What one walk over every member gave: per place, -1 (never handed over), 0 or 1, and
// the bytes.
std::vector<std::pair<int32_t, Bytes>> WalkAll(const Bytes& archive, int32_t count)
{
    // Starting at -1 keeps a member that the handler never saw apart from one that was handed over
    // as failed.
    std::vector<std::pair<int32_t, Bytes>> walked(static_cast<size_t>(count), {-1, Bytes()});
    // Each place is wanted, directories and broken members included.
    std::vector<uint8_t> wanted(static_cast<size_t>(count), 1);
    GuardedArchive memory(archive);
    // The lambda captures nothing, so that it can be passed as a plain function pointer; the
    // results reach it through context.
    auto handler = [](void* context, int32_t index, uint8_t* data, uint32_t size)
    {
        auto& results = *static_cast<std::vector<std::pair<int32_t, Bytes>>*>(context);
        // A null block stands for a member that failed. The handler owns the block it gets, so it
        // copies the bytes first and then frees it.
        results[static_cast<size_t>(index)].first = data ? 1 : 0;
        results[static_cast<size_t>(index)].second.assign(data, data + size);
        Qyx::RarFreeData(data);
    };
    Qyx::RarGetAll(&memory, "", wanted.data(), count, handler, &walked);
    return walked;
}

// Every member of the (possibly broken) archive that the reader extracts must be what the
// sound archive held under that name; one walk over all members must give each the result
// its own extraction gives.
void ExpectOnlySoundResults(const Bytes& broken, const std::map<std::string, Bytes>& sound)
{
    GuardedArchive memory(broken);
    Qyx::RarEntry* list = nullptr;
    // The count sizes the vectors of the walk, and a place in the list is the index that the
    // handler gets, so both must come from the same archive.
    int32_t count = Qyx::RarList(&list, &memory);
    std::vector<std::pair<int32_t, Bytes>> walked = WalkAll(broken, count);
    // Damage can turn one name into another. If "b" becomes "a", asking for "a" twice gives the
    // first member both times, while the walk gives each its own bytes, so names used more than
    // once are not compared.
    std::map<std::string, int32_t> uses;
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
        ++uses[entry->name];
    int32_t seen = 0;
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
    {
        ++seen;
        Bytes out;
        int32_t result = ReadMember(broken, entry->name, out);
        // By name only the first of equal names is reached.
        const std::pair<int32_t, Bytes>& walk = walked[static_cast<size_t>(seen - 1)];
        if (uses[entry->name] == 1)
        {
            // A place still at -1 equals neither 0 nor 1, so this also catches a wanted member
            // that the walk passed over.
            EXPECT_EQ(result, walk.first) << entry->name << ": one walk and its own extraction differ";
            EXPECT_TRUE(walk.second == out) << entry->name << ": one walk gave other bytes";
        }
        // Failing is a fair result for a broken member; only a reported success is held against
        // the original bytes.
        if (result != 1)
            continue;
        auto original = sound.find(entry->name);
        // A name that was itself damaged may not be in the map, and then there is nothing to
        // compare with.
        if (original != sound.end())
        {
            EXPECT_EQ(original->second, out) << entry->name << " came out wrong but was reported sound";
        }
    }
    // The chain of entries must be as long as the count that RarList returned.
    EXPECT_EQ(count, seen);
    Qyx::RarFreeList(list);
}

// Maps each name that extracts to its bytes. A member that does not extract, such as the encrypted
// one, is left out and so sets no expectation for the broken copies.
std::map<std::string, Bytes> Members(const Bytes& archive)
{
    std::map<std::string, Bytes> members;
    for (const std::string& name : ListNames(archive))
    {
        Bytes out;
        if (ReadMember(archive, name, out) == 1)
            members[name] = out;
    }
    return members;
}

// Gathers real archives and two made by the writer, so that the sweeps damage more than one kind
// of packed data.
std::vector<std::pair<std::string, Bytes>> SweepArchives()
{
    std::vector<std::pair<std::string, Bytes>> archives;
    const char* shared[] = {"Rar2.rar", "BoatModernEnglish-regular-unpack20.rar", "test_read_format_rar2_v20_multimember.rar",
                            "rar20-password-compressed.rar"};
    for (const char* file : shared)
    {
        // A missing file fails the test by itself; the sweep goes on with the others.
        Bytes bytes = QyxTest::ReadFixture(QyxTest::SharedDir() + "/testdata/rar/" + file);
        if (!bytes.empty())
            archives.emplace_back(file, bytes);
    }

    // The same members once plain and once solid. In a solid archive a member depends on those
    // before it, so one damaged byte can reach further than its own member.
    for (int32_t solid = 0; solid < 2; ++solid)
    {
        QyxTools::RarWriter writer(solid == 1);
        // The options send the members down different ways: audio with two channels, stored data,
        // and text cut into blocks; more.txt keeps the defaults.
        QyxTools::RarMemberOptions audio;
        audio.audioChannels = 2;
        QyxTools::RarMemberOptions stored;
        stored.stored = true;
        QyxTools::RarMemberOptions blocks;
        blocks.blockSize = 2000;
        writer.AddFile("text.txt", MakeText(6000, 1), blocks);
        writer.AddDirectory("dir");
        writer.AddFile("dir/wave.raw", MakeAudio(3000, 2, 1, 2), audio);
        writer.AddFile("dir/plain.bin", MakeBinary(3000, 3), stored);
        writer.AddFile("more.txt", MakeText(3000, 4));
        archives.emplace_back(solid ? "writer-solid" : "writer", writer.Write());
    }
    return archives;
}

}

// Builds archives of a, a broken b and, unless b is last, c. Each case breaks one thing in b and
// names the members that the listing must still reach; a must extract each time and b never.
TEST(RarCorruption, BrokenHeadersFailTheirMemberOnly)
{
    Bytes dataA = Small("first member");
    Bytes dataC = Small("third member");
    RawMember a = StoredMember("a", dataA);
    RawMember c = StoredMember("c", dataC);
    struct Case
    {
        const char* what;
        RawMember b;
        bool last;                          // b is the last member
        std::vector<std::string> listed;
    };
    std::vector<Case> cases;
    {
        RawMember b = StoredMember("b", Small("data"));
        // b has 4 bytes of data but claims 5000. Its header is whole, so it is listed, and
        // extraction has to notice the missing data.
        b.packedSize = 5000;
        cases.push_back({"packed size past the end", b, true, {"a", "b"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // The header itself runs past the end here, so unlike the case above b is not listed at
        // all.
        b.headerSize = 200;
        cases.push_back({"header size past the end", b, true, {"a"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // Only the name is unusable. The header size and packed size still lead to the next block,
        // so b is dropped and c is found.
        b.nameSize = 40;
        cases.push_back({"name size past the header", b, false, {"a", "c"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // The way to the next block goes through the header size. With that size unusable the walk
        // ends, and c is lost along with b.
        b.headerSize = 5;
        cases.push_back({"header size below 7", b, false, {"a"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        b.headerSize = 20;
        cases.push_back({"file header shorter than its fixed fields", b, false, {"a"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // Added to an offset in 32 bits this steps backwards: 0xFFFFFFF0 + 100 gives 84. The walk
        // must end after b instead of going round in the archive.
        b.packedSize = 0xFFFFFFF0;
        cases.push_back({"packed size that wraps the offset", b, false, {"a", "b"}});
    }
    {
        RawMember b = PackedMember("b", Bytes(10, 0x55), Small("x"));
        // The packed size is intact, so the walk gets to c; the claimed 300 MiB matter only when b
        // is extracted.
        b.unpackedSize = 300u * 1024 * 1024;
        cases.push_back({"unpacked size beyond the fixed maximum", b, false, {"a", "b", "c"}});
    }
    {
        RawMember b = PackedMember("b", Bytes(10, 0x55), Small("x"));
        // 10 packed bytes claim 10 MiB, which is 1048576 unpacked bytes for each packed one.
        b.unpackedSize = 10u * 1024 * 1024;
        cases.push_back({"unpacked size the packed data cannot hold", b, false, {"a", "b", "c"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // Stored data is taken as it is, so 4 bytes cannot give 100.
        b.unpackedSize = 100;
        cases.push_back({"stored member larger than its data", b, false, {"a", "b", "c"}});
    }
    {
        RawMember b = StoredMember("b", Small("data"));
        // Flipping the lowest bit leaves the data readable and makes just the checksum disagree.
        b.crc ^= 1;
        cases.push_back({"wrong CRC", b, false, {"a", "b", "c"}});
    }
    {
        RawMember b = PackedMember("b", Bytes(), Small("data"));
        cases.push_back({"packed member without data", b, false, {"a", "b", "c"}});
    }
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::vector<RawMember> members = {a, test.b};
        if (!test.last)
            members.push_back(c);
        Bytes archive = BuildRawArchive(members);
        EXPECT_EQ(test.listed, ListNames(archive));
        Bytes out;
        EXPECT_EQ(1, ReadMember(archive, "a", out));
        EXPECT_EQ(dataA, out);
        // The result is 0 whether b is listed and refused or is not found at all, and no partial
        // bytes may remain.
        EXPECT_EQ(0, ReadMember(archive, "b", out));
        EXPECT_TRUE(out.empty());
        bool cListed = std::find(test.listed.begin(), test.listed.end(), "c") != test.listed.end();
        // c itself is never damaged, so it must extract whenever the walk gets past b.
        EXPECT_EQ(cListed ? 1 : 0, ReadMember(archive, "c", out));
        if (cListed)
        {
            EXPECT_EQ(dataC, out);
        }
    }
}

TEST(RarCorruption, TruncatedArchivesNeverReportWrongData)
{
    for (const auto& archive : SweepArchives())
    {
        SCOPED_TRACE(archive.first);
        ASSERT_FALSE(archive.second.empty());
        std::map<std::string, Bytes> sound = Members(archive.second);
        size_t size = archive.second.size();
        // Small archives are cut at each length, larger ones at about 300 places: 45000 bytes give
        // a step of 150 and 300 cuts. The first cut leaves an empty archive.
        size_t step = size < 400 ? 1 : size / 300;
        for (size_t cut = 0; cut < size; cut += step)
        {
            Bytes broken(archive.second.begin(), archive.second.begin() + static_cast<std::ptrdiff_t>(cut));
            ExpectOnlySoundResults(broken, sound);
        }
    }
}

TEST(RarCorruption, FlippedBytesNeverReportWrongData)
{
    // The fixed seed and plain remainders, in place of a library distribution, give the same
    // numbers on each platform, so a failure can be repeated.
    std::mt19937 random(2024);
    for (const auto& archive : SweepArchives())
    {
        SCOPED_TRACE(archive.first);
        // Taken from the undamaged archive once, before the trials change their own copies.
        std::map<std::string, Bytes> sound = Members(archive.second);
        for (int32_t trial = 0; trial < 250; ++trial)
        {
            Bytes broken = archive.second;
            int32_t flips = 1 + static_cast<int32_t>(random() % 3);
            for (int32_t i = 0; i < flips; ++i)
            {
                // Two changes may hit the same byte, and writing 0xFF or 0x00 may leave a byte as
                // it was. A trial can thus end undamaged, so members are allowed to extract.
                size_t at = random() % broken.size();
                switch (random() % 3)
                {
                case 0:
                    broken[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                    break;
                case 1:
                    broken[at] = 0xFF;
                    break;
                default:
                    broken[at] = 0x00;
                    break;
                }
            }
            ExpectOnlySoundResults(broken, sound);
        }
    }
}

TEST(RarCorruption, RandomPackedDataEndsCleanly)
{
    // Garbage behind a sound header, for LZ and audio starts alike.
    std::mt19937 random(99);
    for (int32_t trial = 0; trial < 300; ++trial)
    {
        // The added 1 keeps packed[0] valid. Packed data uses the seeds 0 to 299 and unpacked data
        // 1000 to 1299, so the two are unrelated and the expected result is 0.
        Bytes packed = MakeRandom(1 + random() % 3000, static_cast<uint32_t>(trial));
        if (trial % 2)
            packed[0] |= 0x80;              // audio tables
        Bytes unpacked = MakeRandom(random() % 20000, static_cast<uint32_t>(trial) + 1000);
        Bytes archive = BuildRawArchive({PackedMember("m", packed, unpacked)});
        Bytes out;
        EXPECT_EQ(0, ReadMember(archive, "m", out));
    }
}
