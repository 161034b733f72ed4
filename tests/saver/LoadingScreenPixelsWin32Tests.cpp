#include <gtest/gtest.h>

#include <cstring>

#include "core/EngineFunctions.h"
#include "render/Renderer.h"
#include "scene/Image.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/saver/TestScreensaver.h"

using namespace Qyx;
using QyxTest::Pixels;
using QyxTest::TestScreensaver;

namespace
{

// One colour in every byte order, so the check holds whatever the upload's channel order.
Texture* Solid(int32_t width, int32_t height, uint8_t value, uint8_t alpha)
{
    Image* image = new Image(String("solid"), IMAGE_FORMAT_RGBA, width, height);
    for (int32_t i = 0; i < width * height; ++i)
    {
        uint8_t* pixel = image->GetData() + 4 * i;
        pixel[0] = pixel[1] = pixel[2] = value;
        pixel[3] = alpha;
    }
    return new Texture(String(), image, 0);
}

// Reads the back buffer as the frame ends, before the present discards it.
class ReadingRenderer : public QyxTest::WindowedRenderer
{
public:
    int EndScene() override
    {
        read = QyxTest::ReadRenderTarget(GetDevice(), pixels);
        return WindowedRenderer::EndScene();
    }
    Pixels pixels;
    bool read = false;
};

class LoadingScreenPixels : public testing::Test
{
protected:
    static constexpr int32_t WIDTH = 200;
    static constexpr int32_t HEIGHT = 200;

    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = new ReadingRenderer;
        GlobalRenderer = renderer;
        const int32_t mode = renderer->FindWindowedMode();
        ASSERT_GE(mode, 0) << "no windowed mode";
        ASSERT_EQ(renderer->OpenWindow(mode, String("loading screen"), nullptr, 0, 0, WIDTH, HEIGHT), 0);
    }
    void TearDown() override
    {
        if (renderer)
        {
            renderer->SetCurrentGeometry(nullptr);
            renderer->CloseWindow();
        }
        ReleaseRenderer();
        EngineTerminate();
    }

    ReadingRenderer* renderer = nullptr;
};

}

// The loading frame on Wine's device: the picture over the whole viewport, a 16 x 16 piece
// in the lower right corner at its pixel size, and transparent pieces that change nothing.
TEST_F(LoadingScreenPixels, PictureFillsTheScreenAndThePieceSitsInItsCorner)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    ASSERT_EQ(saver->CreateRenderData(), 0);
    saver->LoadingTexture = Solid(2, 2, 128, 255);
    saver->CornerTextures[CORNER_LOWER_LEFT] = Solid(1, 1, 0, 0);
    saver->CornerTextures[CORNER_LOWER_RIGHT] = Solid(50, 50, 255, 255);
    saver->CornerTextures[CORNER_UPPER_LEFT] = Solid(1, 1, 0, 0);
    saver->CornerTextures[CORNER_UPPER_RIGHT] = Solid(1, 1, 0, 0);

    ASSERT_EQ(saver->DrawLoadingScreen(), 0);
    ASSERT_TRUE(renderer->read);
    const Pixels& pixels = renderer->pixels;
    ASSERT_EQ(pixels.width, WIDTH);
    ASSERT_EQ(pixels.height, HEIGHT);

    const uint32_t grey = 0xFF808080u;
    const uint32_t white = 0xFFFFFFFFu;
    // Row 0 is the top; the piece covers columns and rows 150 to 199.
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(0, 0), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(199, 0), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(0, 199), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(100, 100), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(148, 175), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(175, 148), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(151, 151), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(199, 199), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(175, 190), white));

    EXPECT_EQ(saver->DeleteRenderData(), 0);
}

// The overlay over a cleared frame: glyphs (solid here) where the frame rate and the 24-hour
// clock are laid out, the clear colour elsewhere.
TEST_F(LoadingScreenPixels, OverlayGlyphsLandInTheirCorners)
{
    Pointer<TestScreensaver> saver = new TestScreensaver();
    ASSERT_EQ(saver->CreateRenderData(), 0);
    for (int32_t i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        saver->DigitTextures[i] = Solid(4, 4, 255, 255);
    saver->ScreenEffect->SetSorted(true);
    saver->settings.ShowFPS = true;
    saver->settings.ShowTime = true;
    saver->settings.Hour24 = true;

    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0, 0, 0, 1), 1.0f, 0);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    // "8" at x 0.01..0.05, y 0.915..0.99; "0:00:00" from x 0.71 to 0.99, y 0.01..0.085.
    EXPECT_EQ(saver->DrawOverlayAt(ClockTime{0, 0, 0}, 7.5), 0);
    renderer->EndFrame();
    ASSERT_TRUE(renderer->read);
    const Pixels& pixels = renderer->pixels;

    const uint32_t black = 0xFF000000u;
    const uint32_t white = 0xFFFFFFFFu;
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(6, 9), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(15, 9), black));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(145, 190), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(195, 190), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(138, 190), black));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(100, 100), black));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(145, 170), black));
    EXPECT_EQ(saver->DeleteRenderData(), 0);
}
