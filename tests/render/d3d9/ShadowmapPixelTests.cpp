#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Matrix3.h"
#include "render/ColorEffect.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/ShadowmapEffect.h"
#include "render/TextureEffect.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/Vector2Buffer.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/support/AllocationFailure.h"

using namespace Qyx;
using namespace QyxTest;

// A white ground square seen from straight above, a green caster square one unit over it,
// and a light tilted 45 degrees towards +x: the caster's shadow lies one unit to the +x side
// of the spot under it, away from where the caster hides the ground.

namespace
{

// Columns right, up and direction as a node rotation.
Quaternion Facing(const Vector3& right, const Vector3& up, const Vector3& direction)
{
    return Quaternion(Matrix3(right, up, direction, true));
}

Triangles* MakeHorizontalSquare(float half, float height, const ColorRGBA& color)
{
    // Clockwise seen from above with +z up the screen, so the default culling draws it.
    return MakeTriangles({Vector3(-half, height, half), Vector3(half, height, half), Vector3(half, height, -half),
                          Vector3(-half, height, -half)},
                         {color}, {}, {0, 1, 2, 0, 2, 3});
}

class ShadowmapPixelTest : public DeviceTest
{
protected:
    void SetUp() override {}
    // A test of several rows opens a device for each; the previous one goes first.
    void Open(bool depthTextures)
    {
        if (renderer)
        {
            TearDown();
            renderer = nullptr;
            device = nullptr;
        }
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = new WindowedRenderer;
        GlobalRenderer = renderer;
        if (!depthTextures)
            renderer->capsOverride = [](RendererCaps& caps) { caps.depthTextures = false; };
        const int32_t mode = renderer->FindWindowedMode();
        ASSERT_GE(mode, 0) << "no windowed mode";
        ASSERT_EQ(renderer->OpenWindow(mode, String("shadow test"), nullptr, 0, 0, WIDTH, HEIGHT), 0);
        device = renderer->GetDevice();
        ASSERT_NE(device, nullptr);

        camera = new Camera(String("eye"));
        camera->SetFieldOfView(2.0f * std::atan(0.3f));
        camera->SetNearDistance(1.0f);
        camera->SetFarDistance(20.0f);
        camera->SetLocalTransform(
            Transform(Vector3(0, 10, 0), Facing(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0)), Vector3(1, 1, 1)));
        camera->UpdateSubtree(0.0, true);
        renderer->SetCamera(camera);

        const float s = std::sqrt(0.5f);
        light = new Light(Light::DIRECTIONAL, String("sun"));
        light->SetLocalTransform(
            Transform(Vector3(), Facing(Vector3(0, 0, -1), Vector3(s, s, 0), Vector3(s, -s, 0)), Vector3(1, 1, 1)));

        root = new SceneNode(String("root"));
        ground = MakeHorizontalSquare(3.0f, 0.0f, ColorRGBA(1, 1, 1, 1));
        ground->SetEffect(new ColorEffect(String("ground")));
        caster = MakeHorizontalSquare(0.5f, 1.0f, ColorRGBA(0, 1, 0, 1));
        ColorEffect* casterEffect = new ColorEffect(String("caster"));
        casterEffect->color = ColorRGBA(0, 1, 0, 1);
        caster->SetEffect(casterEffect);
        caster->GetEffect()->SetCull(false);
        ASSERT_EQ(root->AttachChild(ground), 0);
        ASSERT_EQ(root->AttachChild(caster), 0);
        ASSERT_EQ(root->AttachChild(light), 0);

        effect = new ShadowmapEffect(String("shadow"));
        effect->SetLight(light);
        effect->AddUnique(caster);
        controller = new RenderShadowmapEffectController(String("render"));
        effect->AttachController(controller);
        root->AttachEffect(effect);
        ground->RefreshModelBound();
        caster->RefreshModelBound();
        root->UpdateSubtree(0.0, true);
    }
    void TearDown() override
    {
        if (renderer)
        {
            renderer->SetCamera(nullptr);
            renderer->SetCurrentGeometry(nullptr);
        }
        root = nullptr;
        ground = nullptr;
        white = nullptr;
        bone = nullptr;
        caster = nullptr;
        light = nullptr;
        effect = nullptr;
        controller = nullptr;
        camera = nullptr;
        DeviceTest::TearDown();
    }

