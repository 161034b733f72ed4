#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codecs/STRSceneCodec.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/LinkVisitor.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaterScene.h"
#include "tools/rar/RarWriter.h"

using namespace Qyx;

namespace
{

// Runs the tool and returns what it printed; the exit status goes to status.
std::string RunTool(const std::string& arguments, int& status)
{
    // Each run gets its own folder, so the output of an earlier run is never read by mistake.
    std::string dir = QyxTest::MakeTempDir("qyxtool");
    std::string output = dir + "/out.txt";
    // The order of the redirections matters: standard output goes to the file first, then errors
    // join it, so a failed run's messages reach the test's report.
    std::string command = QyxTest::BinaryDir() + "/tools/qyxtool/qyxtool " + arguments + " > " + output + " 2>&1";
    status = QyxTest::RunCommand(command);
    std::vector<unsigned char> bytes = QyxTest::ReadFileBytes(output);
    return std::string(bytes.begin(), bytes.end());
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class QyxToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "the tool is run as a host program";
#endif
        ASSERT_EQ(EngineInitialize(), 0);
    }
    void TearDown() override { EngineTerminate(); }
};

}

TEST_F(QyxToolTest, DumpsTheObjectTreeOfASceneFile)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    SceneNode* group = new SceneNode(String("group"));
    Camera* camera = new Camera(String("eye"));
    // The tree is root with children group and eye, and sun below group; the indents checked below
    // follow that depth.
    root->AttachChild(group);
    root->AttachChild(camera);
    group->AttachChild(new Light(0, String("sun")));

    std::string path = QyxTest::MakeTempDir("scene") + "/Main.STR";
    File file{String(path.c_str())};
    STRSceneCodec codec;
    ASSERT_EQ(codec.Save(&file, root), 0);

    int status = -1;
    std::string text = RunTool("scene dump " + path, status);
    EXPECT_EQ(status, 0) << text;
    // Two spaces per level: none for root, two for group and eye, four for sun. As the match is on
    // a part of the text, an indent here is a minimum.
    EXPECT_TRUE(Contains(text, "Qyx.SceneNode \"root\"")) << text;
    EXPECT_TRUE(Contains(text, "  Qyx.SceneNode \"group\"")) << text;
    EXPECT_TRUE(Contains(text, "    Qyx.Light \"sun\"")) << text;
    EXPECT_TRUE(Contains(text, "  Qyx.Camera \"eye\"")) << text;
    // Children link back to their parent: shown as a reference, not a second copy.
    EXPECT_TRUE(Contains(text, "-> #")) << text;

    text = RunTool("scene dump " + path + ".missing", status);
    EXPECT_NE(status, 0);
}

// The dump lets go of the whole graph: in the host build the leak checker fails the tool
// on whatever the water scene's loop kept alive.
TEST_F(QyxToolTest, ADumpedSceneThatHoldsItselfAliveIsReleasedWhole)
{
    QyxTest::WaterScene scene;
    GraphHolder hold(scene.root);
    std::string path = QyxTest::MakeTempDir("water") + "/Main.STR";
    File file{String(path.c_str())};
    STRSceneCodec codec;
    ASSERT_EQ(codec.Save(&file, scene.root), 0);

    int status = -1;
    std::string text = RunTool("scene dump " + path, status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(Contains(text, "Qyx.ReflectiveQuietFlatWaterEffect \"lake\"")) << text;
}

TEST_F(QyxToolTest, ListsAndExtractsArchives)
{
    QyxTools::RarWriter writer;
    writer.AddDirectory("Textures");
    // The member name has a backslash, as listed below, but extraction must turn it into a real
    // subfolder.
    writer.AddFile("Textures\\bark.tga", std::vector<uint8_t>(1000, 42));
    writer.AddFile("Main.STR", std::vector<uint8_t>{1, 2, 3});
    std::string dir = QyxTest::MakeTempDir("archive");
    std::string path = dir + "/Media.rar";
    ASSERT_TRUE(QyxTest::WriteFileBytes(path, writer.Write()));

    int status = -1;
    std::string text = RunTool("archive list " + path, status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(Contains(text, "Textures\\bark.tga")) << text;
    EXPECT_TRUE(Contains(text, "1000")) << text;
    EXPECT_TRUE(Contains(text, "Main.STR")) << text;

    text = RunTool("archive extract " + path + " " + dir + "/all", status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(QyxTest::ReadFileBytes(dir + "/all/Textures/bark.tga").size(), 1000u);
    EXPECT_EQ(QyxTest::ReadFileBytes(dir + "/all/Main.STR").size(), 3u);

    // A member name after the target folder limits extraction to that member; the empty read below
    // shows that the 1000-byte picture was left out.
    text = RunTool("archive extract " + path + " " + dir + "/one Main.STR", status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(QyxTest::ReadFileBytes(dir + "/one/Main.STR").size(), 3u);
    EXPECT_TRUE(QyxTest::ReadFileBytes(dir + "/one/Textures/bark.tga").empty());

    // A name that matches no member must be an error, not an empty success.
    text = RunTool("archive extract " + path + " " + dir + "/none Nothing.txt", status);
    EXPECT_NE(status, 0);
    text = RunTool("bogus", status);
    EXPECT_NE(status, 0);
}

TEST_F(QyxToolTest, DumpsDecodedImagesAsNetpbm)
{
    std::string dir = QyxTest::MakeTempDir("image");
    if (QyxTest::RunCommand("convert -size 3x2 xc:blue " + dir + "/b.tga") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    int status = -1;
    std::string text = RunTool("image dump " + dir + "/b.tga " + dir + "/b.ppm", status);
    EXPECT_EQ(status, 0) << text;
    std::vector<unsigned char> ppm = QyxTest::ReadFileBytes(dir + "/b.ppm");
    std::string header = "P6\n3 2\n255\n";
    // The header is 11 bytes and 3 x 2 pixels of 3 bytes make 18, so the file must be 29 bytes.
    // The assertion also guards the indexing below.
    ASSERT_EQ(ppm.size(), header.size() + 3 * 2 * 3);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    // Binary PPM stores red, green, blue, so offset 2 of the first pixel is its blue.
    EXPECT_EQ(ppm[header.size() + 2], 255);   // blue
    EXPECT_EQ(ppm[header.size()], 0);
}
