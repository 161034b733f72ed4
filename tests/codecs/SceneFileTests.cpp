/*
 * Exercises saving and loading of scene files and the unpacking of RAR archives into directory
 * trees. Inputs are built at run time: STRSceneCodec saves a scene to a temporary file whose bytes
 * are read back, RarWriter produces archives, and FileOf wraps such bytes as a named MemoryFile.
 * Some tests drive a codec object directly; others go through LoadSceneFromFile or FileManager,
 * which work with the engine state the fixture sets up. The last test joins both paths by loading
 * a scene out of an attached archive. Results come back as raw pointers, so the tests delete the
 * files and trees they create and hand loaded scene roots to a GraphHolder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/RAR2FileCodec.h"
#include "codecs/STRSceneCodec.h"
#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/MemoryFile.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/SceneNode.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaterScene.h"
#include "tools/rar/RarWriter.h"

using namespace Qyx;
using QyxTools::RarMemberOptions;
using QyxTools::RarWriter;

namespace
{

// Gives each test a freshly started engine with both codecs registered by name, and shuts it down
// afterwards. Objects local to a test body are destroyed before TearDown, so graphs held there go
// while the engine is still up.
class SceneFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // EngineTerminate is also called after a failed start.
        ASSERT_EQ(EngineInitialize(), 0);
        for (const char* name : {"STRSceneCodec", "RAR2FileCodec"})
            ASSERT_EQ(CodecManager::LoadCodec(String(name), nullptr), 0) << name;
    }
    void TearDown() override { EngineTerminate(); }

    // The caller owns the returned file and must delete it. The name matters as much as the bytes:
    // LoadSceneFromFile looks for a codec for the file, and the archive codec names the root
    // directory after it.
    static MemoryFile* FileOf(const char* name, const std::vector<uint8_t>& bytes)
    {
        MemoryFile* file = new MemoryFile(String(name));
        // Empty input still gets a one-byte block, so the file has a real buffer with size 0. The
        // copy below is skipped then, because data() of an empty vector may be null.
        uint8_t* copy = new uint8_t[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty())
            std::memcpy(copy, bytes.data(), bytes.size());
        // The buffer is handed over here: neither this helper nor its callers delete it.
        file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
        return file;
    }

    // A scene written to memory through the codec: the bytes of a scene file. The scene goes
    // afterwards.
    static std::vector<uint8_t> SceneBytes(Object* root)
    {
        // The codec is used directly, not looked up by name, so the scratch file's name plays no
        // part in choosing it.
        STRSceneCodec codec;
        GraphHolder hold(root);
        std::string dir = QyxTest::MakeTempDir("str");
        std::string path = dir + "/scene.STR";
        File file{String(path.c_str())};
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one. After a failed save the caller still receives whatever
        // the file holds.
        EXPECT_EQ(codec.Save(&file, root), 0);
        return QyxTest::ReadFileBytes(path);
    }

    // Builds root -> (group -> sun, camera). The light sits two levels down, so finding it after a
    // load shows that nesting survived and not just the direct children. The caller takes over the
    // tree.
    static SceneNode* MakeScene()
    {
        SceneNode* root = new SceneNode(String("root"));
        SceneNode* group = new SceneNode(String("group"));
        root->AttachChild(group);
        root->AttachChild(new Camera(String("camera")));
        group->AttachChild(new Light(0, String("sun")));
        return root;
    }

    // Twelve bytes: three 32-bit integers in the machine's own byte order, major first. Tests put
    // this in front of a scene body or use it alone as a file with no body.
    static std::vector<uint8_t> Header(int32_t major, int32_t minor, int32_t build)
    {
        std::vector<uint8_t> bytes(12);
        int32_t values[3] = {major, minor, build};
        std::memcpy(bytes.data(), values, 12);
        return bytes;
    }
};

}

TEST_F(SceneFileTest, SavedSceneLoadsBackAsTheSameTree)
{
    std::vector<uint8_t> bytes = SceneBytes(MakeScene());
    ASSERT_GT(bytes.size(), 12u);
    // Pins the version that Save writes, 0.1.2, which is also the oldest one the version test
    // below expects to load.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), Header(0, 1, 2));

    MemoryFile* file = FileOf("Main.STR", bytes);
    Object* loaded = nullptr;
    EXPECT_EQ(LoadSceneFromFile(file, &loaded), 0);
    // The file goes before the tree is examined, so the loaded objects must not refer to its
    // buffer.
    delete file;
    GraphHolder root(loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetType(), &SceneNode::TYPE);
    SceneNode* scene = static_cast<SceneNode*>(loaded);
    ASSERT_EQ(scene->GetChildCount(), 2);
    Object* sun = scene->FindObjectByName(String("sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->GetType(), &Light::TYPE);
    // Checks the link upwards as well: the light must hang under "group", not directly under the
    // root.
    EXPECT_EQ(static_cast<Node*>(sun)->GetParent()->GetName(), String("group"));
    Object* camera = scene->FindObjectByName(String("camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetType(), &Camera::TYPE);
}

TEST_F(SceneFileTest, VersionHeaderDecidesWhatIsRead)
{
    std::vector<uint8_t> body = SceneBytes(new SceneNode(String("r")));
    // Drops the header that Save wrote, so each case can put its own version before the same valid
    // body. A refusal can then only come from the version.
    body.erase(body.begin(), body.begin() + 12);
    struct Case
    {
        int32_t major, minor, build;
        int expected;
    };
    // Anything from 0.1.2 upwards loads, later versions included. 0.0.99 is refused although its
    // build number is large, so the minor number outweighs the build. In the last case 214749 *
    // 10000 = 2147490000, which is 6353 above the signed maximum and wraps to -2147477296.
    const Case cases[] = {
        {0, 1, 1, 1}, {0, 1, 2, 0}, {0, 1, 3, 0}, {1, 0, 0, 0}, {-1, 1, 2, 1}, {0, 0, 99, 1},
        // The version number wraps in 32 bits instead of overflowing: 214749 * 10000 is
        // past the signed range and reads as negative, so this head is refused.
        {214749, 0, 0, 1},
    };
    STRSceneCodec codec;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Header(c.major, c.minor, c.build);
        bytes.insert(bytes.end(), body.begin(), body.end());
        MemoryFile* file = FileOf("x.STR", bytes);
        Object* root = nullptr;
        EXPECT_EQ(codec.Load(file, &root), c.expected) << c.major << "." << c.minor << "." << c.build;
        // Takes the root on success and null on a refused version, so each round releases its own
        // graph.
        GraphHolder hold(root);
        EXPECT_EQ(root != nullptr, c.expected == 0);
        delete file;
    }
}

TEST_F(SceneFileTest, ShortAndCutFilesFail)
{
    std::vector<uint8_t> bytes = SceneBytes(MakeScene());
    STRSceneCodec codec;
    // The cuts fall before the header, inside it, right after it, eight bytes into the body, and
    // one byte short of the end. The last one shows that a nearly complete scene is refused too,
    // with no partial root handed out.
    for (size_t length : {size_t(0), size_t(8), size_t(12), size_t(20), bytes.size() - 1})
    {
        MemoryFile* file = FileOf("cut.STR", std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        Object* root = nullptr;
        EXPECT_EQ(codec.Load(file, &root), 1) << length;
        EXPECT_EQ(root, nullptr);
        delete file;
    }
    Object* root = nullptr;
    // A null file has its own code, 3, distinct from the 1 that unreadable contents give.
    EXPECT_EQ(codec.Load(nullptr, &root), 3);
    EXPECT_EQ(codec.Save(nullptr, nullptr), 1);
}

// A file read whole that then fails to close: the graph, which holds itself alive, is let go
// whole (the host build's leak checker fails the program on what a plain release leaves).
TEST_F(SceneFileTest, AGraphWhoseFileFailsToCloseIsReleasedWhole)
{
    struct FailingClose : MemoryFile
    {
        FailingClose() : MemoryFile(String("water.STR")) {}
        int Close() override
        {
            // The real close runs first, so only the reported result is false and the file itself
            // is left properly closed.
            MemoryFile::Close();
            return 1;
        }
    };
    QyxTest::WaterScene scene;
    // SceneBytes lets the graph go once it is saved, so scene.root must not be used after this
    // call.
    std::vector<uint8_t> bytes = SceneBytes(scene.root);
    FailingClose file;
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    file.SetSource(copy, static_cast<uint32_t>(bytes.size()));
    STRSceneCodec codec;
    Object* root = nullptr;
    EXPECT_EQ(codec.Load(&file, &root), 1);
    EXPECT_EQ(root, nullptr);
}

TEST_F(SceneFileTest, LoadSceneNeedsASceneCodec)
{
    QyxTest::ScopedLogCapture log;
    // The header is a valid 0.1.2, so the refusal comes from the name having no matching codec and
    // not from the contents.
    MemoryFile* file = FileOf("scene.txt", Header(0, 1, 2));
    Object* root = nullptr;
    EXPECT_EQ(LoadSceneFromFile(file, &root), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Не найден кодек для файла [scene.txt]."));
    EXPECT_EQ(LoadSceneFromFile(nullptr, &root), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на файл или сцену равен 0."));
    delete file;

    // Here a codec is found but rejects version 0.1.1. Its failure comes back as 1 and is logged
    // as an error, whereas a missing codec gives 3 and a warning.
    MemoryFile* old = FileOf("old.STR", Header(0, 1, 1));
    EXPECT_EQ(LoadSceneFromFile(old, &root), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Неудачна загрузка сцены из файла [old.STR]."));
    delete old;
}

TEST_F(SceneFileTest, ArchiveBecomesADirectoryTree)
{
    RarWriter writer;
    writer.AddDirectory("Textures");
    writer.AddDirectory("Sounds");
    writer.AddFile("Textures\\bark1.jpg", std::vector<uint8_t>{1, 2, 3});
    writer.AddFile("Sounds\\wind.ogg", std::vector<uint8_t>(5000, 7));
    // Names that the reader's name comparison takes as one: each keeps its own bytes.
    writer.AddFile("a_b", std::vector<uint8_t>{'u'});
    writer.AddFile("A\\B", std::vector<uint8_t>{'s'});
    // A member whose directory is not listed, and names that would leave the tree.
    writer.AddFile("Models\\tree.bin", std::vector<uint8_t>{9});
    writer.AddFile("..\\evil.txt", std::vector<uint8_t>{6});
    writer.AddFile("C:\\evil.txt", std::vector<uint8_t>{6});
    MemoryFile* archive = FileOf("Media.rar2", writer.Write());

    RAR2FileCodec codec;
    Directory* tree = nullptr;
    ASSERT_EQ(codec.Load(archive, &tree, nullptr), 0);
    // Deleting the archive before reading the tree shows that the extracted files hold their own
    // bytes.
    delete archive;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetName(), String("Media.rar2"));

    // The cast is unchecked: it relies on the codec creating its members as MemoryFile objects.
    MemoryFile* bark = static_cast<MemoryFile*>(tree->FindFile(String("Textures\\bark1.jpg")));
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->GetSourceSize(), 3u);
    // The path starts with the archive's name and uses forward slashes, although the member was
    // stored with a backslash.
    EXPECT_EQ(bark->GetFullPath(), String("Media.rar2/Textures/bark1.jpg"));
    // A bare name is found inside a subdirectory as well.
    MemoryFile* wind = static_cast<MemoryFile*>(tree->FindFile(String("wind.ogg")));
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->GetSourceSize(), 5000u);

    // Directories are ordered by the directory rule, not by archive order.
    ASSERT_GE(tree->GetDirectoryCount(), 2);
    EXPECT_EQ(tree->GetDirectory(0)->GetName(), String("Textures"));

    MemoryFile* lower = static_cast<MemoryFile*>(tree->FindFile(String("a_b")));
    MemoryFile* upper = static_cast<MemoryFile*>(tree->FindFile(String("A\\B")));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(lower->GetSourceData()[0], 'u');
    EXPECT_EQ(upper->GetSourceData()[0], 's');

    EXPECT_NE(tree->FindFile(String("Models\\tree.bin")), nullptr);
    // Because a bare name is searched for below the root too, this one lookup covers both the ".."
    // and the "C:" member, wherever they might have been placed.
    EXPECT_EQ(tree->FindFile(String("evil.txt")), nullptr);
    delete tree;
}

TEST_F(SceneFileTest, SolidArchiveMembersAllKeepTheirBytes)
{
    // Each member continues the one before: the later ones only decode with every earlier
    // one decoded first, in order.
    RarWriter writer(true);
    std::vector<std::vector<uint8_t>> data;
    for (int32_t i = 0; i < 4; ++i)
    {
        std::vector<uint8_t> bytes;
        // The text is 23 characters long and repeats, which gives the members much in common.
        // Member i has bytes 500 * i to 500 * i + 499 raised by one: in member 2, byte 1000 is
        // character 11, 's', and becomes 't'. Members swapped or decoded from the wrong state
        // therefore differ from the expected data.
        for (int32_t k = 0; k < 3000; ++k)
            bytes.push_back(static_cast<uint8_t>("shared words, repeated "[k % 23] + (k / 500 == i ? 1 : 0)));
        data.push_back(bytes);
        writer.AddFile("Part" + std::to_string(i) + ".txt", bytes);
    }
    MemoryFile* archive = FileOf("Solid.rar2", writer.Write());
    RAR2FileCodec codec;
    Directory* tree = nullptr;
    ASSERT_EQ(codec.Load(archive, &tree, nullptr), 0);
    delete archive;
    for (int32_t i = 0; i < 4; ++i)
    {
        MemoryFile* part = static_cast<MemoryFile*>(tree->FindFile(String(("Part" + std::to_string(i) + ".txt").c_str())));
        ASSERT_NE(part, nullptr);
        // Must be fatal: the comparison below reads data[i].size() bytes from the member's buffer.
        ASSERT_EQ(part->GetSourceSize(), data[i].size());
        EXPECT_TRUE(std::equal(data[i].begin(), data[i].end(), part->GetSourceData())) << i;
    }
    delete tree;
}

TEST_F(SceneFileTest, BrokenMembersStayAsEmptyFilesAndNonArchivesGiveEmptyTrees)
{
    RarWriter writer;
    RarMemberOptions stored;
    // Stored members lie in the archive uncompressed, which is what lets the search below find the
    // text "bad!" to damage.
    stored.stored = true;
    writer.AddFile("good.txt", std::vector<uint8_t>{'g', 'o', 'o', 'd'}, stored);
    writer.AddFile("bad.txt", std::vector<uint8_t>{'b', 'a', 'd', '!'}, stored);
    std::vector<uint8_t> bytes = writer.Write();
    // Damage the stored bytes of the second member: its CRC check fails.
    const uint8_t bad[] = {'b', 'a', 'd', '!'};
    auto at = std::search(bytes.begin(), bytes.end(), bad, bad + 4);
    ASSERT_NE(at, bytes.end());
    *at = 'B';

    QyxTest::ScopedLogCapture log;
    RAR2FileCodec codec;
    MemoryFile* archive = FileOf("x.rar2", bytes);
    Directory* tree = nullptr;
    // One damaged member does not fail the load; it shows up only as an empty file and a logged
    // warning.
    ASSERT_EQ(codec.Load(archive, &tree, nullptr), 0);
    delete archive;
    MemoryFile* good = static_cast<MemoryFile*>(tree->FindFile(String("good.txt")));
    MemoryFile* broken = static_cast<MemoryFile*>(tree->FindFile(String("bad.txt")));
    ASSERT_NE(good, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(good->GetSourceSize(), 4u);
    EXPECT_EQ(broken->GetSourceSize(), 0u);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно извлечь файл из архива. Имя[bad.txt]"));
    delete tree;

    MemoryFile* text = FileOf("notes.rar2", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    tree = nullptr;
    // Contents that are no archive still count as success and give a named, empty tree, so a
    // return of 0 does not prove that an archive was read.
    ASSERT_EQ(codec.Load(text, &tree, nullptr), 0);
    EXPECT_EQ(tree->GetName(), String("notes.rar2"));
    EXPECT_EQ(tree->GetDirectoryCount(), 0);
    EXPECT_EQ(tree->GetFileCount(), 0);
    delete tree;
    delete text;

    EXPECT_EQ(codec.Load(nullptr, &tree, nullptr), 3);
}

TEST_F(SceneFileTest, SceneInsideAnArchiveLoadsThroughTheFileManager)
{
    RarWriter writer;
    writer.AddFile("Main.STR", SceneBytes(MakeScene()));
    MemoryFile* archive = FileOf("Media.rar2", writer.Write());
    ASSERT_EQ(FileManager::AttachArchive(archive, String()), 0);
    // The archive can go right after attaching, so the lookup below must work without it. The file
    // it returns stays with the manager and is not deleted here.
    delete archive;

    File* scene = FileManager::FindFile(String("Main.STR"));
    ASSERT_NE(scene, nullptr);
    Object* loaded = nullptr;
    ASSERT_EQ(LoadSceneFromFile(scene, &loaded), 0);
    GraphHolder root(loaded);
    EXPECT_EQ(loaded->GetName(), String("root"));
    EXPECT_NE(loaded->FindObjectByName(String("sun")), nullptr);
}
