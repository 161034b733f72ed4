/*
 * Exercises the texture classes against a running engine: what they store and load, how they treat
 * images they did not expect, when they free device objects and how they update their controllers.
 * The fixture starts the engine before a test and, afterwards, releases the renderer and then
 * terminates the engine. Round trips write into a memory stream, rewind it, empty its id table and
 * read from the same bytes. Tests that need a device install a recording renderer and compare its
 * call list and resource counts with the texture's own flags.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Controller.h"
#include "scene/CubeTexture.h"
#include "scene/Image.h"
#include "scene/Texture.h"
#include "scene/VolumeImage.h"
#include "scene/VolumeTexture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace Qyx
{

// Remembers the order in which controllers ran.
class TextureTestController : public Controller
{
    // Pairs with the register and implement macros below the class; the implement macro names
    // Controller as the base type.
    QYX_DECLARE_CLASS(TextureTestController)

public:
    // Pushes to both lists in one call, so updates[i] and times[i] describe the same run.
    void Update(double dt) override
    {
        updates.push_back(this);
        times.push_back(dt);
    }
    // Static, so the runs of several controllers fall into one sequence. The pointers hold no
    // reference and are good for comparison while the test keeps its controllers alive. Entries
    // outlive a test, so a test clears both lists before it updates.
    static std::vector<const Controller*> updates;
    static std::vector<double> times;
};

QYX_REGISTER_CLASS(TextureTestController)
QYX_IMPLEMENT_CLASS(TextureTestController, Controller)
std::vector<const Controller*> TextureTestController::updates;
std::vector<double> TextureTestController::times;

}

using namespace Qyx;

namespace
{

class TextureTest : public testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs on an
    // engine that failed to start.
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    // Tests that installed a renderer leave it to this call, and it goes while the engine is still
    // up.
    void TearDown() override
    {
        ReleaseRenderer();
        EngineTerminate();
    }

    // Reads the first object of a stream that was just written. The result is a bare pointer,
    // which callers put in a Pointer at once; a failed read gives null, so callers check it before
    // using it.
    static Object* ReadBack(Stream& stream)
    {
        stream.SetPosition(0);
        // Writing and reading share this table, so ids noted during the write must go before the
        // same records are read as new objects.
        stream.GetIdTable().RemoveAll();
        Object* object = nullptr;
        return stream.ReadObject(object) == 0 ? object : nullptr;
    }

    // Builds an RGB volume image whose depth serves as the number of cube faces. The caller must
    // take the bare pointer into a Pointer or hand it to a texture.
    static VolumeImage* Faces(int32_t width, int32_t height, int32_t depth)
    {
        VolumeImage* image = new VolumeImage;
        image->SetWidth(width);
        image->SetHeight(height);
        image->SetFormat(IMAGE_FORMAT_RGB);
        image->SetDepth(depth);
        return image;
    }
};

}

TEST_F(TextureTest, ATextureStoresItsMipCountAndImageLinkAndLoadsAskingForTheFullChain)
{
    Pointer<Texture> texture = new Texture(String("t"), nullptr, 9);
    Stream stream(0, 64);
    ASSERT_EQ(texture->Save(stream), 0);
    // Seventeen bytes: the name as a 32-bit length and its one character, a 32-bit zero, the mip
    // count 9 with its low byte first, and -1 as the link of a missing image.
    const uint8_t expected[] = {0x01, 0x00, 0x00, 0x00, 't',  0x00, 0x00, 0x00, 0x00,
                                0x09, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(stream.GetPosition(), sizeof(expected));
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected, sizeof(expected)), 0);

    stream.SetPosition(0);
    Pointer<Texture> loaded = new Texture;
    // Sets a value that is neither the stored 9 nor the expected 0, so the check below proves that
    // Load itself resets the count.
    loaded->SetMipLevels(5);
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(loaded->Load(stream), 0);
    EXPECT_EQ(loaded->GetMipLevels(), 0);
    EXPECT_EQ(loaded->GetImage(), nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Текстура [t] загружена."));
}

TEST_F(TextureTest, TheImageComesBackThroughTheStreamAndIsSearched)
{
    Pointer<Image> image = new Image(String("render target"), IMAGE_FORMAT_RGBA, 4, 4);
    Pointer<Texture> texture = new Texture(String("reflection"), image, 1);
    // One reference is the local Pointer, the other is the texture's.
    EXPECT_EQ(image->GetReferences(), 2);
    EXPECT_EQ(texture->FindObjectByName(String("render target")), image.Get());
    ObjectArray found(4, 4);
    // Object is the root type, so both objects match; the texture comes before the image it holds.
    texture->CollectObjectsOfType(&Object::TYPE, found);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], texture.Get());
    EXPECT_EQ(found[1], image.Get());

    Stream stream(0, 128);
    ASSERT_EQ(stream.WriteObject(texture), 0);
    Pointer<Object> loaded = ReadBack(stream);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetType(), &Texture::TYPE);
    Image* loadedImage = static_cast<Texture*>(loaded.Get())->GetImage();
    ASSERT_NE(loadedImage, nullptr);
    EXPECT_EQ(loadedImage->GetName(), String("render target"));
    // 4 x 4 pixels of 4 bytes each make 64.
    EXPECT_EQ(loadedImage->GetDataSize(), 64);
    EXPECT_EQ(loaded->FindObjectByName(String("render target")), loadedImage);
}

TEST_F(TextureTest, ALinkToAnythingButAnImageFailsTheLoad)
{
    // A stored texture whose image link names another texture.
    Pointer<Texture> inner = new Texture(String("inner"), nullptr, 0);
    Stream stream(0, 128);
    // Builds by hand what WriteObject would produce: id, type name, then the texture's fields. The
    // three zeros are an empty name, the zero word that follows a name, and the mip count; the
    // object written next sits where the image link belongs.
    stream.WriteInt32(1000000);
    stream.WriteText(String("Qyx.Texture"));
    stream.WriteInt32(0);
    stream.WriteInt32(0);
    stream.WriteInt32(0);
    stream.WriteObject(inner);
    stream.SetPosition(0);
    stream.GetIdTable().RemoveAll();
    // The message carries the id of the texture being loaded, not the stored 1000000. That texture
    // is the next object created, so the id has to be taken after inner exists and right before
    // the read.
    int32_t id = Object::PeekNextId();
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    EXPECT_NE(stream.ReadObject(object), 0);
    // A failed read must leave the caller's pointer null, not pointing at a half-loaded texture.
    EXPECT_EQ(object, nullptr);
    char message[128];
    std::snprintf(message, sizeof(message), "Невозможно загрузить изображение текстуры. ID[%d] Имя[]",
                  static_cast<int>(id));
    EXPECT_TRUE(log->Contains(LOG_ERROR, message));
}

TEST_F(TextureTest, SetImageOnABoundTextureFreesItsDeviceTextureAtOnce)
{
    QyxTest::RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    Pointer<Texture> texture = new Texture(String("picture"), Pointer<Image>(new Image), 0);
    // The first use binds the texture: the renderer makes a device object for it and clears its
    // dirty flag.
    renderer->SetTexture(texture, 0);
    ASSERT_TRUE(texture->IsBound());
    EXPECT_FALSE(texture->IsDirty());
    // Makes the later check for 0 show that SetImage resets the count.
    texture->SetMipLevels(9);

    // Drops the recorded SetTexture, so the list compared below holds just what SetImage caused.
    renderer->ClearCalls();
    Pointer<Image> replacement = new Image(String("new"), IMAGE_FORMAT_RGB, 2, 2);
    texture->SetImage(replacement);
    EXPECT_EQ(renderer->Names(), std::vector<std::string>{"ReleaseTexture"});
    EXPECT_FALSE(texture->IsBound());
    EXPECT_TRUE(texture->IsDirty());
    EXPECT_EQ(texture->GetHandle(), nullptr);
    EXPECT_EQ(texture->GetMipLevels(), 0);
    EXPECT_EQ(renderer->GetResourceCount(), 0);
    EXPECT_EQ(renderer->GetLiveDeviceObjects(), 0);

    // The same texture can be bound again after the release and is registered under its id once
    // more.
    renderer->SetTexture(texture, 1);
    EXPECT_TRUE(texture->IsBound());
    // The cast moves the pointer to the texture's RendererResource part, which is the type the
    // renderer keeps.
    EXPECT_EQ(renderer->FindResource(texture->GetId()), static_cast<RendererResource*>(texture.Get()));
}

TEST_F(TextureTest, UpdateRunsTheTexturesControllersInListOrder)
{
    Pointer<Texture> texture = new Texture;
    Pointer<TextureTestController> first = new TextureTestController;
    Pointer<TextureTestController> second = new TextureTestController;
    texture->AttachController(first);
    texture->AttachController(second);
    TextureTestController::updates.clear();
    TextureTestController::times.clear();
    texture->Update(0.25);
    ASSERT_EQ(TextureTestController::updates.size(), 2u);
    // The controller attached last runs first, so attaching puts a controller at the head of the
    // list.
    EXPECT_EQ(TextureTestController::updates[0], second.Get());
    EXPECT_EQ(TextureTestController::updates[1], first.Get());
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(TextureTestController::times[0], 0.25);
}

TEST_F(TextureTest, ACubeTextureTakesAnyImageAsATextureDoes)
{
    // A flat 8 x 8 image is kept although it is no cube image: the constructor does not filter by
    // shape.
    Pointer<CubeTexture> cube = new CubeTexture(String("sky"), new Image(String("flat"), IMAGE_FORMAT_RGB, 8, 8), 4);
    ASSERT_NE(cube->GetImage(), nullptr);
    EXPECT_FALSE(CubeTexture::IsCubeImage(cube->GetImage()));

    struct Case
    {
        const char* what;
        Pointer<Image> image;
        bool cube;
    };
    // A cube image needs square slices and six of them. 16 x 16 x 6 passes; 16 x 8 x 6 and 8 x 48
    // x 6 fail on shape, 16 x 16 x 5 on the count, and null is a valid question answered with
    // false.
    const Case cases[] = {
        {"six square faces", Faces(16, 16, 6), true},
        {"flat", new Image(String("flat"), IMAGE_FORMAT_RGB, 16, 16), false},
        {"five faces", Faces(16, 16, 5), false},
        {"oblong faces", Faces(16, 8, 6), false},
        {"one tall picture", Faces(8, 48, 6), false},
        {"none", nullptr, false},
    };
    QyxTest::ScopedLogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again in each round, so the 0 below comes from that round's SetImage, including the
        // one that passes null.
        cube->SetMipLevels(4);
        cube->SetImage(c.image);
        EXPECT_EQ(cube->GetImage(), c.image.Get());
        EXPECT_EQ(cube->GetMipLevels(), 0);
        EXPECT_EQ(CubeTexture::IsCubeImage(cube->GetImage()), c.cube);
    }
    // Images of the wrong shape are accepted without a log line.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TextureTest, ACubeTextureLoadsWhateverImageItsLinkNames)
{
    struct Case
    {
        const char* what;
        Pointer<Image> image;
        const TypeRecord* type;
    };
    const Case cases[] = {
        {"cube", Faces(8, 8, 6), &VolumeImage::TYPE},
        {"flat", new Image(String("flat"), IMAGE_FORMAT_RGB, 8, 4), &Image::TYPE},
        {"four slices", Faces(8, 8, 4), &VolumeImage::TYPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written as a plain texture of the same record.
        Pointer<Texture> writer = new Texture(String("sky"), c.image, 0);
        // Saving as Texture and loading as CubeTexture works because both use the same field
        // layout.
        Stream stream(0, 128);
        ASSERT_EQ(writer->Save(stream), 0);
        stream.SetPosition(0);
        stream.GetIdTable().RemoveAll();
        Pointer<CubeTexture> cube = new CubeTexture;
        EXPECT_EQ(cube->Load(stream), 0);
        EXPECT_EQ(stream.GetState(), 0);
        ASSERT_NE(cube->GetImage(), nullptr);
        // The image's type comes from the stored link, not from the class that loads it.
        EXPECT_EQ(cube->GetImage()->GetType(), c.type);
        EXPECT_EQ(cube->GetImage()->GetWidth(), c.image->GetWidth());
        EXPECT_EQ(cube->GetImage()->GetHeight(), c.image->GetHeight());
    }
}

TEST_F(TextureTest, LockingAVolumeTextureForWritingMarksItDirty)
{
    Pointer<VolumeImage> image = Faces(4, 4, 3);
    Pointer<VolumeTexture> texture = new VolumeTexture(String("volume"), image, 0);
    // A new texture starts dirty, so the flag is cleared first to make the effect of each lock
    // visible.
    texture->SetDirty(false);
    EXPECT_EQ(texture->LockImage(false), image.Get());
    EXPECT_FALSE(texture->IsDirty());
    EXPECT_EQ(texture->LockImage(true), image.Get());
    EXPECT_TRUE(texture->IsDirty());

    Stream stream(0, 128);
    ASSERT_EQ(stream.WriteObject(texture), 0);
    Pointer<Object> loaded = ReadBack(stream);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetType(), &VolumeTexture::TYPE);
    VolumeImage* loadedImage = static_cast<VolumeTexture*>(loaded.Get())->GetImage();
    ASSERT_NE(loadedImage, nullptr);
    EXPECT_EQ(loadedImage->GetDepth(), 3);
}

TEST_F(TextureTest, EveryTextureKindIsMadeByTheFactoryEmpty)
{
    for (const char* name : {"Qyx.BaseTexture", "Qyx.Texture", "Qyx.CubeTexture", "Qyx.VolumeTexture"})
    {
        Object* object = nullptr;
        ASSERT_EQ(CreateObjectByName(String(name), &object), 0) << name;
        // Takes hold of the factory's bare pointer before the checks, so the object is released at
        // the end of each round.
        Pointer<Object> hold = object;
        BaseTexture* texture = static_cast<BaseTexture*>(object);
        EXPECT_EQ(texture->GetType()->GetName(), String(name));
        EXPECT_TRUE(texture->IsOfType(BaseTexture::TYPE));
        EXPECT_EQ(texture->GetMipLevels(), 0);
        EXPECT_TRUE(texture->IsDirty());
        EXPECT_FALSE(texture->IsBound());
    }
    Pointer<CubeTexture> cube = new CubeTexture;
    // CubeTexture does not derive from Texture, so code that tests for Texture will not see cube
    // textures.
    EXPECT_FALSE(cube->IsOfType(Texture::TYPE));
}
