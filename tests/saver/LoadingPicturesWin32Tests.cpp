/*
 * Loads the packed pictures through the engine and checks what the decoders deliver. The codecs
 * are loaded first, then the interface archive is attached, and CreateRenderData on the saver
 * fills its textures, whose images are then measured. A recording renderer takes the place of a
 * graphics device. Teardown runs in reverse: render data, saver, renderer, engine.
 */
#include <gtest/gtest.h>

#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "render/Renderer.h"
#include "scene/Image.h"
#include "tests/saver/TestScreensaver.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::TestScreensaver;

namespace
{

// How many pixels of an RGBA image have that alpha.
int32_t CountAlpha(const Image* image, uint8_t alpha)
{
    int32_t count = 0;
    // Widened before multiplying, so a large width times height cannot overflow 32 bits. With four
    // bytes per pixel, alpha lies at offsets 3, 7, 11 and so on.
    const int64_t pixels = static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
    for (int64_t i = 0; i < pixels; ++i)
        count += image->GetData()[4 * i + 3] == alpha ? 1 : 0;
    return count;
}

}

// The pictures the build draws and packs into the program's interface archive decode at
// the sizes the loading screen and the overlay are laid out for.
TEST(LoadingPicturesWin32, ShippedPicturesLoadAtTheirSizes)
{
    ASSERT_EQ(EngineInitialize(), 0);
    QyxTest::InstallRecordingRenderer();
    for (const char* name : {"JPGImageCodec", "TGAImageCodec", "RAR2FileCodec"})
        ASSERT_EQ(CodecManager::LoadCodec(String(name), nullptr), 0) << name;
    ASSERT_EQ(FileManager::AttachResourceArchive(RESOURCE_CUSTOM_DATA, String("CustomData.rar2"), String()), 0);
    {
        // The inner block ends the lives of the saver handle and the log capture before the
        // renderer and the engine are shut down.
        Pointer<TestScreensaver> saver = new TestScreensaver();
        QyxTest::ScopedLogCapture log;
        ASSERT_EQ(saver->CreateRenderData(), 0);
        EXPECT_TRUE(log->Contains(LOG_INFO, "LoadingTexture Loaded"));

        Image* loading = saver->LoadingTexture->GetImage();
        EXPECT_EQ(loading->GetWidth(), 512);
        EXPECT_EQ(loading->GetHeight(), 512);
        EXPECT_EQ(loading->GetFileName(), String("loader.jpg"));

        for (int32_t i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        {
            Image* piece = saver->CornerTextures[i]->GetImage();
            // Stops the test unless the image is RGBA, since CountAlpha steps four bytes per pixel
            // and would run past the data of a narrower format.
            ASSERT_EQ(piece->GetFormat(), IMAGE_FORMAT_RGBA) << CORNER_PICTURES[i];
            if (i == CORNER_LOWER_RIGHT)
            {
                EXPECT_EQ(piece->GetWidth(), 256);
                EXPECT_EQ(piece->GetHeight(), 128);
                // Both fully clear and fully opaque pixels must exist, so a picture whose alpha
                // was lost in decoding fails.
                EXPECT_GT(CountAlpha(piece, 0), 0);
                EXPECT_GT(CountAlpha(piece, 255), 0);
            }
            else
            {
                // Placeholders that leave their corner unchanged.
                EXPECT_EQ(piece->GetWidth(), 1) << CORNER_PICTURES[i];
                EXPECT_EQ(piece->GetHeight(), 1) << CORNER_PICTURES[i];
                EXPECT_EQ(CountAlpha(piece, 0), 1) << CORNER_PICTURES[i];
            }
        }
        for (int32_t i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        {
            Image* glyph = saver->DigitTextures[i]->GetImage();
            EXPECT_EQ(glyph->GetFileName(), String(DIGIT_PICTURES[i]));
            ASSERT_EQ(glyph->GetFormat(), IMAGE_FORMAT_RGBA) << DIGIT_PICTURES[i];
            EXPECT_EQ(glyph->GetWidth(), 64) << DIGIT_PICTURES[i];
            EXPECT_EQ(glyph->GetHeight(), 64) << DIGIT_PICTURES[i];
            EXPECT_GT(CountAlpha(glyph, 0), 0) << DIGIT_PICTURES[i];
            EXPECT_GT(CountAlpha(glyph, 255), 0) << DIGIT_PICTURES[i];
        }
        EXPECT_EQ(saver->DeleteRenderData(), 0);
    }
    ReleaseRenderer();
    EngineTerminate();
}
