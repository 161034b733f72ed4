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
    static constexpr int32_t WIDTH = 64;
    static constexpr int32_t HEIGHT = 64;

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
    saver->CornerTextures[CORNER_LOWER_RIGHT] = Solid(16, 16, 255, 255);
    saver->CornerTextures[CORNER_UPPER_LEFT] = Solid(1, 1, 0, 0);
    saver->CornerTextures[CORNER_UPPER_RIGHT] = Solid(1, 1, 0, 0);

    ASSERT_EQ(saver->DrawLoadingScreen(), 0);
    ASSERT_TRUE(renderer->read);
    const Pixels& pixels = renderer->pixels;
    ASSERT_EQ(pixels.width, WIDTH);
    ASSERT_EQ(pixels.height, HEIGHT);

    const uint32_t grey = 0xFF808080u;
    const uint32_t white = 0xFFFFFFFFu;
    // Row 0 is the top.
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(0, 0), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(63, 0), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(0, 63), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(32, 32), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(47, 55), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(55, 47), grey));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(48, 48), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(63, 63), white));
    EXPECT_TRUE(QyxTest::NearColor(pixels.At(56, 60), white));

    EXPECT_EQ(saver->DeleteRenderData(), 0);
}
