#include <cmath>
#include <memory>

#include "core/Stream.h"
#include "core/Vector4.h"
#include "render/ColorEffect.h"
#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "tests/render/d3d9/D3D9TestSupport.h"

// The reflective water on Wine's device at the level this program runs as: a red quad above
// a water plane at y = 0 and a green one below it, seen from a camera one unit above the
// water. The reflection render draws the quads mirrored into the water's 512 x 256 target;
// with version 2.0 programs the water shows that picture at its own pixels, below them it
// draws as its texture.

using namespace Qyx;
using namespace QyxTest;

namespace
{

const ColorRGBA GREY(0.2f, 0.2f, 0.2f, 1.0f);
const uint32_t GREY_ARGB = 0xFF333333u;

// A node with the bound of its vertices: these are culled against a real camera.
Triangles* Bounded(Triangles* node)
{
    node->RefreshModelBound();
    return node;
}

// A quad facing -z (towards the camera), clockwise as seen from there.
Triangles* Upright(float left, float right, float bottom, float top, float z)
{
    return Bounded(MakeTriangles({Vector3(left, top, z), Vector3(right, top, z), Vector3(right, bottom, z),
                                  Vector3(left, bottom, z)},
                                 {ColorRGBA(1, 1, 1, 1)}, {}, {0, 1, 2, 0, 2, 3}));
}

Texture* PlainTexture(const char* name, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
    {
        pixels.push_back(r);
        pixels.push_back(g);
        pixels.push_back(b);
    }
    return new Texture(String(name), MakeImage(2, 2, IMAGE_FORMAT_RGB, pixels), 0);
}

ColorEffect* Flat(const ColorRGBA& color)
{
    ColorEffect* effect = new ColorEffect;
    effect->color = color;
    return effect;
}

class WaterPixelTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        camera = new Camera(String("viewer"));
        camera->SetLocalTransform(Transform(Vector3(0, 1, -4), Quaternion(), Vector3(1, 1, 1)));
        renderer->SetCamera(camera);
        root = BuildScene();
    }
    void TearDown() override
    {
        renderer->SetCurrentGeometry(nullptr);
        root = nullptr;
        camera = nullptr;
        DeviceTest::TearDown();
    }

    // root: the reflected quads (one node, the reflection's list) and the water.
    static SceneNode* BuildScene()
    {
        SceneNode* scene = new SceneNode(String("root"));
        Pointer<SceneNode> reflected = new SceneNode(String("reflected"));
        Pointer<Triangles> red = Upright(-1.0f, 1.0f, 0.5f, 1.5f, 5.0f);
        red->SetEffect(Flat(ColorRGBA(1, 0, 0, 1)));
        Pointer<Triangles> green = Upright(1.5f, 3.0f, -1.5f, -0.5f, 5.0f);
        green->SetEffect(Flat(ColorRGBA(0, 1, 0, 1)));
        reflected->AttachChild(red);
        reflected->AttachChild(green);

        // The water, far edge first so that it is clockwise from above.
        Pointer<Triangles> water = Bounded(MakeTriangles(
            {Vector3(-10, 0, 30), Vector3(10, 0, 30), Vector3(10, 0, -3), Vector3(-10, 0, -3)}, {ColorRGBA(1, 1, 1, 1)},
            {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}, {0, 1, 2, 0, 2, 3}));
        water->SetName(String("water"));
        Pointer<ReflectiveQuietFlatWaterEffect> effect = new ReflectiveQuietFlatWaterEffect(String("calm"));
        // Tinted, so that its pixels differ from the background's grey.
        effect->color = ColorRGBA(1.0f, 1.0f, 0.5f, 1.0f);
        effect->SetTexture(PlainTexture("water colour", 0, 255, 255));
        // A flat normal map: both copies agree, so nothing is shifted or brightened.
        effect->SetNormalmap(PlainTexture("flat", 128, 128, 255));
        water->SetEffect(effect);
        RenderScreenspaceReflectTextureController* controller = ControllerOf(effect);
        if (controller)
            controller->AddUnique(reflected);
        scene->AttachChild(reflected);
        scene->AttachChild(water);
        return scene;
    }

    static RenderScreenspaceReflectTextureController* ControllerOf(ReflectiveQuietFlatWaterEffect* effect)
    {
        Texture* target = effect ? effect->GetReflectionTexture() : nullptr;
        if (!target || target->GetControllerCount() < 1)
            return nullptr;
        return dynamic_cast<RenderScreenspaceReflectTextureController*>(target->GetController(0));
    }
    static ReflectiveQuietFlatWaterEffect* WaterOf(SceneNode* scene)
    {
        GeometryNode* water = scene ? dynamic_cast<GeometryNode*>(scene->GetChild(1)) : nullptr;
        return water ? dynamic_cast<ReflectiveQuietFlatWaterEffect*>(water->GetEffect()) : nullptr;
    }

    // One frame of the application's protocol; the screen and the reflection read back.
    void DrawScene(SceneNode* scene, Pixels& screen, Pixels& reflection)
    {
        scene->UpdateSubtree(0.0, true);
        renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, GREY, 1.0f, 0);
        ASSERT_EQ(renderer->BeginFrame(), 0);
        scene->CullAndDraw(*renderer);
        renderer->FlushSortedDraws();
        EXPECT_TRUE(ReadRenderTarget(device, screen));
        ReflectiveQuietFlatWaterEffect* effect = WaterOf(scene);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(ReadTexture(device, effect->GetReflectionTexture(), reflection));
        EXPECT_EQ(renderer->EndFrame(), 0);
    }

    // Where a world point lands in a picture of the given size that spans the viewport.
    void At(const Vector3& point, int32_t width, int32_t height, int32_t& x, int32_t& y) const
    {
        Vector4 clip = Vector4(point.x, point.y, point.z, 1.0f) * camera->GetViewProjection();
        x = static_cast<int32_t>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width));
        y = static_cast<int32_t>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height));
    }
    uint32_t ScreenAt(const Pixels& pixels, const Vector3& point) const
    {
        int32_t x = 0;
        int32_t y = 0;
        At(point, pixels.width, pixels.height, x, y);
        return pixels.At(x, y);
    }

    static bool WaterReflects()
    {
        const ShaderLevel vertex = CurrentVariant().vertexLevel;
        const ShaderLevel pixel = CurrentVariant().pixelLevel;
        return (vertex == SHADER_LEVEL_2 || vertex == SHADER_LEVEL_3) &&
               (pixel == SHADER_LEVEL_2 || pixel == SHADER_LEVEL_3);
    }

    void ExpectTheMirroredPicture(const Pixels& screen, const Pixels& reflection)
    {
        ASSERT_EQ(reflection.width, 512);
        ASSERT_EQ(reflection.height, 256);
        // The red quad itself, and its mirror image in the reflection.
        EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(0, 1, 5)), 0xFFFF0000u));
        EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(0, -1, 5)), 0xFFFF0000u));
        EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(0, 1, 5)), GREY_ARGB));
        // The green quad below the water is clipped from the reflection where its mirror
        // image would be.
        EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(2.25f, 1, 5)), GREY_ARGB));
        EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(2.25f, -1, 5)), GREY_ARGB));

        // The water's pixels: the reflection tinted by the colour, or the plain texture.
        const uint32_t emptyWater = WaterReflects() ? Argb(51, 51, 25) : Argb(0, 255, 127);
        EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(0, -1, 5)), WaterReflects() ? 0xFFFF0000u : emptyWater));
        EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(-2.5f, -1, 5)), emptyWater));
        // The green quad is under the water.
        EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(2.25f, -1, 5)), emptyWater));
        // Above the horizon, the background.
        EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(-3, 3, 5)), GREY_ARGB));
    }

    Pointer<Camera> camera;
    Pointer<SceneNode> root;
};

}

