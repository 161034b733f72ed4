// The real RAR 2.0 archives of the shared test data: every member as unar extracts it, and
// the sizes and CRCs that unar's listing shows (so the Windows build checks them too).

#include <gtest/gtest.h>

#include "codecs/rar/RarReader.h"
#include "tests/codecs/rar/RarTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace QyxRarTest;

namespace
{

// What one member must show. The size and CRC are compared with the list entry and, if the member
// extracts, with the extracted bytes as well. Directories are checked in the listing alone.
struct SharedMember
{
    uint32_t size;
    uint32_t crc;
    bool directory;
    // False means that extraction must return 0 and leave no bytes, while the listing still shows
    // the size and CRC.
    bool extracts;
};

// The members stand in listing order, because the tests match them to the reader's entries by
// position and not by name.
struct SharedArchive
{
    const char* file;
    std::vector<SharedMember> members;
};

const std::vector<SharedArchive>& SharedArchives()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for both tests.
    static const std::vector<SharedArchive> archives = {
        {"BoatModernEnglish-regular-unpack20.rar", {{56464, 0x82D2ED89, false, true}, {107, 0x8EAF20C4, false, true}}},
        {"Rar2.rar",
         {{0, 0, true, true},
          {0, 0, true, true},
          {45056, 0xCFB109C8, false, true},
          {40372, 0x088814E3, false, true},
          {15498, 0x9BD160FA, false, true}}},
        {"test_read_format_rar2_v20_multimember.rar", {{33, 0x3189566B, false, true}, {35, 0x7C864666, false, true}}},
        // Encrypted; the empty password leaves the data as it is, so the CRC check fails.
        {"rar20-password-compressed.rar", {{87, 0x967E05A2, false, false}}},
    };
    return archives;
}

std::string SharedPath(const char* file)
{
    return QyxTest::SharedDir() + "/testdata/rar/" + file;
}

}

TEST(RarConformance, SharedArchivesListAndExtractWithTheirSizesAndCrcs)
{
    for (const SharedArchive& archive : SharedArchives())
    {
        SCOPED_TRACE(archive.file);
        Bytes bytes = QyxTest::ReadFixture(SharedPath(archive.file));
        ASSERT_FALSE(bytes.empty());

        GuardedArchive memory(bytes);
        Qyx::RarEntry* list = nullptr;
        // The count must be right before the loop starts: index runs along with the linked list,
        // and one entry too many would read past the end of members.
        ASSERT_EQ(static_cast<int32_t>(archive.members.size()), Qyx::RarList(&list, &memory));
        size_t index = 0;
        for (Qyx::RarEntry* entry = list; entry; entry = entry->next, ++index)
        {
            const SharedMember& expected = archive.members[index];
            SCOPED_TRACE(entry->name);
            EXPECT_EQ(expected.size, entry->unpackedSize);
            EXPECT_EQ(expected.crc, entry->crc);
            EXPECT_EQ(expected.directory, Qyx::RarIsDirectory(entry));
            if (expected.directory)
                continue;
            Bytes data;
            // Extraction looks the member up by its name again, so this also checks that a listed
            // name leads back to its own member.
            EXPECT_EQ(expected.extracts ? 1 : 0, ReadMember(bytes, entry->name, data));
            if (expected.extracts)
            {
                EXPECT_EQ(expected.size, data.size());
                EXPECT_EQ(expected.crc, Crc(data));
            }
            else
            {
                EXPECT_TRUE(data.empty());
            }
        }
        Qyx::RarFreeList(list);
    }
}

TEST(RarConformance, SharedArchivesExtractAsUnarDoes)
{
    // The test needs the unar program and is skipped without it; the test above compares with
    // fixed numbers and does not need it.
    if (!UnarAvailable())
        GTEST_SKIP() << UnarMissingMessage();
    for (const SharedArchive& archive : SharedArchives())
    {
        SCOPED_TRACE(archive.file);
        std::string path = SharedPath(archive.file);
        Bytes bytes = QyxTest::ReadFixture(path);
        std::vector<std::string> names = ListNames(bytes);
        // From here on one index serves the table, the names and unar, so the counts must agree
        // first.
        ASSERT_EQ(archive.members.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (archive.members[i].directory)
                continue;
            SCOPED_TRACE(names[i]);
            Bytes ours;
            Bytes theirs;
            // unar is asked by position and the reader by name; both must arrive at the same
            // member.
            bool unarOk = UnarExtract(path, static_cast<int32_t>(i), theirs);
            int32_t result = ReadMember(bytes, names[i], ours);
            // Both refuse the encrypted member without its password.
            EXPECT_EQ(unarOk ? 1 : 0, result);
            // When unar refuses a member there are no bytes to compare, and the equal results
            // above are the whole check.
            if (unarOk)
            {
                EXPECT_EQ(theirs, ours);
            }
        }
    }
}

TEST(RarConformance, NamesMatchWhateverTheCaseAndSlashes)
{
    Bytes bytes = QyxTest::ReadFixture(SharedPath("Rar2.rar"));
    Bytes data;
    // The listed name differs in case and has a backslash. The size shows which member was found:
    // 45056 is the third entry of Rar2.rar in the table above, and 40372 the fourth.
    EXPECT_EQ(1, ReadMember(bytes, "EXE/TEST.EXE", data));
    EXPECT_EQ(45056u, data.size());
    EXPECT_EQ(1, ReadMember(bytes, "jpg_Test.JPG", data));
    EXPECT_EQ(40372u, data.size());
    // One letter short of a real name: a match must reach the end of both names, so a mere prefix
    // finds nothing.
    EXPECT_EQ(0, ReadMember(bytes, "exe\\test.ex", data));
}

TEST(RarConformance, UnixArchiveMembersWithGroupWriteBitsAreFiles)
{
    // rw-r--r-- is 0x81A4: bit 0x10 is set, yet these are plain files.
    Bytes bytes = QyxTest::ReadFixture(SharedPath("test_read_format_rar2_v20_multimember.rar"));
    GuardedArchive memory(bytes);
    Qyx::RarEntry* list = nullptr;
    ASSERT_EQ(2, Qyx::RarList(&list, &memory));
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
    {
        // The host and the mode are checked along with the result, so the test shows that the
        // directory check ran on Unix attributes and not on a Windows attribute byte.
        EXPECT_EQ(3, entry->hostOs);
        EXPECT_EQ(0x81A4u, entry->attributes);
        EXPECT_FALSE(Qyx::RarIsDirectory(entry));
    }
    Qyx::RarFreeList(list);
}
