/*
 * Tests the four image codecs at the level the engine uses them: registration as modules, choice
 * by file extension, and saving and loading Image and VolumeImage objects through disk or memory
 * files. The fixture gives each test its own directory, and SaveAndLoad carries an image through a
 * codec and back for comparison with the original. Much of the rest is about refusals: which code
 * is returned, that a refused save creates no file, and that a refused load leaves the target
 * image untouched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "codecs/BMPImageCodec.h"
#include "codecs/CUBEImageCodec.h"
#include "codecs/JPGImageCodec.h"
#include "codecs/TGAImageCodec.h"
#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/MemoryFile.h"
#include "core/ModuleManager.h"
#include "scene/Image.h"
#include "scene/VolumeImage.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/codecs/JpegReference.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

// The names under which the modules appear in the post-initialize list.
const char* const CODEC_NAMES[] = {"BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec"};

// The caller deletes the returned file. The bytes are copied into an array of their own, one byte
// longer than the length passed on, so that even an empty file has a real buffer; memcpy is
// skipped then because data() of an empty vector may be null.
MemoryFile* NewMemoryFile(const std::string& name, const Bytes& bytes)
{
    MemoryFile* file = new MemoryFile(String(name.c_str()));
    uint8_t* copy = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
    return file;
}

// An image with pixels of its own, to see that a refused load leaves all of it alone.
Pointer<Image> MakeImage(int32_t format, int32_t width, int32_t height, uint32_t seed)
{
    Pointer<Image> image = new Image(String("picture"), format, width, height);
    Bytes pixels = MakePattern(width, height, Image::GetBytesPerPixel(format), seed);
    std::memcpy(image->GetData(), pixels.data(), pixels.size());
    return image;
}

// Builds a volume of six square faces, the shape the cube codec demands. The faces lie one after
// another, so the pattern is made as a single picture of edge * 6 rows. The array is handed to the
// image and must not be deleted here.
Pointer<VolumeImage> MakeCube(int32_t format, int32_t edge, uint32_t seed)
{
    Pointer<VolumeImage> cube = new VolumeImage;
    cube->SetFormat(format);
    cube->SetWidth(edge);
    cube->SetHeight(edge);
    cube->SetDepth(6);
    Bytes pixels = MakePattern(edge, edge * 6, Image::GetBytesPerPixel(format), seed);
    uint8_t* data = new uint8_t[pixels.size()];
    std::memcpy(data, pixels.data(), pixels.size());
    cube->SetData(data);
    return cube;
}

// Needs an image that has pixels: there is no check for null data.
Bytes ImageBytes(const Image& image)
{
    return Bytes(image.GetData(), image.GetData() + image.GetDataSize());
}

// Opens for reading, so that asking never creates the file.
bool FileExists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

class ImageCodecTest : public testing::Test
{
protected:
    void SetUp() override { m_dir = QyxTest::MakeTempDir("imagecodec"); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Saves through the codec to a disk file and loads it back into a fresh image.
    void SaveAndLoad(ImageCodec& codec, Image* image, const std::string& name, Image* loaded)
    {
        // The ASSERT macros leave only this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE; without that they would go on with
        // an image that was never loaded.
        File out(String(Path(name).c_str()));
        ASSERT_EQ(codec.Save(&out, image), 0);
        // Loads through a second File object, so no state of the writing one can help.
        File in(String(Path(name).c_str()));
        ASSERT_EQ(codec.Load(&in, loaded), 0);
        EXPECT_FALSE(in.IsOpen());
    }

    std::string m_dir;
};

}

TEST(ImageCodecModules, EachCodecPutsItsModuleOnThePostInitializeList)
{
    // Reads the list as it stands, without starting the engine or registering anything here.
    EngineFunctionList* list = GetPostInitializeFunctions();
    ASSERT_NE(list, nullptr);
    for (const char* name : CODEC_NAMES)
    {
        SCOPED_TRACE(name);
        int found = 0;
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            // Entries may have no name, and strcmp must not be given null.
            if ((*list)[i].name && std::strcmp((*list)[i].name, name) == 0)
                ++found;
        }
        // Zero would mean that the codec never gets registered, two that its module is registered
        // twice.
        EXPECT_EQ(found, 1);
    }
}

TEST(ImageCodecModules, ModulesCreateCodecsWithTheirExtensions)
{
    // Both managers must be running before any codec module registers itself.
    ASSERT_EQ(ModuleManager::Initialize(), 0);
    ASSERT_EQ(CodecManager::Initialize(), 0);
    EXPECT_EQ(BMPImageCodec::RegisterModule(), 0);
    EXPECT_EQ(JPGImageCodec::RegisterModule(), 0);
    EXPECT_EQ(TGAImageCodec::RegisterModule(), 0);
    EXPECT_EQ(CUBEImageCodec::RegisterModule(), 0);
    // A second registration finds the name taken.
    EXPECT_EQ(BMPImageCodec::RegisterModule(), 1);

    struct Case
    {
        const char* name;
        // In the order in which the codec reports them, since they are compared by index.
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {"BMPImageCodec", {"BMP", "bmp", "Bmp"}},
        {"JPGImageCodec", {"JPG", "jpg", "Jpg", "JPEG", "jpeg", "Jpeg"}},
        {"TGAImageCodec", {"TGA", "tga", "Tga"}},
        {"CUBEImageCodec", {"CUBE", "cube", "Cube"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Codec* codec = nullptr;
        ASSERT_EQ(CodecManager::LoadCodec(String(c.name), &codec), 0);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->GetKind(), CODEC_IMAGE);
        EXPECT_EQ(codec->GetName(), String(c.name));
        // The codec must point back to the very module registered under its name.
        EXPECT_EQ(codec->GetModule(), ModuleManager::FindModule(String(c.name)));
        ASSERT_EQ(codec->GetExtensionCount(), static_cast<int32_t>(c.extensions.size()));
        for (size_t i = 0; i < c.extensions.size(); ++i)
            EXPECT_EQ(codec->GetExtension(static_cast<int32_t>(i)), String(c.extensions[i].c_str()));
    }

    // Only the listed letter cases find a codec.
    struct Pick
    {
        const char* file;
        const char* codec;
    };
    // "a.bMp" and "a.JPg" find nothing because matching respects case and those spellings are not
    // in the lists above. The test creates none of these files: the choice is made by name.
    const Pick picks[] = {
        {"a.BMP", "BMPImageCodec"}, {"a.Bmp", "BMPImageCodec"}, {"a.bMp", nullptr}, {"a.Jpeg", "JPGImageCodec"},
        {"a.JPg", nullptr}, {"a.tga", "TGAImageCodec"}, {"sky.Cube", "CUBEImageCodec"}, {"noextension", nullptr},
    };
    for (const Pick& pick : picks)
    {
        SCOPED_TRACE(pick.file);
        File file(String(pick.file));
        Codec* codec = CodecManager::FindCodecForFile(&file, CODEC_IMAGE);
        if (pick.codec)
        {
            ASSERT_NE(codec, nullptr);
            EXPECT_EQ(codec->GetName(), String(pick.codec));
        }
        else
        {
            EXPECT_EQ(codec, nullptr);
        }
    }

    // Ends the managers in the reverse order of their start.
    CodecManager::Terminate();
    ModuleManager::Terminate();
}

TEST(ImageCodecModules, CreateCodecHandsOverANewCodec)
{
    Codec* codec = nullptr;
    ASSERT_EQ(TGAImageCodec::CreateCodec(&codec), 0);
    // Takes hold of the new codec at once, so that it is released when the test ends.
    Pointer<Codec> held = codec;
    EXPECT_EQ(held->GetName(), String("TGAImageCodec"));
    EXPECT_EQ(TGAImageCodec::CreateCodec(nullptr), 3);
}

TEST_F(ImageCodecTest, NullArgumentsAreRefused)
{
    Pointer<ImageCodec> codecs[] = {new BMPImageCodec, new JPGImageCodec, new TGAImageCodec, new CUBEImageCodec};
    // A cube is used for all four codecs, so that the cube codec cannot refuse because of the
    // shape; the null argument is the only thing wrong.
    Pointer<VolumeImage> image = MakeCube(IMAGE_FORMAT_RGB, 2, 1);
    File file(String(Path("x").c_str()));
    for (Pointer<ImageCodec>& codec : codecs)
    {
        SCOPED_TRACE(codec->GetName().GetText());
        // A null argument gives 3 from Load but 1 from Save, so callers cannot treat the two codes
        // alike.
        EXPECT_EQ(codec->Load(nullptr, image), 3);
        EXPECT_EQ(codec->Load(&file, nullptr), 3);
        EXPECT_EQ(codec->Save(nullptr, image), 1);
        EXPECT_EQ(codec->Save(&file, nullptr), 1);
    }
    // Checked after the loop, so it covers the saves of all four codecs.
    EXPECT_FALSE(FileExists(Path("x")));
}

TEST_F(ImageCodecTest, SaveRefusesFormatsBeforeOpeningTheFile)
{
    struct Case
    {
        Pointer<ImageCodec> codec;
        int32_t format;
    };
    // Pairs each codec with a format it does not write.
    const Case cases[] = {
        {new BMPImageCodec, IMAGE_FORMAT_RGBA},
        {new JPGImageCodec, IMAGE_FORMAT_RGBA},
        {new TGAImageCodec, IMAGE_FORMAT_BYTE},
        {new CUBEImageCodec, IMAGE_FORMAT_BYTE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.codec->GetName().GetText());
        Pointer<VolumeImage> image = MakeCube(c.format, 2, 1);
        File file(String(Path("refused").c_str()));
        // Here Save gives 3, which sets an unsupported format apart from the 1 for null arguments.
        EXPECT_EQ(c.codec->Save(&file, image), 3);
        EXPECT_FALSE(FileExists(Path("refused")));
    }
}

TEST_F(ImageCodecTest, SaveThenLoadGivesTheImageBack)
{
    struct Case
    {
        Pointer<ImageCodec> codec;
        int32_t format;
        const char* name;
    };
    const Case cases[] = {
        {new BMPImageCodec, IMAGE_FORMAT_RGB, "rgb.bmp"},
        {new BMPImageCodec, IMAGE_FORMAT_BYTE, "byte.bmp"},
        {new TGAImageCodec, IMAGE_FORMAT_RGB, "rgb.tga"},
        {new TGAImageCodec, IMAGE_FORMAT_RGBA, "rgba.tga"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A width of 5 makes both BMP formats need padding: 15 bytes go to 16, and 5 go to 8.
        Pointer<Image> image = MakeImage(c.format, 5, 3, 11);
        Pointer<Image> loaded = new Image;
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad(*c.codec, image, c.name, loaded));
        EXPECT_EQ(loaded->GetFormat(), c.format);
        EXPECT_EQ(loaded->GetWidth(), 5);
        EXPECT_EQ(loaded->GetHeight(), 3);
        EXPECT_EQ(ImageBytes(*loaded), ImageBytes(*image));
    }
}

TEST_F(ImageCodecTest, CubeMapsGoIntoVolumeImagesOnly)
{
    Pointer<CUBEImageCodec> codec = new CUBEImageCodec;
    // Both formats share one file name, so the second round also has to replace the longer or
    // shorter file of the first.
    for (int32_t format : {IMAGE_FORMAT_RGB, IMAGE_FORMAT_RGBA})
    {
        SCOPED_TRACE(format);
        Pointer<VolumeImage> cube = MakeCube(format, 4, 3);
        Pointer<VolumeImage> loaded = new VolumeImage;
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad(*codec, cube, "sky.cube", loaded));
        EXPECT_EQ(loaded->GetDepth(), 6);
        EXPECT_EQ(loaded->GetWidth(), 4);
        EXPECT_EQ(loaded->GetHeight(), 4);
        EXPECT_EQ(loaded->GetFormat(), format);
        EXPECT_EQ(ImageBytes(*loaded), ImageBytes(*cube));
    }

    // A plain image has no depth: loading into it is refused before anything is read, and
    // saving it is refused, as is a volume image of another depth.
    File in(String(Path("sky.cube").c_str()));
    // Comes after the loop because sky.cube exists by then, so the refusal cannot be due to a
    // missing file.
    Pointer<Image> flat = MakeImage(IMAGE_FORMAT_RGB, 4, 4, 1);
    EXPECT_EQ(codec->Load(&in, flat), 3);
    File out(String(Path("other.cube").c_str()));
    EXPECT_EQ(codec->Save(&out, flat), 1);
    Pointer<VolumeImage> thin = MakeCube(IMAGE_FORMAT_RGB, 4, 1);
    // Changes only the reported depth; the buffer still holds six faces. The codec has to refuse
    // by the depth.
    thin->SetDepth(5);
    EXPECT_EQ(codec->Save(&out, thin), 1);
    EXPECT_FALSE(FileExists(Path("other.cube")));
}

TEST_F(ImageCodecTest, JpegSaveUsesNoScratchFile)
{
    // A relative name, so it is looked for in the working directory and not in the test's own one.
    const char* scratch = "ALKGW12419klzhseg124124JJ";
    // If the file were there beforehand, the check after each save would prove nothing.
    ASSERT_FALSE(FileExists(scratch));
    Pointer<JPGImageCodec> codec = new JPGImageCodec;
    for (int32_t format : {IMAGE_FORMAT_RGB, IMAGE_FORMAT_BYTE})
    {
        SCOPED_TRACE(format);
        // 33 by 17 is no multiple of 8 or 16, so the coder has to fill partial blocks at the right
        // and bottom edges.
        Pointer<Image> image = MakeImage(format, 33, 17, 4);
        Pointer<Image> loaded = new Image;
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad(*codec, image, "out.jpg", loaded));
        EXPECT_EQ(loaded->GetFormat(), format);
        EXPECT_EQ(loaded->GetWidth(), 33);
        EXPECT_EQ(loaded->GetHeight(), 17);
        // Reads the saved file with the reference decoder, so the component count does not rest on
        // the codec's own Load. Pixels are not compared, because JPEG loses detail.
        JpegPicture picture = DecodeJpegReference(QyxTest::ReadFileBytes(Path("out.jpg")));
        EXPECT_EQ(picture.components, Image::GetBytesPerPixel(format));
        EXPECT_FALSE(FileExists(scratch));
    }
}

TEST_F(ImageCodecTest, MemoryFilesCannotBeWritten)
{
    Pointer<Image> image = MakeImage(IMAGE_FORMAT_RGB, 2, 2, 1);
    MemoryFile* file = NewMemoryFile("a.bmp", Bytes());
    Pointer<BMPImageCodec> codec = new BMPImageCodec;
    // The image and its format are fine for BMP, as the round trip above shows, so the 1 comes
    // from the target file.
    EXPECT_EQ(codec->Save(file, image), 1);
    delete file;
}

TEST_F(ImageCodecTest, ARefusedFileLeavesTheImageAsItWas)
{
    Bytes bmp16(54, 0);
    bmp16[0] = 'B';
    bmp16[1] = 'M';
    PutLittle32(bmp16, 10, 54);
    PutLittle32(bmp16, 18, 7);
    PutLittle32(bmp16, 22, 9);
    PutLittle16(bmp16, 28, 16);
    // Rows of 7 * 2 = 14 bytes are padded to 16, and 7 * 9 * 2 + 9 * 2 = 144 is nine such rows.
    // The pixel data are complete, so a lack of them cannot be the cause of the refusal.
    bmp16.resize(54 + 7 * 9 * 2 + 9 * 2, 0);

    Bytes tga(18, 0);
    // An uncompressed true-colour picture, 8 by 8 with 24 bits: 18 header bytes and 192 pixel
    // bytes. The cut copy keeps 95 of those, one short of half.
    tga[2] = 2;
    tga[12] = 8;
    tga[14] = 8;
    tga[16] = 24;
    tga.resize(18 + 8 * 8 * 3, 0x40);
    // Less than half of the pixels: a corrupt header, not a cut file.
    Bytes tgaCut(tga.begin(), tga.begin() + 18 + 8 * 8 * 3 / 2 - 1);
    // Five complete TGA pictures in a row: each face is good and only the sixth is absent.
    Bytes fiveFaces;
    for (int i = 0; i < 5; ++i)
        fiveFaces.insert(fiveFaces.end(), tga.begin(), tga.end());

    // Four components make the reference encoder write a JPEG that is intact but in a colour
    // layout the codec does not take.
    Bytes cmyk = EncodeJpegReference(MakePattern(16, 16, 4, 1), 16, 16, 4, 75, false);
    Bytes jpegCut = EncodeJpegReference(MakePattern(16, 16, 3, 1), 16, 16, 3, 75, false);
    // Cut before its scan: no pixels at all.
    jpegCut.resize(jpegCut.size() / 4);

    struct Case
    {
        const char* what;
        Pointer<ImageCodec> codec;
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"16-bit BMP", new BMPImageCodec, "a.bmp", bmp16},
        {"empty BMP", new BMPImageCodec, "a.bmp", Bytes()},
        {"TGA pixels cut to less than half", new TGAImageCodec, "a.tga", tgaCut},
        {"CMYK JPEG", new JPGImageCodec, "a.jpg", cmyk},
        {"JPEG cut before its scan", new JPGImageCodec, "a.jpg", jpegCut},
        {"five cube faces", new CUBEImageCodec, "a.cube", fiveFaces},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pointer<VolumeImage> image = MakeCube(IMAGE_FORMAT_RGBA, 3, 2);
        // Gives the target a size, format and depth that none of the files has, so a single field
        // set too early would show. A depth of 4 is neither the 1 of a flat picture nor the 6 of a
        // cube.
        image->SetDepth(4);
        // The address is kept as well as the contents, to notice a buffer that was replaced by an
        // equal one.
        const uint8_t* data = image->GetData();
        Bytes before = ImageBytes(*image);
        MemoryFile* file = NewMemoryFile(c.name, c.file);
        EXPECT_EQ(c.codec->Load(file, image), 1);
        // The file must be closed on the failing path too.
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(image->GetWidth(), 3);
        EXPECT_EQ(image->GetHeight(), 3);
        EXPECT_EQ(image->GetFormat(), IMAGE_FORMAT_RGBA);
        EXPECT_EQ(image->GetDepth(), 4);
        EXPECT_EQ(image->GetData(), data);
        EXPECT_EQ(ImageBytes(*image), before);
        delete file;
    }
}

TEST_F(ImageCodecTest, MemoryFilesLoadAsOftenAsAsked)
{
    Pointer<Image> image = MakeImage(IMAGE_FORMAT_RGBA, 6, 4, 9);
    Pointer<TGAImageCodec> codec = new TGAImageCodec;
    Pointer<Image> first = new Image;
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad(*codec, image, "m.tga", first));
    // Reuses the file just written as the source, so the memory file holds a picture known to
    // load.
    MemoryFile* file = NewMemoryFile("m.tga", QyxTest::ReadFileBytes(Path("m.tga")));
    for (int i = 0; i < 2; ++i)
    {
        // A new image each time, so the second comparison cannot pass on pixels left from the
        // first load. The same file object serves both loads, so the first must leave it fit to be
        // opened again.
        Pointer<Image> loaded = new Image;
        ASSERT_EQ(codec->Load(file, loaded), 0);
        EXPECT_EQ(ImageBytes(*loaded), ImageBytes(*image));
    }
    delete file;
}