TEST_F(WaterPixelTest, TheBoxAboveTheWaterShowsMirroredAndWhatLiesBelowDoesNot)
{
    Pixels screen;
    Pixels reflection;
    // The first frame makes the target; the second draws with it in place.
    DrawScene(root, screen, reflection);
    DrawScene(root, screen, reflection);
    ExpectTheMirroredPicture(screen, reflection);
    ReflectiveQuietFlatWaterEffect* effect = WaterOf(root);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(dynamic_cast<ReflectiveWaterPass*>(effect->GetCurrentTechnique()->GetPass(0)) != nullptr,
              WaterReflects());
    EXPECT_FALSE(renderer->GetMirror());
}

TEST_F(WaterPixelTest, ASceneHoldingTheWaterSavesLoadsAndDraws)
{
    Stream out(0, 1 << 16);
    ASSERT_EQ(out.WriteObject(root), 0);
    Stream in(out.GetPosition(), 16);
    ASSERT_EQ(in.Write(out.GetBuffer(), out.GetPosition()), 0);
    in.SetPosition(0);
    Object* object = nullptr;
    ASSERT_EQ(in.ReadObject(object), 0);
    Pointer<Object> held = object;
    ASSERT_TRUE(object->IsOfType(SceneNode::TYPE));
    SceneNode* loaded = static_cast<SceneNode*>(object);
    ReflectiveQuietFlatWaterEffect* effect = WaterOf(loaded);
    ASSERT_NE(effect, nullptr);
    RenderScreenspaceReflectTextureController* controller = ControllerOf(effect);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->GetObjectCount(), 1);
    EXPECT_EQ(controller->GetObjectAt(0), loaded->GetChild(0));
    // Pictures made at run time are stored by their size alone (a scene's come from files):
    // the two plain pictures are given again.
    effect->SetTexture(PlainTexture("water colour", 0, 255, 255));
    effect->SetNormalmap(PlainTexture("flat", 128, 128, 255));
    // The original goes, so that only the loaded scene can have drawn what is seen.
    root = nullptr;

    Pixels screen;
    Pixels reflection;
    DrawScene(loaded, screen, reflection);
    DrawScene(loaded, screen, reflection);
    ExpectTheMirroredPicture(screen, reflection);
}