    // Two frames, as the application runs them: the first chooses the technique and
    // collects the receivers, the second has a map fitted around them.
    void DrawScene(Pixels& pixels)
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            DrawFrame(
                [&]() {
                    controller->PostUpdate();
                    root->Draw(*renderer);
                    renderer->FlushSortedDraws();
                },
                frame == 1 ? &pixels : nullptr);
        }
    }

    // Frames as the application runs them: the update enrols the shadow step and the frame
    // start runs it. The screen is read before the last frame ends.
    void DrawFrames(int frames, Pixels& pixels, const std::function<void(int)>& beforeFrame = nullptr)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            if (beforeFrame)
                beforeFrame(frame);
            root->UpdateSubtree(0.0, true);
            renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, clearColor, 1.0f, 0);
            ASSERT_EQ(renderer->BeginFrame(), 0);
            root->Draw(*renderer);
            renderer->FlushSortedDraws();
            if (frame == frames - 1)
            {
                EXPECT_TRUE(ReadRenderTarget(device, pixels));
            }
            EXPECT_EQ(renderer->EndFrame(), 0);
        }
    }

    // The ground drawn white by a textured material, which swaying and skinning need.
    void UseTexturedGround(Triangles* node)
    {
        ground = node;
        white = new Texture(String("white"), MakeImage(2, 2, IMAGE_FORMAT_RGB, std::vector<uint8_t>(12, 255)), 0);
        TextureEffect* material = new TextureEffect(String("ground"));
        material->color = ColorRGBA(1, 1, 1, 1);
        material->SetTexture(white);
        ground->SetEffect(material);
        ground->RefreshModelBound();
        // The ground is the root's first child.
        ASSERT_EQ(root->SetChild(0, ground), 0);
    }

    // The pixel a point of the ground lands on.
    uint32_t At(const Pixels& pixels, float x, float z) const
    {
        Vector3 ndc = camera->GetViewProjection().TransformPoint(Vector3(x, 0, z));
        int32_t px = static_cast<int32_t>((ndc.x + 1.0f) * 0.5f * WIDTH);
        int32_t py = static_cast<int32_t>((1.0f - ndc.y) * 0.5f * HEIGHT);
        return pixels.At(px, py);
    }

    bool Shadowed() const { return CurrentVariant().vertexLevel != SHADER_LEVEL_NONE; }

    void ExpectShadowBesideTheCaster(const Pixels& pixels, bool shadowed)
    {
        const uint32_t white = Argb(255, 255, 255);
        const uint32_t half = Argb(128, 128, 128);
        // In the shadow: one unit to +x of the spot under the caster.
        for (float z : {-0.3f, 0.0f, 0.3f})
            EXPECT_TRUE(NearColor(At(pixels, 1.0f, z), shadowed ? half : white, 4)) << "shadow at z " << z;
        // Beside it: the other side, and past its edges.
        EXPECT_TRUE(NearColor(At(pixels, -1.0f, 0.0f), white));
        EXPECT_TRUE(NearColor(At(pixels, 1.0f, 1.2f), white));
        EXPECT_TRUE(NearColor(At(pixels, 2.0f, 0.0f), white));
        EXPECT_TRUE(NearColor(At(pixels, 1.0f, -1.2f), white));
        // The caster hides the spot under it.
        EXPECT_TRUE(NearColor(At(pixels, 0.0f, 0.0f), Argb(0, 255, 0), 140));
    }

    Pointer<Camera> camera;
    Pointer<Light> light;
    Pointer<SceneNode> root;
    Pointer<Triangles> ground;
    Pointer<Triangles> caster;
    Pointer<ShadowmapEffect> effect;
    Pointer<RenderShadowmapEffectController> controller;
    Pointer<Texture> white;
    Pointer<SceneNode> bone;
};

