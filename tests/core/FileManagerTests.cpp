/*
 * Checks how archives become directories under the file manager's root and how files are then
 * found in them. A small text codec stands in for a real archive format: the manager picks it by
 * extension, it builds a directory tree from the archive's bytes, and lookups run over that tree.
 * The fixture starts the three managers and registers the codec before a test, then stops them,
 * because their state is static and shared by the process. The last tests work without the
 * fixture, to see the managers stopped and to have the engine itself start them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/FileCodec.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/ModuleManager.h"
#include "core/ProgramResource.h"
#include "core/RegistrationOrder.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::ScopedLogCapture;

namespace
{

// A file codec for text archives: one member a line, "path=content", with "\" between the
// parts of a path. Directories on the way are made as they are needed.
class PakFileCodec : public FileCodec
{
public:
    PakFileCodec() : FileCodec(String("PakFileCodec"))
    {
        AddExtension(String("pak"));
        AddExtension(String("PAK"));
    }

    // Returns the forced result if one is set, 3 for a null file or root pointer, and 1 if the
    // archive cannot be opened. The output pointer is written only on success, when the finished
    // tree passes to the caller.
    int Load(File* file, Directory** root, const String* password) override
    {
        // Counted and recorded ahead of the early returns, so a refused or forced-to-fail call
        // still shows up in the tests.
        ++loads;
        lastPassword = password ? password->GetText() : "";
        if (result != 0)
            return result;
        if (!file || !root)
            return 3;
        if (file->Open(File::MODE_READ) != 0)
            return 1;
        // Copied while the file is open; the parsing below works on the copy after the close.
        std::string text(reinterpret_cast<const char*>(file->GetBuffer()), file->GetLength());
        file->Close();

        // The top directory takes the archive's name, which is why full paths in the tests begin
        // with "Media.pak".
        Directory* top = new Directory(file->GetName());
        size_t begin = 0;
        while (begin < text.size())
        {
            size_t end = text.find('\n', begin);
            // The last line may lack a newline. It then runs to the end of the text, and begin
            // becomes size + 1, which ends the loop.
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(begin, end - begin);
            begin = end + 1;
            size_t equals = line.find('=');
            // Blank lines and lines without "=" add nothing to the tree.
            if (equals == std::string::npos)
                continue;
            std::string path = line.substr(0, equals);
            Directory* directory = top;
            size_t part = 0;
            // Walks the directory parts and leaves part at the file name. For
            // "Textures\Deep\stone.jpg" the separators are at 8 and 13, giving "Textures" and
            // "Deep"; part ends at 14, where "stone.jpg" starts. A path without a separator skips
            // the loop, and the file goes into the top directory.
            for (size_t separator; (separator = path.find('\\', part)) != std::string::npos; part = separator + 1)
            {
                String name(path.substr(part, separator - part).c_str());
                Directory* next = nullptr;
                // An existing directory is reused, so two members under "Textures" share one
                // directory instead of making two of the same name.
                for (int32_t i = 0; i < directory->GetDirectoryCount(); ++i)
                {
                    if (directory->GetDirectory(i)->GetName() == name)
                        next = directory->GetDirectory(i);
                }
                // Passing the parent to the constructor also attaches the new directory to it, so
                // no separate attach call follows.
                directory = next ? next : new Directory(name, directory);
            }
            MemoryFile* member = new MemoryFile(String(path.substr(part).c_str()));
            std::string content = line.substr(equals + 1);
            // The spare byte keeps the block non-empty for a line such as "path=". It is not part
            // of the content: for "a=b" two bytes are allocated and a size of 1 is passed on.
            uint8_t* data = new uint8_t[content.size() + 1];
            std::memcpy(data, content.data(), content.size());
            member->SetSource(data, static_cast<uint32_t>(content.size()));
            directory->AttachFile(member);
        }
        *root = top;
        return 0;
    }

    int Save(File*, Directory*, const String*) override { return 1; }

    int loads = 0;
    // A test sets this to a non-zero code to make the next loads fail with it.
    int result = 0;
    std::string lastPassword;
};

// A scene codec that also claims "scn" archives: it must never be handed one.
class SceneLikeCodec : public Codec
{
public:
    // Derives from Codec directly, not from FileCodec, so it has no Load that could take an
    // archive. Only its extension matches.
    SceneLikeCodec() : Codec(String("SceneLike")) { AddExtension(String("scn")); }
    int32_t GetKind() const override { return CODEC_SCENE; }
};

// The caller owns the returned file, while the file takes over the array given to SetSource. As in
// the codec, the extra byte is left out of the size.
MemoryFile* MakeArchive(const char* name, const std::string& text)
{
    MemoryFile* file = new MemoryFile(String(name));
    uint8_t* data = new uint8_t[text.size() + 1];
    std::memcpy(data, text.data(), text.size());
    file->SetSource(data, static_cast<uint32_t>(text.size()));
    return file;
}

std::string Content(File* file)
{
    if (!file || file->Open(File::MODE_READ) != 0)
        return "<none>";
    std::string text(reinterpret_cast<const char*>(file->GetBuffer()), file->GetLength());
    file->Close();
    return text;
}

// Gives a test running managers and an empty root. The codec pointer is kept so that a test can
// force a result or read the counters; it is meant for use between SetUp and TearDown only.
class FileManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The same order as on the engine's start-up list, which
        // ManagersStandAtTheirRanksOnBothLists checks below.
        ASSERT_EQ(FileManager::Initialize(), 0);
        ASSERT_EQ(ModuleManager::Initialize(), 0);
        ASSERT_EQ(CodecManager::Initialize(), 0);
        codec = new PakFileCodec;
        ASSERT_EQ(CodecManager::RegisterCodec(codec), 0);
    }
    void TearDown() override
    {
        // Stopping runs in the same order as starting, not in reverse, as on the engine's
        // terminate list.
        FileManager::Terminate();
        ModuleManager::Terminate();
        CodecManager::Terminate();
    }

    int Attach(const char* name, const std::string& text, const char* password = "")
    {
        MemoryFile* archive = MakeArchive(name, text);
        int result = FileManager::AttachArchive(archive, String(password));
        // The archive is deleted whatever the result. Lookups made after this show that the
        // attached tree does not need the archive file any more.
        delete archive;
        return result;
    }

    PakFileCodec* codec = nullptr;
};

}

TEST_F(FileManagerTest, ArchivesAreSearchedInTheRootsOrder)
{
    ASSERT_EQ(Attach("CustomData.pak", "Main.STR=custom\nui\\button.bmp=button\n", "secret"), 0);
    EXPECT_EQ(codec->lastPassword, "secret");
    ASSERT_EQ(Attach("Media.pak", "Main.STR=media\nTextures\\bark1.jpg=bark\nTextures\\Deep\\stone.jpg=stone\n"), 0);

    Directory* root = FileManager::GetRoot();
    // "Media.pak" comes first although it was attached second: directories are kept in descending
    // order of the first byte, and "M" is greater than "C".
    ASSERT_EQ(root->GetDirectoryCount(), 2);
    EXPECT_STREQ(root->GetDirectory(0)->GetName().GetText(), "Media.pak");
    EXPECT_STREQ(root->GetDirectory(1)->GetName().GetText(), "CustomData.pak");
    EXPECT_EQ(root->GetFileCount(), 0);

    // Both archives hold this name, so the one that stands first under the root wins.
    EXPECT_EQ(Content(FileManager::FindFile(String("Main.STR"))), "media");
    EXPECT_EQ(Content(FileManager::FindFile(String("Textures\\bark1.jpg"))), "bark");
    // A bare name is also found two directories down, while "button.bmp" is reached only after the
    // search of "Media.pak" finds nothing.
    EXPECT_EQ(Content(FileManager::FindFile(String("stone.jpg"))), "stone");
    EXPECT_EQ(Content(FileManager::FindFile(String("button.bmp"))), "button");
    EXPECT_EQ(FileManager::FindFile(String("main.str")), nullptr);
    EXPECT_EQ(FileManager::FindFile(String("Missing.jpg")), nullptr);
    // The root has an empty name and adds nothing to the path. The parts are joined with "/" even
    // though the archive text uses "\".
    EXPECT_STREQ(FileManager::FindFile(String("bark1.jpg"))->GetFullPath().GetText(), "Media.pak/Textures/bark1.jpg");
}

TEST_F(FileManagerTest, TwoArchivesOfOneNameAreBothKept)
{
    ASSERT_EQ(Attach("Media.pak", "a.txt=first\n"), 0);
    ASSERT_EQ(Attach("Media.pak", "a.txt=second\nb.txt=only here\n"), 0);
    EXPECT_EQ(FileManager::GetRoot()->GetDirectoryCount(), 2);
    // Equal first bytes keep the order of arrival, so the first archive hides the second one's
    // "a.txt" but not its "b.txt".
    EXPECT_EQ(Content(FileManager::FindFile(String("a.txt"))), "first");
    EXPECT_EQ(Content(FileManager::FindFile(String("b.txt"))), "only here");
}

TEST_F(FileManagerTest, AnArchiveNeedsAFileCodecForItsExtension)
{
    SceneLikeCodec* scene = new SceneLikeCodec;
    ASSERT_EQ(CodecManager::RegisterCodec(scene), 0);
    ScopedLogCapture log;
    EXPECT_EQ(FileManager::AttachArchive(nullptr, String()), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на архив равен 0."));
    EXPECT_EQ(Attach("Media.zip", "a=b\n"), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Не найден кодек для архива [Media.zip]."));
    // A name without a dot has an empty extension, for which no codec is registered.
    EXPECT_EQ(Attach("Media", "a=b\n"), 3);
    // Listed by a scene codec only: refused, never handed to that codec's other Load.
    EXPECT_EQ(Attach("Media.scn", "a=b\n"), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Не найден кодек для архива [Media.scn]."));
    // None of the refused archives reached the text codec, and the root below stays empty.
    EXPECT_EQ(codec->loads, 0);
    EXPECT_EQ(FileManager::GetRoot()->GetDirectoryCount(), 0);
}

TEST_F(FileManagerTest, ACodecFailureIsPassedOn)
{
    // The value 2 is none of the codes that Load picks by itself, so seeing it come back proves
    // that the manager hands on the codec's own result.
    codec->result = 2;
    ScopedLogCapture log;
    EXPECT_EQ(Attach("Media.pak", "a=b\n"), 2);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить директорию из архива [Media.pak]."));
    EXPECT_EQ(FileManager::GetRoot()->GetDirectoryCount(), 0);
}

TEST_F(FileManagerTest, ResourceArchivesAreReadInPlace)
{
    ScopedLogCapture log;
    EXPECT_EQ(FileManager::AttachResourceArchive(9999, String("Media.pak"), String()), 1);
    // Two lines are expected for the one failure: this one has just the ID, the next one also the
    // name the archive would have had.
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно найти ресурс ID[9999]."));
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно прочитать ресурс ID[9999] Имя[Media.pak]."));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // A null output pointer gives 3 even though the ID does not exist either.
    EXPECT_EQ(LoadResourceData(9999, nullptr, &size), 3);
    EXPECT_EQ(LoadResourceData(9999, &data, nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Указатель на данные ресурса равен 0."));

#ifdef _WIN32
    // An archive compiled into this program's resources (see the test folder's build file).
    const int32_t id = QYX_TEST_RESOURCE_ID;
#else
    // Builds without resources: the stand-in table, over a block the manager must not free.
    static const char block[] = "Main.STR=scene from the resource\nTextures\\bark1.jpg=bark\n";
    const int32_t id = 4242;
    // The size leaves out the literal's closing zero byte. The block is static because the
    // resource is read in place and so has to outlive the attached tree.
    SetProgramResource(id, reinterpret_cast<const uint8_t*>(block), sizeof(block) - 1);
#endif
    // The address is kept here to be compared after the archive has been attached and read.
    ASSERT_EQ(LoadResourceData(id, &data, &size), 0);
    EXPECT_GT(size, 0u);
    ASSERT_EQ(FileManager::AttachResourceArchive(id, String("Resource.pak"), String()), 0);
    EXPECT_EQ(Content(FileManager::FindFile(String("Main.STR"))), "scene from the resource");
    // Looked up with "/" although the archive text was written with "\": both separators work in a
    // lookup.
    EXPECT_EQ(Content(FileManager::FindFile(String("Textures/bark1.jpg"))), "bark");
    EXPECT_STREQ(FileManager::GetRoot()->GetDirectory(0)->GetName().GetText(), "Resource.pak");
    // The borrowed block is unchanged and still readable.
    const uint8_t* again = nullptr;
    ASSERT_EQ(LoadResourceData(id, &again, &size), 0);
    // The same address means that the block was neither moved nor replaced by a copy. The nine
    // bytes compared next are the length of "Main.STR=".
    EXPECT_EQ(again, data);
    EXPECT_EQ(std::memcmp(again, "Main.STR=", 9), 0);
#ifndef _WIN32
    // The table outlives the test, so the entry is taken out again.
    RemoveProgramResource(id);
#endif
}

#ifndef _WIN32
TEST_F(FileManagerTest, AResourceThatCannotBeLoadedIsReported)
{
    // An ID that is present but has no data: it is found, then fails to load, and so gives another
    // message than an unknown ID.
    SetProgramResource(77, nullptr, 0);
    ScopedLogCapture log;
    EXPECT_EQ(FileManager::AttachResourceArchive(77, String("Media.pak"), String()), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно загрузить ресурс ID[77]."));
    RemoveProgramResource(77);
}
#endif

// Uses no fixture because it has to begin with the manager stopped. The tests before it must
// therefore have terminated it.
TEST(FileManagerLifetimeTest, StartsOnceAndStopsSafely)
{
    ScopedLogCapture log;
    EXPECT_EQ(FileManager::Terminate(), 0);
    EXPECT_EQ(FileManager::FindFile(String("Main.STR")), nullptr);
    MemoryFile archive{String("Media.pak")};
    // Code 1 here means that the manager is not running; a null archive on a running manager gives
    // 3.
    EXPECT_EQ(FileManager::AttachArchive(&archive, String()), 1);

    ASSERT_EQ(FileManager::Initialize(), 0);
    Directory* root = FileManager::GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName().GetText(), "");
    EXPECT_EQ(root->GetParent(), nullptr);
    ASSERT_EQ(FileManager::Initialize(), 0);
    // A second start keeps the existing root. Replacing it would lose the archives already
    // attached.
    EXPECT_EQ(FileManager::GetRoot(), root);
    EXPECT_EQ(FileManager::Terminate(), 0);
    EXPECT_EQ(FileManager::GetRoot(), nullptr);
    for (const char* line : {"Инициализация менеджера файлов.", "Менеджер файлов инициализирован.",
                             "Завершение работы менеджера файлов.", "Менеджер файлов завершил работу."})
        EXPECT_TRUE(log->Contains(LOG_INFO, line)) << line;
}

TEST(ManagerRegistrationTest, ManagersStandAtTheirRanksOnBothLists)
{
    struct List
    {
        EngineFunctionList* list;
        std::vector<EngineFunction> expected;
    };
    // Both rows list the managers in the same order, because the terminate list follows the
    // start-up ranks too.
    const List lists[] = {
        {GetInitializeFunctions(), {&FileManager::Initialize, &ModuleManager::Initialize, &CodecManager::Initialize}},
        {GetTerminateFunctions(), {&FileManager::Terminate, &ModuleManager::Terminate, &CodecManager::Terminate}},
    };
    for (const List& l : lists)
    {
        ASSERT_NE(l.list, nullptr);
        std::vector<EngineFunction> found;
        for (int32_t i = 0; i < l.list->GetCount(); ++i)
        {
            for (EngineFunction function : l.expected)
            {
                // Entries are told apart by function address, not by name, so the probe that
                // another test file adds at the "FileManager" rank is passed over.
                if ((*l.list)[i].function == function)
                {
                    found.push_back(function);
                    // The stored rank has to match the one looked up from the entry's name.
                    EXPECT_EQ((*l.list)[i].rank, GetRegistrationRank((*l.list)[i].name));
                }
            }
        }
        // Each once, in the order of the start-up table.
        EXPECT_EQ(found, l.expected);
    }
}

TEST(ManagerRegistrationTest, TheEngineStartsAndStopsTheManagers)
{
    ScopedLogCapture log;
    // EXPECT and not ASSERT, so the engine is stopped below even if a check fails.
    EXPECT_EQ(EngineInitialize(), 0);
    EXPECT_NE(FileManager::GetRoot(), nullptr);
    EXPECT_NE(ModuleManager::GetModules(), nullptr);
    EXPECT_NE(CodecManager::GetCodecs(), nullptr);
    EXPECT_EQ(EngineTerminate(), 0);
    EXPECT_EQ(FileManager::GetRoot(), nullptr);
    EXPECT_EQ(ModuleManager::GetModules(), nullptr);
    EXPECT_EQ(CodecManager::GetCodecs(), nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер модулей инициализирован."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер кодеков завершил работу."));
}