TEST_F(WaterPixelTest, TheShiftBrightensTowardsTheEyeAndTheWaterClearsLookingDown)
{
    // Both copies read one fixed coordinate each (wave scale 0): the upper row of the map at
    // v = 0.25, the lower one at v = 0.75, so that k = (0, 0, 1) over the whole water. The
    // shift then takes every lookup past the reflection's lower edge, where the target holds
    // the clear colour; the brightening is saturate(e.z) squared and alpha e.x^2 + e.z^2.
    ReflectiveQuietFlatWaterEffect* effect = WaterOf(root);
    ASSERT_NE(effect, nullptr);
    effect->waveScale = Vector2(0.0f, 0.0f);
    effect->waveAmplitude = 0.25f;
    effect->distortion = 1.0f;
    effect->SetNormalmap(new Texture(String("rows"),
                                     MakeImage(2, 2, IMAGE_FORMAT_RGB, {128, 128, 255, 128, 128, 255, 128, 128, 0, 128, 128, 0}),
                                     0));
    effect->SetSorted(true);
    Pixels screen;
    Pixels reflection;
    DrawScene(root, screen, reflection);
    DrawScene(root, screen, reflection);
    const Vector3 eye(0, 1, -4);
    for (const Vector3& point : {Vector3(0, 0, 5), Vector3(-1, 0, -1.5f), Vector3(2, 0, 1)})
    {
        SCOPED_TRACE(point.z);
        Vector3 e = point - eye;
        e.Normalize();
        float water[3] = {1.0f, 0.0f, 0.0f};
        float alpha = 1.0f;
        const float tint[3] = {1.0f, 1.0f, 0.5f};
        if (WaterReflects())
        {
            const float h = e.z > 1.0f ? 1.0f : e.z;
            for (int k = 0; k < 3; ++k)
                water[k] = std::fmin(1.0f, (0.2f + h * h) * tint[k]);
            alpha = e.x * e.x + e.z * e.z;
        }
        else
        {
            // The texture, (0, 1, 1), under the colour's own alpha.
            water[0] = 0.0f;
            water[1] = 1.0f;
            water[2] = 0.5f;
        }
        int rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<int>(255.0f * (water[k] * alpha + 0.2f * (1.0f - alpha)) + 0.5f);
        EXPECT_TRUE(NearColor(ScreenAt(screen, point), Argb(rgb[0], rgb[1], rgb[2]), 6));
    }
}

