// Archives of our own writer: unar must extract what it writes byte for byte, and so must
// our reader.

#include <gtest/gtest.h>

#include "codecs/rar/RarReader.h"
#include "tests/codecs/rar/RarTestSupport.h"
#include "tools/rar/RarWriter.h"

using namespace QyxRarTest;
using QyxTools::RarMemberOptions;
using QyxTools::RarWriter;

namespace
{

// One archive member as a test states it; data is both what gets written and what extraction must
// give back. For a folder, data and options hold defaults and Write passes neither of them on.
struct MemberCase
{
    std::string name;
    Bytes data;
    RarMemberOptions options;
    bool directory;
};

MemberCase File(const std::string& name, const Bytes& data, RarMemberOptions options = RarMemberOptions())
{
    return MemberCase{name, data, options, false};
}

MemberCase Folder(const std::string& name)
{
    return MemberCase{name, Bytes(), RarMemberOptions(), true};
}

RarMemberOptions Stored()
{
    RarMemberOptions options;
    options.stored = true;
    return options;
}

RarMemberOptions Level(int32_t level)
{
    RarMemberOptions options;
    options.level = level;
    return options;
}

// The channels count interleaved bytes, not sound channels: stereo samples of two bytes each take
// 4, which is why MakeAudio(..., 2, 2, ...) is paired with Audio(4).
RarMemberOptions Audio(int32_t channels, uint32_t blockSize = 256 * 1024)
{
    RarMemberOptions options;
    options.audioChannels = channels;
    options.blockSize = blockSize;
    return options;
}

// Sets the block size alone, so level and coding stay at their defaults. A smaller block means
// more tables within one member.
RarMemberOptions SmallBlocks(uint32_t blockSize)
{
    RarMemberOptions options;
    options.blockSize = blockSize;
    return options;
}

// Members go in exactly in the order given. In a solid archive that order shapes the result,
// because a later member continues the dictionary left by the earlier ones.
Bytes Write(const std::vector<MemberCase>& members, bool solid)
{
    RarWriter writer(solid);
    for (const MemberCase& member : members)
    {
        if (member.directory)
            writer.AddDirectory(member.name);
        else
            writer.AddFile(member.name, member.data, member.options);
    }
    return writer.Write();
}

// Gives the spelling under which a name is listed in the archive: "Textures/bark1.jpg" becomes
// "Textures\bark1.jpg", while a name already written with backslashes comes back unchanged. The
// parameter is a copy, so the caller's name stays as it was.
std::string StoredName(std::string name)
{
    for (char& c : name)
    {
        if (c == '/')
            c = '\\';
    }
    return name;
}

// Every member through our reader and, on the host, through unar.
void ExpectRoundTrip(const char* tag, const std::vector<MemberCase>& members, bool solid)
{
    Bytes archive = Write(members, solid);
    std::vector<std::string> names = ListNames(archive);
    // A wrong member count ends the helper here, before any name is looked up.
    ASSERT_EQ(members.size(), names.size());

    GuardedArchive memory(archive);
    Qyx::RarEntry* list = nullptr;
    Qyx::RarList(&list, &memory);
    std::vector<const Qyx::RarEntry*> entries;
    // The vector gives the linked entries the same index as their names, so both listings must
    // come in the same order. It only borrows the entries; they belong to the list and are gone
    // after RarFreeList.
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
        entries.push_back(entry);

    // An empty path stands for "no unar here" and turns off the second comparison below. The
    // archive is written once and serves all its members.
    std::string path = UnarAvailable() ? WriteTempArchive(tag, archive) : std::string();
    for (const MemberCase& member : members)
    {
        SCOPED_TRACE(member.name);
        // A solid archive may list the members without data first.
        size_t index = 0;
        // Stops at names.size() when the member is missing; the assertion that follows then leaves
        // before entries is indexed out of range.
        while (index < names.size() && names[index] != StoredName(member.name))
            ++index;
        ASSERT_LT(index, names.size());
        EXPECT_EQ(member.directory, Qyx::RarIsDirectory(entries[index]));
        EXPECT_TRUE(Qyx::RarIsSafeName(names[index].c_str()));
        // A folder has no data to extract, so only its flag and its name are checked.
        if (member.directory)
            continue;
        EXPECT_EQ(member.data.size(), entries[index]->unpackedSize);
        Bytes ours;
        // Gets the name as the test spelled it, not in its StoredName form.
        EXPECT_EQ(1, ReadMember(archive, member.name, ours));
        EXPECT_EQ(member.data, ours);
        if (!path.empty())
        {
            Bytes theirs;
            // The member is picked by its position in the archive's own listing, which in a solid
            // archive can differ from its position in members.
            EXPECT_TRUE(UnarExtract(path, static_cast<int32_t>(index), theirs));
            EXPECT_EQ(member.data, theirs);
        }
    }
    Qyx::RarFreeList(list);
}

// Gives the size of the packed data as the entry records it. The result is 0 when no entry
// matches, so callers must pass a name that the archive holds; among several matches the last one
// counts.
uint32_t PackedSize(const Bytes& archive, const std::string& name)
{
    GuardedArchive memory(archive);
    Qyx::RarEntry* list = nullptr;
    Qyx::RarList(&list, &memory);
    uint32_t size = 0;
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
    {
        if (Qyx::RarCompareNames(entry->name, name.c_str()) == 0)
            size = entry->packedSize;
    }
    Qyx::RarFreeList(list);
    return size;
}

}

