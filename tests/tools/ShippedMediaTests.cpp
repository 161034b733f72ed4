#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/MemoryFile.h"
#include "render/ColorEffect.h"
#include "render/GeometryNodeEffect.h"
#include "render/LightmapTexture1DLEffect.h"
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/NormalmapTextureController.h"
#include "render/NormalmapTextureEffect.h"
#include "render/PostRenderEffect.h"
#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/ShadowmapEffect.h"
#include "render/Texture1DLEffect.h"
#include "render/TextureEffect.h"
#include "scene/Camera.h"
#include "scene/Image.h"
#include "scene/Light.h"
#include "scene/Lines.h"
#include "scene/NodeAnimationController.h"
#include "scene/Points.h"
#include "scene/SceneNode.h"
#include "scene/ScreensaverController.h"
#include "scene/SkeletonAnimationController.h"
#include "scene/SkinController.h"
#include "scene/SoundNode.h"
#include "scene/SoundNodeAnimationController.h"
#include "scene/TargetCameraController.h"
#include "scene/TargetLightController.h"
#include "scene/Triangles.h"
#include "tests/support/TestSupport.h"

// The media archive the build packs for the screensaver (tools/qyxscene): laid out as the
// program expects, and its scene loading back through the engine's own codecs with every
// picture and sound it names.

using namespace Qyx;

namespace
{

std::string ArchivePath() { return QyxTest::BinaryDir() + "/tools/qyxscene/Media.rar2"; }
std::string MediaDir() { return QyxTest::BinaryDir() + "/tools/qyxscene/media"; }

// Blank lines are dropped, so each returned line has at least one character and the callers may
// use back() on it.
std::vector<std::string> TextLines(const std::vector<unsigned char>& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Objects whose type is exactly type, not one derived from it.
int32_t CountExactly(Object* root, const TypeRecord& type)
{
    ObjectArray found(16, 16);
    root->CollectObjectsOfType(&type, found);
    int32_t count = 0;
    // The collected objects can include derived types, so each one's type record is compared by
    // address. This works only when the caller passes the type's own record, not a copy.
    for (int32_t i = 0; i < found.GetCount(); ++i)
        count += found[i]->GetType() == &type ? 1 : 0;
    return count;
}

class ShippedMediaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A missing file reads as empty, so the one check below covers both cases.
        archive = QyxTest::ReadFileBytes(ArchivePath());
        ASSERT_FALSE(archive.empty()) << "missing " << ArchivePath();
    }

    std::vector<unsigned char> archive;
};

class ShippedSceneTest : public ShippedMediaTest
{
protected:
    void SetUp() override
    {
        ShippedMediaTest::SetUp();
        ASSERT_EQ(EngineInitialize(), 0);
        for (const char* name : {"JPGImageCodec", "TGAImageCodec", "STRSceneCodec", "RAR2FileCodec"})
            CodecManager::LoadCodec(String(name), nullptr);
        MemoryFile* file = new MemoryFile(String("Media.rar2"));
        uint8_t* copy = new uint8_t[archive.size()];
        std::memcpy(copy, archive.data(), archive.size());
        file->SetSource(copy, static_cast<uint32_t>(archive.size()));
        ASSERT_EQ(FileManager::AttachArchive(file, String()), 0);
        delete file;
        File* scene = FileManager::FindFile(String("Main.STR"));
        ASSERT_NE(scene, nullptr);
        Object* loaded = nullptr;
        ASSERT_EQ(LoadSceneFromFile(scene, &loaded), 0);
        root.Reset(loaded);
    }
    void TearDown() override
    {
        root.Reset();
        EngineTerminate();
    }

    GraphHolder root;
};

}