Triangles* WithCorners(Triangles* node)
{
    Vector2* uv = new Vector2[4]{Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    node->SetTexCoords(0, new Vector2Buffer(4, uv));
    return node;
}

}

TEST_F(ShadowmapPixelTest, TheUniformFitDarkensTheGroundUnderTheTiltedLight)
{
    Open(true);
    Pixels pixels;
    DrawScene(pixels);
    ASSERT_EQ(pixels.width, WIDTH);
    EXPECT_EQ(effect->GetCurrentTechnique()->GetPassCount(), Shadowed() ? 2 : 1);
    ExpectShadowBesideTheCaster(pixels, Shadowed());
}

TEST_F(ShadowmapPixelTest, ThePerspectiveFitPutsTheShadowInTheSamePlace)
{
    Open(true);
    effect->SetWarp(true);
    Pixels pixels;
    DrawScene(pixels);
    ASSERT_EQ(pixels.width, WIDTH);
    // The light is 45 degrees off the view, well inside the threshold: the warp ran.
    const Matrix4& view = controller->GetLightCamera()->GetView();
    EXPECT_EQ(std::memcmp(view.m, camera->GetView().m, sizeof(view.m)), 0);
    ExpectShadowBesideTheCaster(pixels, Shadowed());
}

TEST_F(ShadowmapPixelTest, WithoutDepthTexturesTheSubtreeDrawsUnshadowed)
{
    Open(false);
    Pixels pixels;
    DrawScene(pixels);
    ASSERT_EQ(pixels.width, WIDTH);
    EXPECT_EQ(effect->GetCurrentTechnique()->GetPassCount(), 1);
    ExpectShadowBesideTheCaster(pixels, false);
}

TEST_F(ShadowmapPixelTest, AShadowStepWithoutATargetDrawsNothingOnTheScreen)
{
    // A map without an image makes a colour target of no size, which cannot be made, while
    // the map itself takes the viewport's size; a colour target that could not be allocated
    // leaves none at all. Either way the casters must not land in the back buffer.
    struct Row
    {
        const char* what;
        bool allocationFails;
    };
    for (const Row& row : {Row{"a map without an image", false}, Row{"no colour target", true}})
    {
        SCOPED_TRACE(row.what);
        Open(true);
        Pointer<Texture> map = new Texture(String("no image"), nullptr, 0);
        if (row.allocationFails)
        {
            map = new Texture(String("map"), new Image(String(""), IMAGE_FORMAT_DEPTH, 64, 64), 0);
            for (int32_t fail = 0; fail < 16; ++fail)
            {
                {
                    AllocationFailure failure(fail);
                    effect->SetShadowmap(map);
                }
                if (!effect->GetColorTarget())
                    break;
            }
            ASSERT_EQ(effect->GetShadowmap(), map.Get());
            ASSERT_EQ(effect->GetColorTarget(), nullptr);
        }
        else
        {
            effect->SetShadowmap(map);
        }
        // The receivers as the first draw collects them, so that the light frames the scene.
        effect->CollectReceivers();
        Pixels screen;
        DrawFrame([&]() { controller->PostUpdate(); }, &screen);
        ASSERT_EQ(screen.width, WIDTH);
        EXPECT_EQ(CountOtherThan(screen, Argb(0, 0, 255)), 0);
        EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
        EXPECT_EQ(renderer->GetCamera(), camera.Get());
    }
}