TEST(RarWriter, PlainArchivesRoundTrip)
{
    struct Case
    {
        const char* tag;
        std::vector<MemberCase> members;
    };
    // Seed 4 gives both texts of "levels" the same content, so they differ by level only. "tiny"
    // goes down to a single byte and up to one run of 100,000 zeros, and "folders" mixes both
    // separators and adds an empty file.
    const std::vector<Case> cases = {
        {"stored", {File("readme.txt", MakeText(5000, 1), Stored()), File("blob.bin", MakeBinary(20000, 2), Stored())}},
        {"text", {File("text.txt", MakeText(300000, 3))}},
        {"levels",
         {File("fast.txt", MakeText(100000, 4), Level(1)), File("best.txt", MakeText(100000, 4), Level(5)),
          File("bin.dat", MakeBinary(200000, 5), Level(5))}},
        {"random", {File("noise.bin", MakeRandom(70000, 6))}},
        {"tiny", {File("a", Bytes{'x'}), File("ab", Bytes{'a', 'b'}), File("aaa", Bytes(3, 'a')), File("run", Bytes(100000, 0))}},
        {"folders",
         {Folder("Textures"), File("Textures/bark1.jpg", MakeBinary(30000, 7)), Folder("Sounds"),
          Folder("Sounds/Wind"), File("Sounds\\Wind\\gust.ogg", MakeRandom(3000, 8)), File("Main.STR", MakeBinary(9000, 9)),
          File("empty.txt", Bytes())}},
        // Several tables in one member; 1 KB blocks change them very often.
        {"tables", {File("often.txt", MakeText(200000, 10), SmallBlocks(1024)), File("many.bin", MakeBinary(500000, 11), SmallBlocks(40000))}},
        // Larger than the window: it wraps, and matches reach across its edge.
        {"window", {File("big.bin", MakeBinary(3 * 1024 * 1024 + 12345, 12))}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        ExpectRoundTrip(c.tag, c.members, false);
    }
}

TEST(RarWriter, AudioMembersWithOneToFourChannelsRoundTrip)
{
    struct Case
    {
        int32_t channels;
        int32_t bytesPerSample;
        int32_t frameChannels;
    };
    // Byte channels = interleaved channels x bytes per sample.
    const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {4, 1, 4}};
    std::vector<MemberCase> members;
    for (const Case& c : cases)
    {
        Bytes samples = MakeAudio(40000, c.frameChannels, c.bytesPerSample, static_cast<uint32_t>(c.channels));
        // Members are looked up by name, so the cases need distinct ones: {4, 2, 2} gives
        // "audio4x2.raw" and {4, 1, 4} gives "audio4x1.raw".
        std::string name = "audio" + std::to_string(c.channels) + "x" + std::to_string(c.bytesPerSample) + ".raw";
        members.push_back(File(name, samples, Audio(c.channels)));
    }
    // Audio tables renewed within the member, on every channel position.
    members.push_back(File("blocks3.raw", MakeAudio(30000, 3, 1, 20), Audio(3, 1001)));
    // 4099 leaves 3 when divided by 4, so successive blocks begin on channels 0, 3, 2 and 1.
    // Likewise 1001 leaves 2 over three channels: 0, 2, 1. A multiple of the channel count would
    // renew the tables on channel 0 every time.
    members.push_back(File("blocks4.raw", MakeAudio(30000, 2, 2, 21), Audio(4, 4099)));
    ExpectRoundTrip("audio", members, false);

    // Audio coding pays on sample data.
    Bytes samples = MakeAudio(100000, 2, 2, 22);
    // Not solid, so neither packed size depends on the other member.
    Bytes archive = Write({File("lz.raw", samples), File("audio.raw", samples, Audio(4))}, false);
    EXPECT_LT(PackedSize(archive, "audio.raw"), PackedSize(archive, "lz.raw"));
}

TEST(RarWriter, SolidArchivesRoundTrip)
{
    Bytes text = MakeText(150000, 30);
    // Text, audio, folders and an empty file alternate so that the state carried from member to
    // member has to survive each change of kind.
    std::vector<MemberCase> members = {
        File("one.txt", text),
        File("two.txt", MakeText(80000, 31)),
        Folder("data"),
        File("data/samples.raw", MakeAudio(20000, 2, 2, 32), Audio(4)),
        File("data/empty.bin", Bytes()),
        File("data/mesh.bin", MakeBinary(120000, 33)),
        File("again.txt", text),    // all of it is in the dictionary already
        File("mono.raw", MakeAudio(10000, 1, 1, 34), Audio(1, 3000)),
        File("small.txt", Bytes{'h', 'i'}),
        File("stereo.raw", MakeAudio(10000, 2, 1, 35), Audio(2)),
        File("last.bin", MakeBinary(50000, 36), SmallBlocks(7000)),
    };
    ExpectRoundTrip("solid", members, true);

    // The repeated member costs next to nothing when it continues the dictionary.
    Bytes archive = Write(members, true);
    // For 150,000 bytes of text the limit is 1,500. This needs one.txt to be still within reach,
    // so the members between the two copies must stay smaller than the window.
    EXPECT_LT(PackedSize(archive, "again.txt"), text.size() / 100);
}

TEST(RarWriter, CompressesTextAndStoresWhenAsked)
{
    Bytes text = MakeText(200000, 40);
    Bytes archive = Write({File("packed.txt", text), File("stored.txt", text, Stored())}, false);
    EXPECT_LT(PackedSize(archive, "packed.txt"), text.size() / 2);
    // Stored data has to match exactly: the packed size counts the member's bytes without any
    // header.
    EXPECT_EQ(text.size(), PackedSize(archive, "stored.txt"));
}