#ifndef _WIN32
// unar is the oracle: it lists directories before the members and unpacks every member to
// the bytes the builder wrote.
TEST_F(ShippedMediaTest, UnarListsDirectoriesFirstAndUnpacksEveryMember)
{
    std::string dir = QyxTest::MakeTempDir("media-unar");
    ASSERT_EQ(QyxTest::RunCommand("lsar '" + ArchivePath() + "' > '" + dir + "/list.txt' 2>&1"), 0);
    std::vector<std::string> listed = TextLines(QyxTest::ReadFileBytes(dir + "/list.txt"));
    // Four lines are the least that make sense: the archive's own line, two directories and one
    // member.
    ASSERT_GE(listed.size(), 4u);
    listed.erase(listed.begin());  // the archive's own line
    EXPECT_EQ(listed[0], "Textures/");
    EXPECT_EQ(listed[1], "Sounds/");
    // With both directories checked above, a trailing slash further down would mean a directory
    // listed after a member.
    for (size_t i = 2; i < listed.size(); ++i)
        EXPECT_NE(listed[i].back(), '/') << listed[i];

    ASSERT_EQ(QyxTest::RunCommand("unar -q -o '" + dir + "/out' '" + ArchivePath() + "' > /dev/null 2>&1"), 0);
    std::vector<std::string> members = TextLines(QyxTest::ReadFileBytes(MediaDir() + "/members.txt"));
    ASSERT_FALSE(members.empty()) << "missing " << MediaDir() << "/members.txt";
    // The builder's member list holds files only, so the listing is longer by the two directories.
    EXPECT_EQ(members.size() + 2, listed.size());
    std::string root = dir + "/out/Media";
    // The name is taken by value because its backslashes are rewritten: Textures\bark.tga would
    // become Textures/bark.tga, which serves as a path under both folders.
    for (std::string name : members)
    {
        for (char& c : name)
            if (c == '\\')
                c = '/';
        std::vector<unsigned char> unpacked = QyxTest::ReadFileBytes(root + "/" + name);
        std::vector<unsigned char> made = QyxTest::ReadFileBytes(MediaDir() + "/" + name);
        // Two missing files would both read as empty and compare equal, so the builder's file must
        // have content for the next check to mean something.
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(unpacked == made) << name;
    }
}
#endif

TEST_F(ShippedMediaTest, ArchiveIsNotSolid)
{
    // Marker block (7 bytes), then the archive header: CRC, type 0x73, flags (0x08: solid).
    ASSERT_GT(archive.size(), 12u);
    // Bytes 0 to 6 are the marker block and 7 and 8 the CRC, which puts the type at 9 and the low
    // byte of the flags at 10.
    EXPECT_EQ(archive[9], 0x73);
    EXPECT_EQ(archive[10] & 0x08, 0);
}

TEST_F(ShippedSceneTest, EveryClassOfTheSceneOccurs)
{
    ASSERT_TRUE(root->IsOfType(SceneNode::TYPE));
    const struct
    {
        // A reference, not a copy: CountExactly compares addresses, and a copied record would
        // match no object.
        const TypeRecord& type;
        int32_t least;
    } classes[] = {
        {SceneNode::TYPE, 100},
        {Triangles::TYPE, 300},
        {Points::TYPE, 1},
        {Lines::TYPE, 1},
        {Camera::TYPE, 4},
        {Light::TYPE, 1},
        {SoundNode::TYPE, 3},
        {ColorEffect::TYPE, 1},
        {TextureEffect::TYPE, 1},
        {LightmapTextureEffect::TYPE, 1},
        {NormalmapTextureEffect::TYPE, 1},
        {Texture1DLEffect::TYPE, 1},
        {LightmapTexture1DLEffect::TYPE, 1},
        {NormalmapTexture1DLEffect::TYPE, 1},
        {PostRenderEffect::TYPE, 1},
        {ShadowmapEffect::TYPE, 1},
        {RenderShadowmapEffectController::TYPE, 1},
        {ReflectiveQuietFlatWaterEffect::TYPE, 1},
        {RenderScreenspaceReflectTextureController::TYPE, 1},
        {NormalmapTextureController::TYPE, 1},
        {SkinController::TYPE, 1},
        {NodeAnimationController::TYPE, 4},
        {SkeletonAnimationController::TYPE, 1},
        {TargetCameraController::TYPE, 4},
        {TargetLightController::TYPE, 1},
        {SoundNodeAnimationController::TYPE, 1},
        {ScreensaverController::TYPE, 1},
    };
    // Expectations rather than assertions, so one run reports every class that falls short, by
    // name.
    for (const auto& c : classes)
        EXPECT_GE(CountExactly(root, c.type), c.least) << c.type.GetName().GetText();
}