TEST_F(ShadowmapPixelTest, WithoutALightOrAMapOfThisFrameTheGroundStaysUnshadowed)
{
    struct Row
    {
        const char* what;
        std::function<void(int)> beforeFrame;
    };
    const Row rows[] = {
        {"no light", [this](int) { effect->SetLight(nullptr); }},
        {"no map", [this](int) { effect->SetShadowmap(nullptr); }},
        {"a map that cannot be made",
         [this](int frame) {
             if (frame == 0)
                 effect->SetShadowmap(
                     new Texture(String("no size"), new Image(String(""), IMAGE_FORMAT_DEPTH_TARGET, 0, 0), 0));
         }},
        // Shadowed in the first frames; then the step is not run, and its map is stale.
        {"a map of an earlier frame", [this](int frame) { controller->SetActive(frame < 2); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Open(true);
        Pixels pixels;
        DrawFrames(3, pixels, row.beforeFrame);
        ASSERT_EQ(pixels.width, WIDTH);
        ExpectShadowBesideTheCaster(pixels, false);
    }
}

TEST_F(ShadowmapPixelTest, EveryDeformationOfTheReceiverKeepsItsShadow)
{
    // The receiver pass must place each vertex exactly where the material does, or the depth
    // test finds nothing to darken. The swaying ground is turned on its side, so that its
    // object-space x is the world's height: the sway then lifts and lowers it (a flat ground
    // swaying within its own plane would keep its depth whatever the receiver did). The
    // skinned ground is bound half a unit up, and its bone brings it down to the ground once
    // the first frame has skinned it where it was bound (on the processor, before the effect
    // takes the controller): a receiver drawn from the node's own vertices misses it.
    enum Deformation
    {
        STATIC,
        SWAY,
        SKINNED
    };
    struct Row
    {
        const char* what;
        Deformation deformation;
    };
    for (const Row& row : {Row{"static", STATIC}, Row{"sway", SWAY}, Row{"skinned", SKINNED}})
    {
        SCOPED_TRACE(row.what);
        Open(true);
        const float h = 3.0f;
        if (row.deformation == SKINNED)
        {
            UseTexturedGround(WithCorners(MakeHorizontalSquare(h, 0.5f, ColorRGBA(1, 1, 1, 1))));
            SkinController* skin = AttachOneBoneSkin(ground, bone);
            ground->GetEffect()->SetSkinController(skin);
        }
        else
        {
            // Object x is the world's height; the corners are those of the usual square.
            const Transform onItsSide(Vector3(), Facing(Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)),
                                      Vector3(1, 1, 1));
            const Matrix4 toObject = onItsSide.ToMatrix4().Inverse();
            std::vector<Vector3> corners;
            for (const Vector3& corner : {Vector3(-h, 0, h), Vector3(h, 0, h), Vector3(h, 0, -h), Vector3(-h, 0, -h)})
                corners.push_back(toObject.TransformPoint(corner));
            UseTexturedGround(WithCorners(MakeTriangles(corners, {ColorRGBA(1, 1, 1, 1)}, {}, {0, 1, 2, 0, 2, 3})));
            ground->SetLocalTransform(onItsSide);
            ASSERT_NEAR(std::fabs(corners[0].x) + std::fabs(corners[2].x), 0.0f, 0.0001f);
            if (row.deformation == SWAY)
            {
                // At time 0 the corners rise or sink by up to 0.14.
                ground->GetEffect()->SetSwayParameters(0.05f, 1.0f);
                ground->GetEffect()->SetSway(true);
                // The caster sways too, hardly at all but with other numbers, so that the
                // registers next to the ground's sway constant hold something else.
                caster->GetEffect()->SetSwayParameters(0.001f, 3.0f);
                caster->GetEffect()->SetSway(true);
            }
        }
        Pixels pixels;
        DrawFrames(3, pixels, [&](int frame) {
            const float lift = frame == 0 ? 0.0f : -0.5f;
            if (bone)
                bone->SetWorldTransform(Transform(Vector3(0, lift, 0), Quaternion(), Vector3(1, 1, 1)));
        });
        ASSERT_EQ(pixels.width, WIDTH);
        EXPECT_EQ(effect->GetCurrentTechnique()->GetPassCount(), Shadowed() ? 2 : 1);
        ExpectShadowBesideTheCaster(pixels, Shadowed());
    }
}
