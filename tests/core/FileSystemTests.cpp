/*
 * Covers files and directories apart from any manager: reading from memory, reading and writing on
 * disk, attaching and detaching, path building, lookups and destruction. Attached entries belong
 * to their directory, so the tests create them with new and delete only the top of a tree or leave
 * it to a local directory. Many checks compare log text as well as return codes, since the log
 * shows which branch was taken and in what order. A log capture is opened after the setup, so that
 * lines from building the tree stay out of it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/MemoryFile.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::ScopedLogCapture;

namespace
{

// With no bytes the file gets no source at all, which is enough for tests of names and places;
// such a file cannot be opened. The array passes to the file, and the file belongs to the caller
// until a directory takes it.
MemoryFile* MakeFile(const char* name, const std::string& bytes = std::string())
{
    MemoryFile* file = new MemoryFile(String(name));
    if (!bytes.empty())
    {
        uint8_t* data = new uint8_t[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        file->SetSource(data, static_cast<uint32_t>(bytes.size()));
    }
    return file;
}

// Returns the names in array order, which is also the order searches follow. The copies stay valid
// after the directory is gone.
std::vector<std::string> DirectoryNames(const Directory& directory)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < directory.GetDirectoryCount(); ++i)
        names.push_back(directory.GetDirectory(i)->GetName().GetText());
    return names;
}

std::vector<std::string> FileNames(const Directory& directory)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < directory.GetFileCount(); ++i)
        names.push_back(directory.GetFile(i)->GetName().GetText());
    return names;
}

// Needs a file that is open for reading and still at its start, because it asks for the full
// length in one read. If the read fails, the check reports it and the caller's comparison sees
// zero bytes.
std::string ReadAll(File& file)
{
    std::string text(file.GetLength(), '\0');
    EXPECT_EQ(file.Read(&text[0], static_cast<uint32_t>(text.size())), 0);
    return text;
}

}

TEST(FileTest, ExtensionIsTheTextAfterTheLastDot)
{
    struct Case
    {
        const char* name;
        const char* extension;
    };
    // Covers the edges: two dots, a dot at the end, no dot, a dot at the start and an empty name.
    // In "archive.tar.rar2" only "rar2" counts, and ".hidden" is all extension.
    const Case cases[] = {
        {"Main.STR", "STR"}, {"archive.tar.rar2", "rar2"}, {"name.", ""}, {"noextension", ""},
        {".hidden", "hidden"}, {"", ""},
    };
    // The file is a temporary that dies with the statement, so the extension is copied into a
    // std::string for the comparison.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(MemoryFile(String(c.name)).GetExtension().GetText()), c.extension) << c.name;
}

TEST(FileTest, FullPathRunsFromTheUnnamedRoot)
{
    Directory root;
    // Giving the parent to the constructor attaches the directory at once. From then on the local
    // root owns the whole branch, and nothing here deletes it by hand.
    Directory* media = new Directory(String("Media.rar2"), &root);
    Directory* textures = new Directory(String("Textures"), media);
    MemoryFile* scene = MakeFile("Main.STR");
    MemoryFile* bark = MakeFile("bark1.jpg");
    media->AttachFile(scene);
    textures->AttachFile(bark);

    // An unnamed directory adds neither a name nor a separator, so paths start at the archive and
    // not with "/".
    EXPECT_STREQ(root.GetPath().GetText(), "");
    EXPECT_STREQ(scene->GetFullPath().GetText(), "Media.rar2/Main.STR");
    EXPECT_STREQ(bark->GetFullPath().GetText(), "Media.rar2/Textures/bark1.jpg");
    // Without a parent the full path is just the file's own name.
    MemoryFile alone(String("alone.bin"));
    EXPECT_STREQ(alone.GetFullPath().GetText(), "alone.bin");

    // Names of every length, and a directory with an empty name ending the path.
    Directory* a = new Directory(String("a"), textures);
    Directory* longName = new Directory(String("a longer name"), a);
    // Directory paths end in a separator, which lets a file name be appended directly; file paths
    // have none at the end.
    EXPECT_STREQ(longName->GetPath().GetText(), "Media.rar2/Textures/a/a longer name/");
    Directory cut(String(""));
    Directory* below = new Directory(String("below"), &cut);
    EXPECT_STREQ(below->GetPath().GetText(), "below/");
}

TEST(MemoryFileTest, EachOpenReadsTheSourceItselfFromItsStart)
{
    MemoryFile* file = MakeFile("data.bin", "abcdef");
    ASSERT_EQ(file->Open(File::MODE_READ), 0);
    // No copy: the stream reads the source's own bytes.
    EXPECT_EQ(file->GetBuffer(), file->GetSourceData());
    EXPECT_EQ(file->GetSize(), 6u);
    char head[3] = {};
    // Stops halfway, at three of six bytes, so the later read of all six shows that a new open
    // goes back to the start.
    ASSERT_EQ(file->Read(head, 3), 0);
    EXPECT_EQ(std::string(head, 3), "abc");
    ASSERT_EQ(file->Close(), 0);
    EXPECT_FALSE(file->IsOpen());

    // Closed: the size comes from an open and a close; a new open starts at the beginning.
    EXPECT_EQ(file->GetSize(), 6u);
    ASSERT_EQ(file->Open(File::MODE_READ), 0);
    EXPECT_EQ(ReadAll(*file), "abcdef");
    // Reading leaves the source bytes unchanged, which matters because the stream works on them
    // directly.
    EXPECT_EQ(std::memcmp(file->GetSourceData(), "abcdef", 6), 0);

    // A new source closes the file first: nothing reads the old bytes after they are freed.
    uint8_t* other = new uint8_t[2]{'x', 'y'};
    // The file is still open from the read above. The old six bytes are released here, so the
    // stream over them has to end first.
    file->SetSource(other, 2);
    EXPECT_FALSE(file->IsOpen());
    ASSERT_EQ(file->Open(File::MODE_READ), 0);
    EXPECT_EQ(ReadAll(*file), "xy");
    delete file;
}

TEST(MemoryFileTest, CannotBeWritten)
{
    Directory root(String("root"));
    MemoryFile* file = MakeFile("data.bin", "abc");
    root.AttachFile(file);
    ScopedLogCapture log;
    // Refused with a code but without a log line. The write that follows is what gets logged, with
    // the full path from the root.
    EXPECT_EQ(file->Open(File::MODE_WRITE), 1);
    EXPECT_TRUE(log.Lines().empty());
    uint8_t byte = 1;
    // No open file exists at this point, so this meets the "closed file" branch; the same call
    // after the open below meets the "open for reading" one.
    EXPECT_EQ(file->Write(&byte, 1), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Запись в закрытый файл [root/data.bin]."));

    ASSERT_EQ(file->Open(File::MODE_READ), 0);
    EXPECT_EQ(file->Write(&byte, 1), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Запись в файл [root/data.bin], открытый для чтения."));
    // The refusals leave the stream usable.
    EXPECT_EQ(file->GetState(), 0);
    // The read still delivers all three bytes from the first one, so the refused write did not
    // move the position either.
    EXPECT_EQ(ReadAll(*file), "abc");
}

TEST(MemoryFileTest, WithoutSourceItCannotBeOpened)
{
    MemoryFile file(String("empty.bin"));
    ScopedLogCapture log;
    // Open itself logs nothing. The warning checked below comes from GetSize, which tries to open
    // a closed file to learn its length and reports 0 when that fails.
    EXPECT_EQ(file.Open(File::MODE_READ), 1);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Файл [empty.bin] не может быть открыть для чтения."));
    uint8_t byte;
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Чтение из закрытого файла [empty.bin]."));
}

TEST(MemoryFileTest, BorrowedSourceIsNotFreed)
{
    static const uint8_t block[4] = {1, 2, 3, 4};
    MemoryFile* file = new MemoryFile(String("resource.bin"));
    // Unlike SetSource, this leaves ownership with the caller, so it can take constant and static
    // data.
    file->BorrowSource(block, sizeof(block));
    ASSERT_EQ(file->Open(File::MODE_READ), 0);
    uint8_t copy[4] = {};
    ASSERT_EQ(file->Read(copy, 4), 0);
    EXPECT_EQ(copy[3], 4);
    // Freeing a static block would be caught by the address sanitizer.
    delete file;
}

TEST(DiskFileTest, WritesAtCloseAndReadsEverythingAtOpen)
{
    std::string path = QyxTest::MakeTempDir("file") + "/data.bin";
    File file{String(path.c_str())};
    ASSERT_EQ(file.Open(File::MODE_WRITE), 0);
    ASSERT_EQ(file.WriteInt32(0x01020304), 0);
    // The integer takes 4 of the 11 bytes expected below, so the text takes 7: its three letters
    // and four more.
    ASSERT_EQ(file.WriteText(String("abc")), 0);
    // Open for writing, the size is what was written so far; the disk has nothing yet.
    EXPECT_EQ(file.GetSize(), 11u);
    EXPECT_TRUE(QyxTest::ReadFileBytes(path).empty());
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(QyxTest::ReadFileBytes(path).size(), 11u);
    // Closing a closed file is accepted and returns 0.
    EXPECT_EQ(file.Close(), 0);

    // Append keeps what is there: 11 bytes plus the one written here make the 12 checked after the
    // close.
    ASSERT_EQ(file.Open(File::MODE_APPEND), 0);
    ASSERT_EQ(file.WriteByte(7), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(file.GetSize(), 12u);

    ASSERT_EQ(file.Open(File::MODE_READ), 0);
    int32_t value = 0;
    String text;
    uint8_t last = 0;
    // Values come back in the order they were written, as the stream holds no names or markers to
    // search by. The appended 7 is therefore last.
    EXPECT_EQ(file.ReadInt32(value), 0);
    EXPECT_EQ(file.ReadText(text), 0);
    EXPECT_EQ(file.ReadByte(last), 0);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_STREQ(text.GetText(), "abc");
    EXPECT_EQ(last, 7);
    EXPECT_EQ(file.Close(), 0);
}

TEST(DiskFileTest, WrongModesAndMissingFilesAreRefused)
{
    std::string folder = QyxTest::MakeTempDir("file");
    std::string missing = folder + "/missing.bin";
    File absent{String(missing.c_str())};
    ScopedLogCapture log;
    EXPECT_EQ(absent.Open(File::MODE_READ), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно открыть файл [" + missing + "]."));

    std::string path = folder + "/out.bin";
    File file{String(path.c_str())};
    ASSERT_EQ(file.Open(File::MODE_WRITE), 0);
    uint8_t byte = 0;
    // The read is refused without harming the stream: the state stays 0 and the close still
    // succeeds.
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Чтение из файла [" + path + "], открытого для записи."));
    EXPECT_EQ(file.GetState(), 0);
    // Nothing was written, so this close leaves an empty file on the disk for the next open.
    EXPECT_EQ(file.Close(), 0);

    // An empty file opens; reading nothing from it succeeds, reading a byte does not.
    ASSERT_EQ(file.Open(File::MODE_READ), 0);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Read(&byte, 0), 0);
    EXPECT_EQ(file.Read(&byte, 1), 1);
}

TEST(DirectoryTest, EntriesRunInDescendingOrderOfTheFirstByte)
{
    struct Case
    {
        std::vector<const char*> attached;
        std::vector<std::string> order;
    };
    // Each row gives the order of attaching and the order expected afterwards. With "B", "A", "C"
    // the "A" goes behind "B", and "C" then moves in front of both. In Windows-1251 "Ж" is 0xC6,
    // which is -58 as a signed byte and so below the 65 of "A".
    const Case cases[] = {
        {{"B", "A", "C"}, {"C", "B", "A"}},
        {{"CustomData.rar2", "Media.rar2"}, {"Media.rar2", "CustomData.rar2"}},
        {{"Media.rar2", "CustomData.rar2"}, {"Media.rar2", "CustomData.rar2"}},
        {{"Sounds", "Textures"}, {"Textures", "Sounds"}},
        // The same first byte keeps the order of arrival.
        {{"ab", "aa", "ac"}, {"ab", "aa", "ac"}},
        // An empty name goes before the first shorter name, and a name before an empty one.
        {{"x", ""}, {"x", ""}},
        {{"", "x"}, {"x", ""}},
        // Bytes compare signed: Cyrillic letters (0xC0 and up in Windows-1251) sort last.
        {{"Ж", "A"}, {"A", "Ж"}},
        {{"A", "Ж"}, {"A", "Ж"}},
    };
    for (const Case& c : cases)
    {
        // New directories for each row, one for either kind of entry, because files and
        // sub-directories have to follow the same rule. They own what is attached and release it
        // at the end of the round.
        Directory directories;
        Directory files;
        for (const char* name : c.attached)
        {
            ASSERT_EQ(directories.AttachDirectory(new Directory(String(name))), 0);
            ASSERT_EQ(files.AttachFile(MakeFile(name)), 0);
        }
        EXPECT_EQ(DirectoryNames(directories), c.order) << c.attached[0];
        EXPECT_EQ(FileNames(files), c.order) << c.attached[0];
    }
}

TEST(DirectoryTest, OnlyAppendsAreLogged)
{
    Directory root(String("root"));
    ScopedLogCapture log;
    // "B" enters an empty list and "A" goes to its end, so both are logged; "C" is inserted ahead
    // of "B" and is not. Likewise "b.txt" is logged and "c.txt" is not. Code that watches the log
    // cannot count attached entries from it.
    for (const char* name : {"B", "A", "C"})
        root.AttachDirectory(new Directory(String(name)));
    root.AttachFile(MakeFile("b.txt"));
    root.AttachFile(MakeFile("c.txt"));
    std::vector<std::string> lines;
    for (const QyxTest::LogLine& line : log.Lines())
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Директория [B] добавлена к директории [root].",
                                               "Директория [A] добавлена к директории [root].",
                                               "Файл [b.txt] добавлен к директории [root]."}));
}

TEST(DirectoryTest, AttachingTwiceOrDetachingAStrangerIsRefused)
{
    Directory root(String("root"));
    Directory* sub = new Directory(String("sub"), &root);
    MemoryFile* file = MakeFile("f");
    ASSERT_EQ(root.AttachFile(file), 0);
    ScopedLogCapture log;
    // The constructor has already attached sub to root, so this is the second attempt.
    EXPECT_EQ(root.AttachDirectory(sub), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Присоединяемая директория [sub] уже присоединена к директории [root]."));
    EXPECT_EQ(root.AttachFile(file), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Присоединяемый файл [f] уже присоединена к директории [root]."));
    EXPECT_EQ(root.AttachDirectory(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на присоединяемую директорию равен 0. Корневая директория [root]."));
    EXPECT_EQ(root.AttachFile(nullptr), 3);
    EXPECT_EQ(root.DetachDirectory(nullptr), 3);
    EXPECT_EQ(root.DetachFile(nullptr), 3);

    // Both live on the stack. They are only offered for detaching, never attached, because a
    // directory deletes what it owns.
    Directory stranger(String("stranger"));
    MemoryFile loose(String("loose"));
    EXPECT_EQ(root.DetachDirectory(&stranger), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Удаляемая директория [stranger] не найдена в директории [root]."));
    EXPECT_EQ(root.DetachFile(&loose), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Удаляемый файл [loose] не найден в директории [root]."));
    // The refused calls changed nothing: one directory and one file remain, as before them.
    EXPECT_EQ(root.GetDirectoryCount(), 1);
    EXPECT_EQ(root.GetFileCount(), 1);
}

TEST(DirectoryTest, AnEntryHasOneParentAndTheTreeNoCycle)
{
    Directory root(String("root"));
    Directory other(String("other"));
    // Builds the chain root, a, b, with the file in a, so that both a foreign parent and an
    // ancestor can be tried below.
    Directory* a = new Directory(String("a"), &root);
    Directory* b = new Directory(String("b"), a);
    MemoryFile* file = MakeFile("f");
    ASSERT_EQ(a->AttachFile(file), 0);

    ScopedLogCapture log;
    // Owned by a and by other, b or the file would be destroyed twice.
    EXPECT_EQ(other.AttachDirectory(b), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Присоединяемая директория [b] уже присоединена к директории [a]."));
    EXPECT_EQ(other.AttachFile(file), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Присоединяемый файл [f] уже присоединена к директории [a]."));
    // A directory under itself or under its own descendant would own itself.
    EXPECT_EQ(other.AttachDirectory(&other), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING,
                              "Директория [other] не может быть присоединена к самой себе или к своей поддиректории [other]."));
    // root is two levels above b. Accepting it would close a ring in which destruction and path
    // building find no end.
    EXPECT_EQ(b->AttachDirectory(&root), 3);
    EXPECT_EQ(other.GetDirectoryCount(), 0);
    EXPECT_EQ(other.GetFileCount(), 0);
    // A refusal must leave the existing parents alone, not only return a code.
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(root.GetParent(), nullptr);

    // Detached, an entry may move.
    ASSERT_EQ(a->DetachDirectory(b), 0);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Директория [b] удалена из директории [a]."));
    EXPECT_EQ(other.AttachDirectory(b), 0);
    EXPECT_STREQ(b->GetPath().GetText(), "other/b/");
}

TEST(DirectoryTest, DestroyingAFileDetachesIt)
{
    Directory root(String("root"));
    MemoryFile* first = MakeFile("b");
    MemoryFile* second = MakeFile("a");
    root.AttachFile(first);
    root.AttachFile(second);
    ScopedLogCapture log;
    // Without the detach, root would keep a pointer to freed memory and delete the file again at
    // the end of the test.
    delete first;
    EXPECT_TRUE(log->Contains(LOG_INFO, "Удаляется файл [b]."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Файл [b] удалён из директории [root]."));
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"a"});
}

TEST(DirectoryTest, DestructionWalksTheTreeInOrder)
{
    Directory* root = new Directory(String("top"));
    Directory* a = new Directory(String("a"), root);
    // The pointer is not kept: the directory belongs to a and goes when a does.
    new Directory(String("deep"), a);
    root->AttachFile(MakeFile("f2"));
    a->AttachFile(MakeFile("f1"));
    Directory* parent = new Directory(String("parent"));
    // Gives the deleted tree a parent of its own, so that the detach line appears in the expected
    // log.
    parent->AttachDirectory(root);

    ScopedLogCapture log;
    // The directory first leaves its parent, then destroys its sub-directories, then its files,
    // and reports itself removed last. The entries inside log no detach line of their own, because
    // their owner is going too. The whole list is compared, so an extra line fails the test as
    // well.
    delete root;
    std::vector<std::string> lines;
    for (const QyxTest::LogLine& line : log.Lines())
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Удаляется директория [top].", "Директория [top] удалена из директории [parent].",
                         "Удаляется директория [a].", "Удаляется директория [deep].", "Директория удалена [deep].",
                         "Удаляется файл [f1].", "Директория удалена [a].", "Удаляется файл [f2].",
                         "Директория удалена [top]."}));
    EXPECT_EQ(parent->GetDirectoryCount(), 0);
    // Would delete the tree a second time if it were still attached, hence the count check before
    // it.
    delete parent;
}

TEST(DirectoryTest, FindFileByPathOrByBareName)
{
    Directory archive(String("Media.rar2"));
    // Sounds is attached before Textures but ends up behind it, since "T" is greater than "S". The
    // search for a name held by both depends on this.
    Directory* sounds = new Directory(String("Sounds"), &archive);
    Directory* textures = new Directory(String("Textures"), &archive);
    Directory* deep = new Directory(String("Deep"), textures);
    MemoryFile* bark = MakeFile("bark1.jpg");
    MemoryFile* deepBark = MakeFile("bark2.jpg");
    MemoryFile* laterBark = MakeFile("bark2.jpg");
    MemoryFile* scene = MakeFile("Main.STR");
    // Same name as the file directly in the archive, to show that the nearer one is found.
    MemoryFile* shadowed = MakeFile("Main.STR");
    textures->AttachFile(bark);
    deep->AttachFile(deepBark);
    sounds->AttachFile(laterBark);
    archive.AttachFile(scene);
    textures->AttachFile(shadowed);

    EXPECT_EQ(archive.FindFile(String("Textures\\bark1.jpg")), bark);
    EXPECT_EQ(archive.FindFile(String("Textures/bark1.jpg")), bark);
    EXPECT_EQ(archive.FindFile(String("bark1.jpg")), bark);
    EXPECT_EQ(archive.FindFile(String("Textures\\Deep\\bark2.jpg")), deepBark);
    EXPECT_EQ(archive.FindFile(String("Sounds\\bark2.jpg")), laterBark);
    // Own files first, then the sub-directories depth first in array order ("Textures"
    // before "Sounds").
    EXPECT_EQ(archive.FindFile(String("Main.STR")), scene);
    // Textures has no such file itself, so the search goes down into Deep before it moves on to
    // Sounds. The full path is the way to reach the other one.
    EXPECT_EQ(archive.FindFile(String("bark2.jpg")), deepBark);
    // An archive's own name as the first part resolves to the archive itself.
    EXPECT_EQ(archive.FindFile(String("Media.rar2\\Main.STR")), scene);
    // ".." climbs to the parent, so a lookup can leave the directory it starts from.
    EXPECT_EQ(textures->FindFile(String("..\\Main.STR")), scene);
    // Case-sensitive, and nothing for missing parts.
    for (const char* path : {"main.STR", "Main.str", "textures\\bark1.jpg", "Textures\\nothing", "None\\bark1.jpg",
                             "bark3.jpg"})
        EXPECT_EQ(archive.FindFile(String(path)), nullptr) << path;
}

TEST(DirectoryTest, FindDirectoryResolvesRelativePaths)
{
    Directory root(String("root"));
    Directory* textures = new Directory(String("Textures"), &root);
    // Carries its parent's name on purpose, to tell apart the two meanings of "root" in the table
    // below.
    Directory* same = new Directory(String("root"), &root);
    Directory* deep = new Directory(String("Deep"), textures);

    struct Case
    {
        Directory* from;
        const char* path;
        Directory* found;
    };
    // From deep, "..\.." goes to Textures and then to root, and a further "Textures" comes down
    // again. A leading separator and "." parts change nothing, and an empty path is the starting
    // directory. ".." at the top has no parent to go to, so the result is null.
    const Case cases[] = {
        {&root, "", &root},
        {&root, ".", &root},
        // Its own name is the directory itself, even with a sub-directory of that name.
        {&root, "root", &root},
        // With a separator after it the name is a head, and so the sub-directory.
        {&root, "root\\", same},
        {&root, "root\\root", same},
        {&root, "Textures", textures},
        {&root, "Textures\\Deep", deep},
        {&root, "Textures/Deep", deep},
        {&root, "\\Textures", textures},
        {&root, ".\\Textures\\.\\Deep", deep},
        {deep, "..", textures},
        {deep, "..\\..", &root},
        {deep, "..\\..\\Textures", textures},
        {&root, "..", nullptr},
        {&root, "textures", nullptr},
        {&root, "Textures\\Missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindDirectory(String(c.path)), c.found) << c.path;
}

TEST(DirectoryTest, DeepTreesNeedNoDeepStack)
{
    // Nesting far beyond what recursion over the levels would survive.
    const int32_t depth = 200000;
    Directory* root = new Directory(String("root"));
    Directory* directory = root;
    std::string path;
    // The last level has a name of its own: a path's last part that equals the current
    // directory's name would resolve to that directory itself.
    for (int32_t i = 0; i < depth; ++i)
    {
        const char* name = i + 1 < depth ? "d" : "e";
        directory = new Directory(String(name), directory);
        // A separator follows the last name as well, so "leaf" can be appended directly. The path
        // grows to 400000 characters.
        path += std::string(name) + "\\";
    }
    MemoryFile* leaf = MakeFile("leaf");
    directory->AttachFile(leaf);

    // The bare name has to be searched for down through the levels, while the next lookup follows
    // the path part by part. Both need to loop instead of recursing.
    EXPECT_EQ(root->FindFile(String("leaf")), leaf);
    EXPECT_EQ(root->FindFile(String((path + "leaf").c_str())), leaf);
    // Separators alone give only empty parts, which stay at the starting directory however many
    // there are.
    EXPECT_EQ(root->FindDirectory(String(std::string(depth, '\\').c_str())), root);
    // Destruction has to reach the lowest level as well, so this line is part of the test and not
    // only cleanup.
    delete root;
}