TEST_F(ShippedSceneTest, CameraSetsSoundsAndMaterials)
{
    ObjectArray savers(1, 1);
    root->CollectObjectsOfType(&ScreensaverController::TYPE, savers);
    // Exactly one controller is required, which also makes savers[0] valid.
    ASSERT_EQ(savers.GetCount(), 1);
    ScreensaverController* saver = static_cast<ScreensaverController*>(savers[0]);
    ASSERT_GE(saver->GetSetCount(), 4);
    std::set<const Camera*> cameras;
    for (int32_t i = 0; i < saver->GetSetCount(); ++i)
    {
        const ScreensaverSet& set = saver->GetSet(i);
        // Stops the test at once, since a null camera would otherwise be counted as one of the
        // distinct cameras.
        ASSERT_NE(set.camera, nullptr);
        cameras.insert(set.camera);
        // Found at load: the camera's path and its target's animation.
        EXPECT_NE(set.cameraController, nullptr) << i;
        EXPECT_NE(set.targetController, nullptr) << i;
        EXPECT_GT(set.Duration, 5.0) << i;
    }
    // The std::set keeps one entry per camera, so equal sizes mean that no two sets share a
    // camera: four sets with one camera used twice would give 3 against 4.
    EXPECT_EQ(cameras.size(), static_cast<size_t>(saver->GetSetCount()));

    Object* music = root->FindObjectByName(String("Music"));
    ASSERT_NE(music, nullptr);
    // The lookup goes by name alone, so the type is checked before the cast below.
    ASSERT_TRUE(music->IsOfType(SoundNode::TYPE));
    EXPECT_FALSE(static_cast<SoundNode*>(music)->Is3D());
    ObjectArray sounds(8, 8);
    root->CollectObjectsOfType(&SoundNode::TYPE, sounds);
    int32_t effects3D = 0;
    for (int32_t i = 0; i < sounds.GetCount(); ++i)
        effects3D += static_cast<SoundNode*>(sounds[i])->Is3D() ? 1 : 0;
    // The music is not 3D, so it adds nothing to this count; the two must be other sound nodes.
    EXPECT_GE(effects3D, 2);

    ObjectArray effects(64, 64);
    // Derived effects are wanted here, unlike in CountExactly, because fog, sway and skin are read
    // through the base class.
    root->CollectObjectsOfType(&GeometryNodeEffect::TYPE, effects);
    int32_t fog = 0, sway = 0, skinned = 0;
    for (int32_t i = 0; i < effects.GetCount(); ++i)
    {
        GeometryNodeEffect* effect = static_cast<GeometryNodeEffect*>(effects[i]);
        // The three counts are independent: an effect with both fog and sway adds one to each.
        fog += effect->GetFog() ? 1 : 0;
        sway += effect->GetSway() ? 1 : 0;
        skinned += effect->GetSkinController() ? 1 : 0;
    }
    EXPECT_GT(fog, 100);
    EXPECT_GT(sway, 50);
    // An exact count, so a second skinned effect fails the test just as a missing one does.
    EXPECT_EQ(skinned, 1);
}

TEST_F(ShippedSceneTest, EveryPictureAndSoundItNamesIsInTheArchive)
{
    ObjectArray images(32, 32);
    root->CollectObjectsOfType(&Image::TYPE, images);
    std::set<std::string> pictures;
    for (int32_t i = 0; i < images.GetCount(); ++i)
    {
        Image* image = static_cast<Image*>(images[i]);
        std::string name = image->GetFileName().GetText();
        // The shadow map and the reflection are render targets, sized but never read.
        if (name.empty())
        {
            EXPECT_GT(image->GetWidth(), 0);
            continue;
        }
        // Images that share a file count once, so the minimum below is of distinct pictures, not
        // of image objects.
        pictures.insert(name);
        EXPECT_NE(FileManager::FindFile(image->GetFileName()), nullptr) << name;
        EXPECT_GT(image->GetWidth(), 0) << name;
        // Finding the file is not enough: a size and pixel data show that it was decoded as well.
        EXPECT_NE(image->GetData(), nullptr) << name;
    }
    // JPEG and 32-bit TGA pictures both.
    bool jpeg = false, tga = false;
    for (const std::string& name : pictures)
    {
        // The match is case-sensitive, so a name ending in .JPG would not count as a JPEG here.
        jpeg = jpeg || name.find(".jpg") != std::string::npos;
        tga = tga || name.find(".tga") != std::string::npos;
    }
    EXPECT_TRUE(jpeg && tga);
    EXPECT_GE(pictures.size(), 10u);

    ObjectArray sounds(8, 8);
    root->CollectObjectsOfType(&SoundNode::TYPE, sounds);
    ASSERT_GE(sounds.GetCount(), 4);
    for (int32_t i = 0; i < sounds.GetCount(); ++i)
    {
        SoundNode* sound = static_cast<SoundNode*>(sounds[i]);
        File* file = FileManager::FindFile(sound->GetFileName());
        // Stops before the file is used; the message gives the node's name, as its file name is
        // what failed to resolve.
        ASSERT_NE(file, nullptr) << sound->GetName().GetText();
        // Ogg Vorbis, as the audio library plays it.
        MemoryFile* member = static_cast<MemoryFile*>(file);
        // Makes sure the four bytes compared next exist.
        ASSERT_GT(member->GetSourceSize(), 4u);
        EXPECT_EQ(std::memcmp(member->GetSourceData(), "OggS", 4), 0) << sound->GetFileName().GetText();
        // A nonzero stream shows that the sound was opened for playing, beyond having the right
        // first bytes.
        EXPECT_NE(sound->GetStream(), 0u) << sound->GetName().GetText();
    }
}