TEST_F(WaterPixelTest, LookingStraightDownTheWaterIsClear)
{
    // From above, the eye vector is vertical where the camera looks: alpha 0 there. Drawn
    // opaque first, the same pixel shows the water itself.
    ReflectiveQuietFlatWaterEffect* effect = WaterOf(root);
    ASSERT_NE(effect, nullptr);
    const float half = std::sqrt(0.5f);
    camera->SetLocalTransform(Transform(Vector3(0, 6, 10), Quaternion(half, 0, 0, half), Vector3(1, 1, 1)));
    camera->UpdateSubtree(0.0, true);
    if (camera->GetWorldDirection().y > 0.0f)
        camera->SetLocalTransform(Transform(Vector3(0, 6, 10), Quaternion(-half, 0, 0, half), Vector3(1, 1, 1)));
    Pixels screen;
    Pixels reflection;
    DrawScene(root, screen, reflection);
    ASSERT_LT(camera->GetWorldDirection().y, -0.999f);
    const uint32_t texture = Argb(0, 255, 127);
    EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(0, 0, 10)), WaterReflects() ? Argb(51, 51, 25) : texture));

    effect->SetSorted(true);
    DrawScene(root, screen, reflection);
    EXPECT_TRUE(NearColor(ScreenAt(screen, Vector3(0, 0, 10)), WaterReflects() ? GREY_ARGB : texture, 4));
}

TEST_F(WaterPixelTest, AViewerJustAboveTheWaterSeesTheNearerReflectionInFront)
{
    // 0.05 above the water, looking 20 degrees down, near plane 0.3: lower than the near
    // distance times the sine of the pitch. A red quad two units ahead stands before a green
    // board six units ahead; in the reflection the red one must hide the board behind it.
    const float pitch = 20.0f * 3.14159265f / 180.0f;
    camera->SetNearDistance(0.3f);
    // Turned about x one way or the other: whichever looks down.
    for (float sign : {1.0f, -1.0f})
    {
        const Quaternion turn(sign * std::sin(pitch / 2.0f), 0, 0, std::cos(pitch / 2.0f));
        camera->SetLocalTransform(Transform(Vector3(0, 0.05f, 0), turn, Vector3(1, 1, 1)));
        camera->UpdateSubtree(0.0, true);
        if (camera->GetWorldDirection().y < 0.0f)
            break;
    }
    SceneNode* reflected = static_cast<SceneNode*>(root->GetChild(0));
    Pointer<Triangles> nearer = Upright(-0.5f, 0.5f, 0.0f, 1.0f, 2.0f);
    nearer->SetEffect(Flat(ColorRGBA(1, 0, 0, 1)));
    Pointer<Triangles> board = Upright(-3.0f, 3.0f, 0.0f, 3.0f, 6.0f);
    board->SetEffect(Flat(ColorRGBA(0, 1, 0, 1)));
    ASSERT_EQ(reflected->SetChild(0, nearer), 0);
    ASSERT_EQ(reflected->SetChild(1, board), 0);

    Pixels screen;
    Pixels reflection;
    DrawScene(root, screen, reflection);
    DrawScene(root, screen, reflection);
    ASSERT_NEAR(camera->GetWorldDirection().y, -std::sin(pitch), 0.001f);
    ASSERT_EQ(reflection.width, 512);
    // The mirror images, where the quad covers the board and beside it.
    for (float y : {-0.2f, -0.5f, -0.8f})
        EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(0, y, 2)), 0xFFFF0000u)) << y;
    EXPECT_TRUE(NearColor(ScreenAt(reflection, Vector3(2, -1.5f, 6)), 0xFF00FF00u));
}
