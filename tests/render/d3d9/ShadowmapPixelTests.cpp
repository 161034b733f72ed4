#include <cmath>
#include <cstring>
#include <string>

#include "core/Matrix3.h"
#include "render/ColorEffect.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/ShadowmapEffect.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "tests/render/d3d9/D3D9TestSupport.h"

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
    void Open(bool depthTextures)
    {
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
};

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
