// The qyxrar command line: archive names with folders, options that apply to the files after
// them, solid archives. Host only: the test starts the packer as a program.

#include <gtest/gtest.h>

#include "codecs/rar/RarReader.h"
#include "tests/codecs/rar/RarTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace QyxRarTest;

TEST(RarPacker, PacksNamedFilesWithTheirOptions)
{
#ifdef _WIN32
    GTEST_SKIP() << "the packer test starts qyxrar as a host program";
#else
    std::string packer = QyxTest::BinaryDir() + "/tools/rar/qyxrar";
    std::string folder = QyxTest::MakeTempDir("qyxrar");
    Bytes text = MakeText(20000, 1);
    Bytes samples = MakeAudio(5000, 2, 2, 2);
    ASSERT_TRUE(QyxTest::WriteFileBytes(folder + "/text.txt", text));
    ASSERT_TRUE(QyxTest::WriteFileBytes(folder + "/samples.raw", samples));
    std::string archivePath = folder + "/out.rar";
    std::string command = "'" + packer + "' '" + archivePath + "' -s -d Media 'Media/Read Me.txt=" + folder
                        + "/text.txt' -audio 4 'Media\\Sounds\\wave.raw=" + folder + "/samples.raw' -audio 0 -m0 'plain="
                        + folder + "/text.txt' > /dev/null";
    ASSERT_EQ(0, QyxTest::RunCommand(command));

    Bytes archive = QyxTest::ReadFileBytes(archivePath);
    EXPECT_EQ(std::vector<std::string>({"Media", "Media\\Read Me.txt", "Media\\Sounds\\wave.raw", "plain"}), ListNames(archive));
    Bytes out;
    EXPECT_EQ(1, ReadMember(archive, "Media/Read Me.txt", out));
    EXPECT_EQ(text, out);
    EXPECT_EQ(1, ReadMember(archive, "Media/Sounds/wave.raw", out));
    EXPECT_EQ(samples, out);
    // -m0 does not apply in a solid archive: every file with data continues the dictionary.
    EXPECT_EQ(1, ReadMember(archive, "plain", out));
    EXPECT_EQ(text, out);

    // Bad lines fail without writing anything.
    EXPECT_NE(0, QyxTest::RunCommand("'" + packer + "' '" + folder + "/bad.rar' -audio 5 x > /dev/null 2>&1"));
    EXPECT_NE(0, QyxTest::RunCommand("'" + packer + "' '" + folder + "/bad.rar' 'a=" + folder + "/missing' > /dev/null 2>&1"));
    EXPECT_TRUE(QyxTest::ReadFileBytes(folder + "/bad.rar").empty());
    QyxTest::RunCommand("rm -rf '" + folder + "'");
#endif
}
