/*
 * Checks how byte height images become normal maps, first on raw arrays and then through a
 * controller attached to a texture. HeightToNormalMap is held against hand-computed bytes and
 * range limits, and afterwards supplies the expected pixels for the controller tests. Those attach
 * a controller, run an update and look at the image format, the dirty mark and the done state. The
 * last test compares a written record byte for byte, then reads back a whole record and two cut
 * ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Stream.h"
#include "render/NormalmapTextureController.h"
#include "scene/Image.h"
#include "scene/Texture.h"
#include "scene/VolumeImage.h"
#include "tests/render/MaterialEffectFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// Starts and stops the engine around each test. Pointers local to a test body are released before
// TearDown runs, so no object held by them outlives the engine.
class NormalmapControllerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override { EngineTerminate(); }

    // A texture over a height map of the given bytes (rows bottom-up).
    static Pointer<Texture> HeightTexture(int32_t width, int32_t height, const std::vector<uint8_t>& bytes)
    {
        Pointer<Image> image = new Image(String("bump"), IMAGE_FORMAT_BYTE, width, height);
        // The length comes from the vector, so callers must pass exactly width times height bytes.
        std::memcpy(image->GetData(), bytes.data(), bytes.size());
        return new Texture(String("bump"), image, 0);
    }

    // Returns a copy cut to the image's own data size, so comparing two results also catches a
    // wrong number of bytes per texel.
    static std::vector<uint8_t> Pixels(const Image* image)
    {
        const int64_t size = image->GetDataSize();
        return std::vector<uint8_t>(image->GetData(), image->GetData() + size);
    }
};

}

// A 2 by 2 map, rows bottom-up: (0, 255) then (0, 0); strength 1.
//   r0 c0: h0 0, right 1, above 0 -> dx -1, dy 0, k 1/sqrt 2 -> 38, 128, 217
//   r0 c1: h0 1, right 0, above 0 -> dx 1, dy 1, k 1/sqrt 3 -> 201, 201, 201
//   r1 c0: h0 0, right 0, above 0 -> flat -> 128, 128, 255
//   r1 c1: h0 0, right 0, above 1 -> dx 0, dy -1 -> 128, 38, 217
TEST_F(NormalmapControllerTest, TheNormalMapOfASmallHandComputedImage)
{
    const std::vector<uint8_t> heights = {0, 255, 0, 0};
    std::vector<uint8_t> rgb(12), rgba(16);
    // The expected bytes agree with 128 + 127 v, cut to a whole number: v = -0.7071 gives 38.2 and
    // so 38, v = 0.5774 gives 201.3 and so 201, and v = 1 gives 255.
    NormalmapTextureController::HeightToNormalMap(heights.data(), rgb.data(), 2, 2, 1.0f, false);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{38, 128, 217, 201, 201, 201, 128, 128, 255, 128, 38, 217}));
    // The colour bytes stay the same; the fourth byte carries the texel's height, here 255 for the
    // second texel alone.
    NormalmapTextureController::HeightToNormalMap(heights.data(), rgba.data(), 2, 2, 1.0f, true);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{38, 128, 217, 0, 201, 201, 201, 255, 128, 128, 255, 0, 128, 38, 217, 0}));
}

TEST_F(NormalmapControllerTest, FlatMapsAndSingleTexelsPointStraightOut)
{
    // Neighbours wrap at the edges, so a single texel is its own neighbour on both axes and a
    // one-row map is its own row above. Every height difference is then zero, and the strength of
    // 5 has nothing to act on.
    const struct
    {
        int32_t width, height;
        uint8_t level;
    } cases[] = {{3, 2, 77}, {1, 1, 200}, {4, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<uint8_t> heights(static_cast<size_t>(c.width * c.height), c.level);
        std::vector<uint8_t> out(heights.size() * 4);
        NormalmapTextureController::HeightToNormalMap(heights.data(), out.data(), c.width, c.height, 5.0f, true);
        for (size_t i = 0; i < heights.size(); ++i)
        {
            EXPECT_EQ(out[4 * i], 128);
            EXPECT_EQ(out[4 * i + 1], 128);
            EXPECT_EQ(out[4 * i + 2], 255);
            // 1/255 as a float times 255 may fall just short of the byte: truncation.
            EXPECT_NEAR(out[4 * i + 3], c.level, 1);
        }
    }
}

TEST_F(NormalmapControllerTest, SteepSlopesStayInsideTheByteRange)
{
    // A checkerboard at a large strength: |dx k| < 1 keeps x and y in 1..254.
    const std::vector<uint8_t> heights = {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0};
    std::vector<uint8_t> out(heights.size() * 3);
    NormalmapTextureController::HeightToNormalMap(heights.data(), out.data(), 4, 4, 1000.0f, false);
    for (size_t i = 0; i < heights.size(); ++i)
    {
        EXPECT_GE(out[3 * i], 1);
        EXPECT_LE(out[3 * i], 254);
        EXPECT_GE(out[3 * i + 1], 1);
        EXPECT_LE(out[3 * i + 1], 254);
        // The z part is positive, which puts its byte at 128 or more; it stays below 255 because
        // no texel here is flat.
        EXPECT_GE(out[3 * i + 2], 128);
        EXPECT_LT(out[3 * i + 2], 255);
    }
}

TEST_F(NormalmapControllerTest, TheFirstUpdateConvertsTheImageOnceEvenWhenInactive)
{
    for (bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha ? "alpha" : "no alpha");
        Pointer<Texture> texture = HeightTexture(2, 2, {0, 255, 0, 0});
        Pointer<NormalmapTextureController> controller = new NormalmapTextureController;
        controller->SetBumpCoefficient(1.0f);
        controller->SetAlpha(alpha);
        // Being inactive must not hold back the conversion, or the raw heights would stay in the
        // texture.
        controller->SetActive(false);
        texture->AttachController(controller);
        // Clears whatever mark the set-up left, so that the dirty check below speaks for Update
        // alone.
        texture->SetDirty(false);

        texture->Update(0.016);
        Image* image = texture->GetImage();
        EXPECT_TRUE(controller->IsDone());
        EXPECT_TRUE(texture->IsDirty());
        EXPECT_EQ(image->GetFormat(), alpha ? IMAGE_FORMAT_RGBA : IMAGE_FORMAT_RGB);
        // Four texels take 12 bytes as RGB and 16 as RGBA.
        std::vector<uint8_t> expected(static_cast<size_t>(alpha ? 16 : 12));
        const std::vector<uint8_t> heights = {0, 255, 0, 0};
        NormalmapTextureController::HeightToNormalMap(heights.data(), expected.data(), 2, 2, 1.0f, alpha);
        EXPECT_EQ(Pixels(image), expected);

        // Done: later updates neither convert nor mark the texture again.
        texture->SetDirty(false);
        texture->Update(0.016);
        EXPECT_FALSE(texture->IsDirty());
        EXPECT_EQ(Pixels(image), expected);
    }
}

TEST_F(NormalmapControllerTest, EverySliceOfAVolumeImageIsConvertedOnItsOwn)
{
    // Three 2 by 2 slices, each a map of its own: neighbours wrap inside a slice.
    const std::vector<uint8_t> heights = {0, 255, 0, 0, 9, 9, 9, 9, 200, 10, 60, 0};
    Pointer<VolumeImage> image = new VolumeImage;
    image->SetWidth(2);
    image->SetHeight(2);
    image->SetDepth(3);
    image->SetFormat(IMAGE_FORMAT_BYTE);
    // The test never frees this array; it is left to the image.
    image->SetData(new uint8_t[heights.size()]);
    std::memcpy(image->GetData(), heights.data(), heights.size());
    Pointer<Texture> texture = new Texture(String("bumps"), image, 0);
    Pointer<NormalmapTextureController> controller = new NormalmapTextureController;
    controller->SetBumpCoefficient(2.0f);
    texture->AttachController(controller);

    // A time of zero is enough, as the conversion does not wait for time to pass.
    texture->Update(0.0);
    EXPECT_TRUE(controller->IsDone());
    // This pointer was taken before the update, so the conversion has to change the same image
    // object in place. Its 12 height bytes become 2 x 2 x 3 texels of 3 bytes, 36 in all.
    ASSERT_EQ(image->GetFormat(), IMAGE_FORMAT_RGB);
    EXPECT_EQ(image->GetDepth(), 3);
    ASSERT_EQ(image->GetDataSize(), 36);
    std::vector<uint8_t> expected(36);
    // Each slice reads 4 heights and writes 12 bytes: slice 2 turns 200, 10, 60, 0 into bytes 24
    // to 35. Converting the volume as one tall map would take neighbours from the next slice and
    // give other bytes.
    for (int slice = 0; slice < 3; ++slice)
        NormalmapTextureController::HeightToNormalMap(heights.data() + 4 * slice, expected.data() + 12 * slice, 2, 2,
                                                      2.0f, false);
    // The flat slice points straight out.
    EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 12, expected.begin() + 24),
              (std::vector<uint8_t>{128, 128, 255, 128, 128, 255, 128, 128, 255, 128, 128, 255}));
    EXPECT_EQ(Pixels(image), expected);
}

TEST_F(NormalmapControllerTest, ACoefficientThatIsNoNumberGivesWayToTheDefaultWithAWarning)
{
    const std::vector<uint8_t> heights = {0, 255, 0, 0};
    std::vector<uint8_t> expected(12);
    NormalmapTextureController::HeightToNormalMap(heights.data(), expected.data(), 2, 2,
                                                  NormalmapTextureController::DEFAULT_BUMP_COEFFICIENT, false);
    for (float coefficient : {std::nanf(""), INFINITY, -INFINITY})
    {
        SCOPED_TRACE(coefficient);
        Pointer<Texture> texture = HeightTexture(2, 2, heights);
        Pointer<NormalmapTextureController> controller = new NormalmapTextureController(String("odd"));
        controller->SetBumpCoefficient(coefficient);
        texture->AttachController(controller);
        // Capture starts after the set-up, so the single line counted below comes from the update.
        QyxTest::ScopedLogCapture log;
        texture->Update(0.0);
        EXPECT_TRUE(controller->IsDone());
        EXPECT_EQ(Pixels(texture->GetImage()), expected);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LOG_WARNING);
        // The Russian text means "Name[odd]": the warning has to tell which controller holds the
        // bad value. The search compares bytes, so this literal must be encoded as the log text
        // is.
        EXPECT_NE(log.Lines()[0].text.find("Имя[odd]"), std::string::npos);
    }
}

TEST_F(NormalmapControllerTest, AnImageThatIsNoHeightMapIsMarkedForUploadOnEveryUpdate)
{
    Pointer<Image> image = new Image(String("rgb"), IMAGE_FORMAT_RGB, 1, 1);
    image->GetData()[0] = 1;
    image->GetData()[1] = 2;
    image->GetData()[2] = 3;
    Pointer<Texture> texture = new Texture(String("t"), image, 0);
    Pointer<Texture> empty = new Texture(String("none"), nullptr, 0);
    // Covers both ways of having no height map: an image of another format, and no image at all.
    for (Texture* t : {texture.Get(), empty.Get()})
    {
        Pointer<NormalmapTextureController> controller = new NormalmapTextureController;
        t->AttachController(controller);
        // A second round shows that the controller neither finishes nor stops marking the texture
        // after the first.
        for (int frame = 0; frame < 2; ++frame)
        {
            t->SetDirty(false);
            t->Update(0.016);
            EXPECT_TRUE(t->IsDirty());
            EXPECT_FALSE(controller->IsDone());
        }
    }
    EXPECT_EQ(image->GetFormat(), IMAGE_FORMAT_RGB);
    EXPECT_EQ(image->GetData()[2], 3);
}

TEST_F(NormalmapControllerTest, OnAnObjectThatIsNoTextureItFinishesAtOnce)
{
    Pointer<Image> image = new Image(String("bump"), IMAGE_FORMAT_BYTE, 1, 1);
    Pointer<NormalmapTextureController> controller = new NormalmapTextureController;
    // The image is itself a valid height map, so the unchanged format below shows that the owner
    // must be a texture for a conversion to happen.
    image->AttachController(controller);
    image->RunControllers(0.016);
    EXPECT_TRUE(controller->IsDone());
    EXPECT_EQ(image->GetFormat(), IMAGE_FORMAT_BYTE);

    // Never attached, so this one has no owner at all when it is updated.
    Pointer<NormalmapTextureController> loose = new NormalmapTextureController;
    loose->Update(0.0);
    EXPECT_TRUE(loose->IsDone());
}

TEST_F(NormalmapControllerTest, TheRecordIsTheCoefficientThenTheAlphaFlag)
{
    Pointer<NormalmapTextureController> controller = new NormalmapTextureController(String("nm"));
    EXPECT_FLOAT_EQ(controller->GetBumpCoefficient(), 5.0f);
    EXPECT_FALSE(controller->GetAlpha());
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(controller), 0);
    Record expected;
    // After the object link come the active byte, the four bytes of the coefficient and the alpha
    // byte.
    expected.NewObject(controller->GetId(), "Qyx.NormalmapTextureController", "nm").U8(1).F32(5.0f).U8(0);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    Record stored;
    // Each stored value differs from the constructor's (active, 5.0, no alpha), so a field that
    // was not read would show.
    stored.NewObject(12, "Qyx.NormalmapTextureController", "bump").U8(0).F32(2.5f).U8(1);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(stored.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    ASSERT_TRUE(object->IsOfType(NormalmapTextureController::TYPE));
    auto* loaded = static_cast<NormalmapTextureController*>(object);
    EXPECT_FALSE(loaded->IsActive());
    EXPECT_FLOAT_EQ(loaded->GetBumpCoefficient(), 2.5f);
    EXPECT_TRUE(loaded->GetAlpha());
    // The done state is not part of the record, so a loaded controller still has its conversion
    // ahead of it.
    EXPECT_FALSE(loaded->IsDone());

    // Cut inside the coefficient or before the flag.
    for (const Record& cut : {Record().NewObject(12, "Qyx.NormalmapTextureController", "b").U8(1).U8(0),
                              Record().NewObject(12, "Qyx.NormalmapTextureController", "b").U8(1).F32(1.0f)})
    {
        QyxTest::ScopedLogCapture log;
        in = QyxTest::ReadStream(cut.data);
        object = nullptr;
        EXPECT_NE(in->ReadObject(object), 0);
        // Both cuts give the same message, "Unable to load the bump coefficient", even when only
        // the flag is missing. The comparison is by prefix and stops before the id.
        EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить коэффициент бампа. ID["));
    }
}
