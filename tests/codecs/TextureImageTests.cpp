/*
 * Checks that a texture written to a scene stream and read back gets its image's pixels from the
 * file manager by file name. SetUp starts the managers, class factories and codecs, encodes three
 * small pictures and packs them, with a broken one, into a RAR archive that joins the file tree.
 * The tests build textures around images that carry names but no pixels, pass them through a pair
 * of streams and compare the loaded pixels with what SetUp kept. The file tree and codec lists are
 * process-wide, so TearDown ends them before the next test starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codecs/BMPImageCodec.h"
#include "codecs/CUBEImageCodec.h"
#include "codecs/CubeFormat.h"
#include "codecs/JPGImageCodec.h"
#include "codecs/JpegFormat.h"
#include "codecs/TGAImageCodec.h"
#include "codecs/rar/RarReader.h"
#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/ModuleManager.h"
#include "core/RegistrationOrder.h"
#include "core/Stream.h"
#include "scene/CubeTexture.h"
#include "scene/Image.h"
#include "scene/Texture.h"
#include "scene/VolumeImage.h"
#include "tests/codecs/CodecTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/rar/RarWriter.h"

using namespace Qyx;
using namespace QyxCodecTest;

namespace
{

// A scene's textures name their images; the pixels come from the archive that the file
// manager holds when the scene is read. The archive is made by our RAR writer. With the RAR2
// file codec in the program it is attached as the application attaches "Media.rar2";
// without it, its members are extracted with the RAR reader into memory files under a
// directory of that name.
class TextureImageTest : public testing::Test
{
protected:
    // AttachArchive loads a codec and adds to the file tree, so it has to come last. A fatal
    // failure in here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_EQ(FileManager::Initialize(), 0);
        ASSERT_EQ(ModuleManager::Initialize(), 0);
        ASSERT_EQ(CodecManager::Initialize(), 0);
        ASSERT_EQ(Image::InitializeFactory(), 0);
        ASSERT_EQ(VolumeImage::InitializeFactory(), 0);
        ASSERT_EQ(Texture::InitializeFactory(), 0);
        ASSERT_EQ(CubeTexture::InitializeFactory(), 0);
        // As the application does: the built-in modules, then the codecs by name.
        ASSERT_EQ(BMPImageCodec::RegisterModule(), 0);
        ASSERT_EQ(JPGImageCodec::RegisterModule(), 0);
        ASSERT_EQ(TGAImageCodec::RegisterModule(), 0);
        ASSERT_EQ(CUBEImageCodec::RegisterModule(), 0);
        for (const char* name : {"BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec"})
            ASSERT_EQ(CodecManager::LoadCodec(String(name), nullptr), 0);

        m_barkPixels = MakePattern(24, 16, 3, 1);
        Stream jpeg(0, 1024);
        ASSERT_EQ(JpegFormat::Encode(m_barkPixels.data(), 0, 24, 16, jpeg), 0);
        m_bark = StreamBytes(jpeg);

        // The shipped kind of TGA: type 2, 32 bits, descriptor 0x08.
        m_leafPixels = MakePattern(4, 3, 4, 2);
        Bytes leaf(18, 0);
        leaf[2] = 2;
        leaf[12] = 4;
        leaf[14] = 3;
        leaf[16] = 32;
        leaf[17] = 0x08;
        // The file holds blue first: image pixel R, G, B, A is stored as B, G, R, A. With the
        // row-origin bit of the descriptor clear, the rows need no turning.
        for (size_t i = 0; i < m_leafPixels.size(); i += 4)
        {
            uint8_t pixel[4] = {m_leafPixels[i + 2], m_leafPixels[i + 1], m_leafPixels[i], m_leafPixels[i + 3]};
            leaf.insert(leaf.end(), pixel, pixel + 4);
        }

        // Six faces of 2 by 2 stacked in one column make a picture 2 wide and 12 high.
        m_skyPixels = MakePattern(2, 2 * 6, 3, 3);
        Stream cube(0, 1024);
        ASSERT_EQ(CubeFormat::Encode(m_skyPixels.data(), 0, 2, 2, 6, cube), 0);

        // The members cover a file in a folder, a file at the top and a file that cannot be
        // decoded: ten zero bytes are fewer than the 18 of a TGA header.
        QyxTools::RarWriter writer;
        writer.AddDirectory("Textures");
        writer.AddFile("Textures\\bark1.jpg", m_bark);
        writer.AddFile("Textures\\leaf.tga", leaf);
        writer.AddFile("sky.cube", StreamBytes(cube));
        writer.AddFile("Textures\\broken.tga", Bytes(10, 0));
        // An ASSERT inside the helper returns from the helper alone; this wrapper makes its
        // failure stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(AttachArchive("Media.rar2", writer.Write()));
    }

    // Puts the members of the archive into the file tree under the given name, by whichever of the
    // two ways the program offers. The tests use the same paths either way.
    void AttachArchive(const char* name, const Bytes& archive)
    {
        if (StartFileCodec("RAR2FileCodec"))
        {
            MemoryFile* file = NewFile(name, archive);
            EXPECT_EQ(FileManager::AttachArchive(file, String()), 0);
            delete file;
            return;
        }
        Directory* top = new Directory(String(name), FileManager::GetRoot());
        RarMemoryArchive memory = {archive.data(), static_cast<uint32_t>(archive.size()), 0};
        RarEntry* list = nullptr;
        ASSERT_GT(RarList(&list, &memory), 0);
        for (RarEntry* entry = list; entry; entry = entry->next)
        {
            if (RarIsDirectory(entry))
                continue;
            // Listing and extraction read through the same memory structure, so the read position
            // goes back to the start of the archive before a member is looked up by name.
            memory.offset = 0;
            uint8_t* data = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(RarGet(&data, &size, entry->name, &memory, nullptr), 1) << entry->name;
            std::string path(entry->name);
            // Splits the member name at its last backslash: "Textures\bark1.jpg" gives folder
            // "Textures" and file "bark1.jpg", while "sky.cube" has no folder and goes directly
            // under the top directory. A folder is created on first use and found again for later
            // members.
            size_t slash = path.rfind('\\');
            Directory* directory = top;
            if (slash != std::string::npos)
            {
                String folder(path.substr(0, slash).c_str());
                directory = top->FindDirectory(folder);
                if (!directory)
                    directory = new Directory(folder, top);
            }
            directory->AttachFile(NewFile(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
                Bytes(data, data + size)));
            // The extracted buffer can go now, because the attached file was built from a copy.
            RarFreeData(data);
        }
        RarFreeList(list);
    }

    // Runs a file codec's module registration from the post-initialise list, when the
    // program has that codec, and loads the codec.
    static bool StartFileCodec(const char* name)
    {
        EngineFunctionList* list = GetPostInitializeFunctions();
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
        {
            const EngineEntry& entry = (*list)[i];
            // A codec that is present but fails to register or load gives false too, and the
            // archive is then extracted instead.
            if (entry.name && std::strcmp(entry.name, name) == 0 && entry.function)
                return entry.function() == 0 && CodecManager::LoadCodec(String(name), nullptr) == 0;
        }
        return false;
    }

    void TearDown() override
    {
        // The engine's terminate order: the file tree first, the codecs last.
        FileManager::Terminate();
        ModuleManager::Terminate();
        CodecManager::Terminate();
        // The factories end in the reverse of the order in which SetUp started them.
        CubeTexture::TerminateFactory();
        Texture::TerminateFactory();
        VolumeImage::TerminateFactory();
        Image::TerminateFactory();
    }

    static MemoryFile* NewFile(const char* name, const Bytes& bytes)
    {
        MemoryFile* file = new MemoryFile(String(name));
        // The caller's bytes may be a temporary, as in AttachArchive, so the file gets a heap copy
        // that outlives the call.
        uint8_t* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
        return file;
    }

    // The object written to a scene stream and read back from a fresh one, as a scene file
    // would be; 0 when it loads.
    static int WriteAndRead(Object* object, Object*& loaded)
    {
        Stream out(0, 1024);
        EXPECT_EQ(out.WriteObject(object), 0);
        Stream in(0, 1024);
        // Writing leaves the position behind the last byte, which is why it serves as the length
        // here and why the new stream must be rewound before reading.
        in.Write(out.GetBuffer(), out.GetPosition());
        in.SetPosition(0);
        loaded = nullptr;
        return in.ReadObject(loaded);
    }

    template <typename T>
    static Pointer<T> RoundTrip(T* texture)
    {
        // The cast below is unchecked: T must be the class of the object written. A failed load is
        // recorded without stopping the test, so callers check the result for null.
        Object* loaded = nullptr;
        EXPECT_EQ(WriteAndRead(texture, loaded), 0);
        return static_cast<T*>(loaded);
    }

    // Sets the name that log messages show and the file name used for the lookup. No pixels are
    // set, so those found after a round trip must have come from the file.
    static Pointer<Image> NamedImage(Image* image, const char* name, const char* fileName)
    {
        image->SetName(String(name));
        image->SetFileName(String(fileName));
        return image;
    }

    // JPEG is lossy, so the encoded bytes are kept: decoding them gives the expected pixels, which
    // the source pattern would not.
    Bytes m_bark;
    Bytes m_barkPixels;
    Bytes m_leafPixels;
    Bytes m_skyPixels;
};

// Copies the pixels into a vector, so that one comparison covers both their number and their
// values.
Bytes ImageBytes(const Image* image)
{
    return Bytes(image->GetData(), image->GetData() + image->GetDataSize());
}

}

TEST_F(TextureImageTest, TexturesLoadTheirImagesByNameThroughTheFileManager)
{
    QyxTest::ScopedLogCapture log;
    Pointer<Texture> bark = new Texture(String("bark"), NamedImage(new Image, "barkImage", "Textures\\bark1.jpg"), 0);
    Pointer<Texture> leaf = new Texture(String("leaf"), NamedImage(new Image, "leafImage", "leaf.tga"), 0);

    // The raw image pointers taken below belong to the loaded texture, so this pointer has to stay
    // in scope while they are used.
    Pointer<Texture> loadedBark = RoundTrip<Texture>(bark);
    ASSERT_NE(loadedBark, nullptr);
    Image* barkImage = loadedBark->GetImage();
    ASSERT_NE(barkImage, nullptr);
    EXPECT_EQ(barkImage->GetFileName(), String("Textures\\bark1.jpg"));
    EXPECT_EQ(barkImage->GetFormat(), IMAGE_FORMAT_RGB);
    EXPECT_EQ(barkImage->GetWidth(), 24);
    EXPECT_EQ(barkImage->GetHeight(), 16);
    PixelBlock expected;
    ASSERT_EQ(JpegFormat::Decode(m_bark.data(), static_cast<uint32_t>(m_bark.size()), String("bark1.jpg"), expected), 0);
    EXPECT_EQ(ImageBytes(barkImage), BlockBytes(expected));

    // A bare name is found anywhere below the archive.
    Pointer<Texture> loadedLeaf = RoundTrip<Texture>(leaf);
    ASSERT_NE(loadedLeaf, nullptr);
    Image* leafImage = loadedLeaf->GetImage();
    ASSERT_NE(leafImage, nullptr);
    EXPECT_EQ(leafImage->GetFormat(), IMAGE_FORMAT_RGBA);
    EXPECT_EQ(leafImage->GetWidth(), 4);
    EXPECT_EQ(leafImage->GetHeight(), 3);
    EXPECT_EQ(ImageBytes(leafImage), m_leafPixels);

    // The message quotes the image's name, not its file name.
    EXPECT_TRUE(log->Contains(LOG_INFO, "Изображение [barkImage] загружено."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Изображение [leafImage] загружено."));
}

TEST_F(TextureImageTest, CubeTexturesLoadSixFaces)
{
    // The texture takes only cube images; the stream keeps nothing of this one but its name.
    Pointer<VolumeImage> named = new VolumeImage;
    named->SetWidth(2);
    named->SetHeight(2);
    named->SetDepth(6);
    Pointer<CubeTexture> sky = new CubeTexture(String("sky"), NamedImage(named, "skyImage", "sky.cube"), 0);
    // Makes sure the texture accepted the image; otherwise there would be no name to write and the
    // load would prove nothing.
    ASSERT_EQ(sky->GetImage(), named.Get());
    Pointer<CubeTexture> loaded = RoundTrip<CubeTexture>(sky);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetImage(), nullptr);
    // The type is checked first because the cast to VolumeImage below is not.
    ASSERT_TRUE(loaded->GetImage()->IsOfType(VolumeImage::TYPE));
    VolumeImage* image = static_cast<VolumeImage*>(loaded->GetImage());
    EXPECT_EQ(image->GetDepth(), 6);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(ImageBytes(image), m_skyPixels);
}

TEST_F(TextureImageTest, AMissingOrUndecodableImageFailsTheLoad)
{
    struct Case
    {
        const char* fileName;
        const char* warning;
    };
    const Case cases[] = {
        {"Textures\\missing.jpg", "Указатель на файл равен 0 при загрузке изображения [img]."},
        // Letter case counts, in names and in extensions.
        {"Textures\\Bark1.jpg", "Указатель на файл равен 0 при загрузке изображения [img]."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        // A new capture for each case keeps the first warning from satisfying the second check, as
        // both texts are the same.
        QyxTest::ScopedLogCapture log;
        Pointer<Texture> texture = new Texture(String("t"), NamedImage(new Image, "img", c.fileName), 0);
        Object* loaded = nullptr;
        EXPECT_NE(WriteAndRead(texture, loaded), 0);
        EXPECT_TRUE(log->Contains(LOG_WARNING, c.warning));
    }

    // A file the codec refuses: the image loader reports it.
    QyxTest::ScopedLogCapture log;
    // This file exists and is found by its bare name, so the failure comes from decoding and is
    // logged as an error, not as the missing-file warning above.
    Pointer<Texture> texture = new Texture(String("t"), NamedImage(new Image, "img", "broken.tga"), 0);
    Object* loaded = nullptr;
    EXPECT_NE(WriteAndRead(texture, loaded), 0);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Неудачна загрузка изображения [img]."));
}
