/*
 * Checks the loading screen and the frame rate and clock overlay by the calls they make on a
 * recording renderer, without looking at pixels. The fixture builds the render data and then
 * empties the call list; a test swaps in pictures or settings, draws once, and reads back matrices
 * and bound textures in call order. The loading screen places its quad through the projection
 * matrix, the overlay through the world matrix. Time and frame rate are passed in as arguments, so
 * results do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Log.h"
#include "render/Renderer.h"
#include "scene/Image.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "scene/IntBuffer.h"
#include "tests/saver/TestScreensaver.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::RecordingRenderer;
using QyxTest::TestScreensaver;

namespace
{

// Engine started, a recording renderer of an 800 x 600 viewport whose device draws with
// the fixed function, and the render data made (no pictures attached: empty textures).
class LoadingScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
        renderer->Caps().maxSimultaneousTextures = 8;
        renderer->SetViewport(Vector2(0, 0), Vector2(800, 600));
        saver = new TestScreensaver();
        ASSERT_EQ(saver->CreateRenderData(), 0);
        // Forgets the calls made while the render data was built, so the counts and indices in a
        // test cover its own draws.
        renderer->ClearCalls();
    }
    void TearDown() override
    {
        // The renderer lets go of the quad and the camera while it still exists; the saver goes
        // next, and the engine last, after everything that was made on top of it.
        renderer->SetCurrentGeometry(nullptr);
        renderer->SetCamera(nullptr);
        saver = nullptr;
        ReleaseRenderer();
        EngineTerminate();
    }

    // A texture over an image of that size, standing in for a shipped picture.
    static Texture* Picture(int32_t width, int32_t height)
    {
        return new Texture(String(), new Image(String("pic"), 0, width, height), 0);
    }

    // The projections of the quad's draws, and the textures they bound.
    std::vector<std::vector<float>> Projections() const
    {
        // Kept in call order, so for the loading screen entry 0 is the full picture and entries 1
        // to 4 follow the corner indices.
        std::vector<std::vector<float>> out;
        for (const QyxTest::RendererCall& call : renderer->calls)
            if (call.name == "SetProjectionMatrix")
                out.push_back(call.floats);
        return out;
    }
    std::vector<const void*> Textures() const
    {
        std::vector<const void*> out;
        // The name is tested first, so the integer list is read for SetTexture calls alone; binds
        // whose first integer is not 0 are left out.
        for (const QyxTest::RendererCall& call : renderer->calls)
            if (call.name == "SetTexture" && call.ints[0] == 0)
                out.push_back(call.objects[0]);
        return out;
    }
    std::vector<std::vector<float>> Worlds() const
    {
        // One entry per drawn quad: the overlay tests take the size of this list as the number of
        // glyphs drawn.
        std::vector<std::vector<float>> out;
        for (const QyxTest::RendererCall& call : renderer->calls)
            if (call.name == "SetWorldMatrix")
                out.push_back(call.floats);
        return out;
    }

    RecordingRenderer* renderer = nullptr;
    Pointer<TestScreensaver> saver;
};

void ExpectMatrix(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A size mismatch leaves this helper before the loop can read past the shorter vector. In the
    // 16 values, the x and y translation sit at elements 12 and 13.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

}

TEST_F(LoadingScreenTest, RenderDataIsTheUnitQuadWithAnEndlessBoundAndEveryPicture)
{
    Triangles* quad = saver->ScreenQuad;
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetName().GetLength(), 0);
    EXPECT_EQ(quad->GetEffect(), saver->ScreenEffect.Get());
    ASSERT_NE(saver->ScreenCamera, nullptr);

    // Two triangles that share the diagonal from (0,0) to (1,1). The texture's v is 1 - y, so the
    // corner at y = 1 takes v = 0 and a picture's first row appears at the top.
    const Vector3 positions[6] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Vector2 coords[6] = {{0, 1}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}};
    Vector3Buffer* vertices = static_cast<Vector3Buffer*>(quad->GetVertices());
    Vector2Buffer* texCoords = static_cast<Vector2Buffer*>(quad->GetTexCoords(0));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(texCoords, nullptr);
    ASSERT_NE(quad->GetIndices(), nullptr);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(vertices->GetElements()[i].x, positions[i].x) << i;
        EXPECT_EQ(vertices->GetElements()[i].y, positions[i].y) << i;
        EXPECT_EQ(texCoords->GetElements()[i].x, coords[i].x) << i;
        EXPECT_EQ(texCoords->GetElements()[i].y, coords[i].y) << i;
        EXPECT_EQ(quad->GetIndices()->GetElements()[i], i);
    }
    SphereBoundingVolume* bound = static_cast<SphereBoundingVolume*>(quad->GetWorldBound());
    ASSERT_NE(bound, nullptr);
    // Close to the largest float, about 3.4028e38, so the bound sets no practical limit wherever
    // the matrices put the quad.
    EXPECT_GE(bound->GetRadius(), 3.4e38f);

    EXPECT_NE(saver->LoadingTexture, nullptr);
    for (int i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        EXPECT_NE(saver->CornerTextures[i], nullptr) << i;
    for (int i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        EXPECT_NE(saver->DigitTextures[i], nullptr) << i;
    EXPECT_EQ(saver->Count("OnCreateRenderData"), 1u);
}

TEST_F(LoadingScreenTest, CornerPiecesShowAtTheirPixelSizeInTheirCorners)
{
    Texture* loading = Picture(512, 512);
    saver->LoadingTexture = loading;
    saver->CornerTextures[CORNER_LOWER_LEFT] = Picture(1, 1);
    saver->CornerTextures[CORNER_LOWER_RIGHT] = Picture(256, 128);
    saver->CornerTextures[CORNER_UPPER_LEFT] = Picture(80, 60);
    saver->CornerTextures[CORNER_UPPER_RIGHT] = Picture(400, 300);
    // Taken before the draw, because DrawLoadingScreen empties CornerTextures. Afterwards these
    // pointers are compared as addresses and not followed.
    std::vector<const void*> pieces;
    for (int i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        pieces.push_back(saver->CornerTextures[i].Get());

    ASSERT_EQ(saver->DrawLoadingScreen(), 0);

    const QyxTest::RendererCall* clear = renderer->Find("Clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->ints[0], 3);
    EXPECT_EQ(clear->floats, (std::vector<float>{0, 1, 0, 1, 1.0f}));

    // S x ScreenProjection: x' = 2 (w x + tx) - 1, y' = 2 (h y + ty) - 1.
    std::vector<std::vector<float>> projections = Projections();
    ASSERT_EQ(projections.size(), 5u);
    ExpectMatrix(projections[0], {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1});
    ExpectMatrix(projections[1], {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1});
    // 256 x 128: x from 0.68 to 1, y from 0 to 0.21333.
    ExpectMatrix(projections[2], {0.64f, 0, 0, 0, 0, 2 * 128.0f / 600, 0, 0, 0, 0, 1, 0, 0.36f, -1, 0, 1});
    // 80 x 60 of 800 x 600 is a tenth each way, hence the scale 0.2. The upper left piece starts
    // at y = 0.9, which maps to 2 * 0.9 - 1 = 0.8.
    ExpectMatrix(projections[3], {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 1, 0, -1, 0.8f, 0, 1});
    ExpectMatrix(projections[4], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    EXPECT_EQ(Textures(), (std::vector<const void*>{loading, pieces[0], pieces[1], pieces[2], pieces[3]}));
    EXPECT_EQ(renderer->Count("EndScene"), 1u);

    // The loading picture and the pieces go; the glyphs stay for the overlay.
    EXPECT_EQ(saver->LoadingTexture, nullptr);
    for (int i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        EXPECT_EQ(saver->CornerTextures[i], nullptr) << i;
    for (int i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        EXPECT_NE(saver->DigitTextures[i], nullptr) << i;
    EXPECT_EQ(renderer->GetCamera(), nullptr);
    // Drawing the loading screen leaves the shared effect sorted, the state in which the overlay
    // later draws its glyphs.
    EXPECT_TRUE(saver->ScreenEffect->IsSorted());
}

TEST_F(LoadingScreenTest, AFrameThatCannotBeginReleasesNothing)
{
    // A lost device makes the frame fail to begin. The call then returns 1 and keeps its pictures,
    // so a later attempt still has something to draw.
    renderer->deviceLost = true;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(saver->DrawLoadingScreen(), 1);
    EXPECT_TRUE(log->ContainsText("Неудачно начало рендеринга."));
    EXPECT_NE(saver->LoadingTexture, nullptr);
    EXPECT_NE(saver->CornerTextures[0], nullptr);
}

TEST_F(LoadingScreenTest, DeleteReleasesEverythingUnlessTheHookFails)
{
    EXPECT_EQ(saver->DeleteRenderData(), 0);
    EXPECT_EQ(saver->ScreenQuad, nullptr);
    EXPECT_EQ(saver->ScreenEffect, nullptr);
    EXPECT_EQ(saver->ScreenCamera, nullptr);
    // The last glyph is the one checked, so a release loop that stopped short would show.
    EXPECT_EQ(saver->DigitTextures[DIGIT_TEXTURE_COUNT - 1], nullptr);
    // Nothing made: nothing to release.
    EXPECT_EQ(saver->DeleteRenderData(), 0);
}

// Overlay -----------------------------------------------------------------------------------

TEST(ScreenOverlayText, FrameRateRoundsUpAndTheClockFollowsTheSetting)
{
    // Any fraction rounds up, 59.2 to 60, while whole rates such as 150 stay as they are.
    EXPECT_EQ(std::string(ScreensaverApplication::FormatFrameRate(59.2).GetText()), "60");
    EXPECT_EQ(std::string(ScreensaverApplication::FormatFrameRate(0.0).GetText()), "0");
    EXPECT_EQ(std::string(ScreensaverApplication::FormatFrameRate(150.0).GetText()), "150");
    struct Case
    {
        ClockTime time;
        bool hour24;
        const char* text;
    };
    // Minutes and seconds are padded to two digits, the hour is not. In 12-hour form 13 becomes 1
    // and 12 stays 12 with pm, but hour 0 is printed as 0, not 12. The suffix ends in a blank,
    // which the overlay's layout counts.
    const Case cases[] = {
        {{0, 5, 9}, true, "0:05:09"},     {{0, 5, 9}, false, "0:05:09 am "},
        {{12, 30, 0}, false, "12:30:00 pm "}, {{13, 0, 0}, false, "1:00:00 pm "},
        {{23, 59, 59}, true, "23:59:59"}, {{11, 59, 59}, false, "11:59:59 am "},
        {{10, 10, 10}, true, "10:10:10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ScreensaverApplication::FormatClock(c.time, c.hour24).GetText()), c.text)
            << c.time.hour << ":" << c.time.minute << ":" << c.time.second;
}

TEST_F(LoadingScreenTest, OverlayDrawsTheFrameRateGlyphsAtTheTopLeft)
{
    saver->settings.ShowFPS = true;
    saver->settings.ShowTime = false;
    // A camera of the test's own, so the last check can tell that the overlay put back the one it
    // found.
    Pointer<Camera> scene = new Camera(String("scene"));
    renderer->SetCamera(scene);

    EXPECT_EQ(saver->DrawOverlayAt(ClockTime{0, 0, 0}, 59.2), 0);

    EXPECT_EQ(Textures(), (std::vector<const void*>{saver->DigitTextures[6].Get(), saver->DigitTextures[0].Get()}));
    std::vector<std::vector<float>> worlds = Worlds();
    ASSERT_EQ(worlds.size(), 2u);
    // The rate 59.2 gives "60". Each glyph is 0.04 wide and 0.075 high; the first starts at x =
    // 0.01, the second one width later at 0.05, and both end at y = 0.915 + 0.075 = 0.99.
    ExpectMatrix(worlds[0], {0.04f, 0, 0, 0, 0, 0.075f, 0, 0, 0, 0, 1, 0, 0.01f, 0.915f, 0, 1});
    ExpectMatrix(worlds[1], {0.04f, 0, 0, 0, 0, 0.075f, 0, 0, 0, 0, 1, 0, 0.05f, 0.915f, 0, 1});
    ExpectMatrix(Projections()[0], {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1});
    EXPECT_EQ(renderer->GetCamera(), scene.Get());
}

TEST_F(LoadingScreenTest, TwelveHourClockEndsAtTheRightEdgeWithItsHalfWidthBlanks)
{
    // ShowFPS keeps its initial value here. It has to be off, since a frame rate of 0.0 would add
    // the glyph "0" ahead of the clock and shift every index below.
    saver->settings.ShowTime = true;
    saver->settings.Hour24 = false;
    saver->DrawOverlayAt(ClockTime{11, 59, 59}, 0.0);

    // "11:59:59 am ": 12 characters from 1.01 - 0.48 + 0.02 = 0.55; ten drawn glyphs.
    std::vector<const void*> textures = Textures();
    // Digits use their own value as index, the colon is 14, and "a" and "m" are 10 and 12. The two
    // blanks bind no texture, which leaves ten of the twelve characters.
    const std::vector<int> glyphs = {1, 1, 14, 5, 9, 14, 5, 9, 10, 12};
    ASSERT_EQ(textures.size(), glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(textures[i], saver->DigitTextures[glyphs[i]].Get()) << i;
    std::vector<std::vector<float>> worlds = Worlds();
    ASSERT_EQ(worlds.size(), glyphs.size());
    EXPECT_NEAR(worlds[0][12], 0.55f, 1e-5f);
    EXPECT_NEAR(worlds[0][13], 0.01f, 1e-5f);
    // After the seconds, a half advance for the blank before "a".
    EXPECT_NEAR(worlds[8][12], 0.55f + 8 * 0.04f + 0.02f, 1e-5f);
    // The "m" starts at 0.93 and ends at 0.97; the half advance of the trailing blank, 0.02,
    // brings the text to 0.99.
    EXPECT_NEAR(worlds[9][12] + 0.04f + 0.02f, 0.99f, 1e-5f);
}

TEST_F(LoadingScreenTest, TwentyFourHourClockStartsAtTwoThirds)
{
    saver->settings.ShowTime = true;
    saver->settings.Hour24 = true;
    saver->DrawOverlayAt(ClockTime{23, 59, 59}, 0.0);
    std::vector<std::vector<float>> worlds = Worlds();
    // Eight characters of 0.04 take 0.32, so the text runs from 0.67 to 0.99. There is no blank to
    // narrow it, and each character is drawn.
    ASSERT_EQ(worlds.size(), 8u);
    EXPECT_NEAR(worlds[0][12], 0.67f, 1e-5f);
    EXPECT_NEAR(worlds[7][12] + 0.04f, 0.99f, 1e-5f);
    EXPECT_EQ(Textures()[0], saver->DigitTextures[2].Get());
}

TEST_F(LoadingScreenTest, OverlayWithBothOffOnlyFlushesAndRestoresTheCamera)
{
    saver->settings.ShowFPS = false;
    saver->settings.ShowTime = false;
    Pointer<Camera> scene = new Camera(String("scene"));
    renderer->SetCamera(scene);
    // Blended geometry of the scene still waits on the sorted list.
    renderer->AddSortedDraw(saver->ScreenQuad, 1.0f);
    // Cleared after the quad is queued, so the single world matrix counted below comes from the
    // overlay call drawing that list.
    renderer->ClearCalls();
    EXPECT_EQ(saver->DrawOverlayAt(ClockTime{12, 0, 0}, 30.0), 0);
    // It is drawn (one world matrix) and the list is empty; no glyph follows.
    EXPECT_EQ(renderer->GetSortedDraws().GetCount(), 0);
    EXPECT_EQ(renderer->Count("SetWorldMatrix"), 1u);
    EXPECT_EQ(renderer->GetCamera(), scene.Get());

    // The same call with an empty list makes no draw at all, which shows that the matrix counted
    // before belonged to the queued quad and not to the overlay.
    renderer->ClearCalls();
    EXPECT_EQ(saver->DrawOverlayAt(ClockTime{12, 0, 0}, 30.0), 0);
    EXPECT_EQ(renderer->Count("SetWorldMatrix"), 0u);
    EXPECT_EQ(renderer->Count("SetTexture"), 0u);
    EXPECT_EQ(renderer->GetCamera(), scene.Get());
}
