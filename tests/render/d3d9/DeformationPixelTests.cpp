#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/ColorEffect.h"
#include "render/LightmapTexture1DLEffect.h"
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/NormalmapTextureEffect.h"
#include "render/PostRenderEffect.h"
#include "render/Texture1DLEffect.h"
#include "render/TextureEffect.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Vector4Buffer.h"
#include "tests/render/d3d9/D3D9TestSupport.h"

// Every material and one-light effect drawn static, swaying and skinned by Wine's device at the
// level this program runs as. The camera's matrices are identities, so positions are clip-space
// coordinates. A quad over the left half of the target is told apart by four pixels:
//   static:  the left half;
//   swaying: A = 0.5, B = 1, t = 1.9 shear its top to the right and its bottom to the left;
//   skinned: one bone moves it onto the right half.

using namespace Qyx;
using namespace QyxTest;

namespace
{

enum Deformation
{
    STATIC,
    SWAY,
    SKINNED
};

const char* DeformationName(Deformation deformation)
{
    return deformation == STATIC ? "static" : deformation == SWAY ? "sway" : "skinned";
}

// (x, y) in clip space, as a pixel of the 64 x 64 target.
struct Probe
{
    float x;
    float y;
};
// Covered only when swayed or skinned; only when static or swayed; only when skinned; only
// when static or swayed.
const Probe PROBES[4] = {{0.25f, 0.75f}, {-0.25f, -0.75f}, {0.75f, 0.0f}, {-0.75f, 0.0f}};
const bool COVERED[3][4] = {{false, true, false, true}, {true, false, false, true}, {true, false, true, false}};

const float SWAY_AMPLITUDE = 0.5f;
const float SWAY_SPEED = 1.0f;
const double SWAY_TIME = 1.9;

class DeformationPixelTest : public ClipSpaceTest
{
protected:
    void SetUp() override
    {
        ClipSpaceTest::SetUp();
        std::vector<uint8_t> flat;
        for (int i = 0; i < 4; ++i)
            flat.insert(flat.end(), {128, 128, 255});
        flatNormals = new Texture(String("flat"), MakeImage(2, 2, IMAGE_FORMAT_RGB, flat), 0);
    }
    void TearDown() override
    {
        flatNormals = nullptr;
        ClipSpaceTest::TearDown();
    }

    static Vector3Buffer* Filled(const Vector3& value)
    {
        Vector3Buffer* buffer = new Vector3Buffer(4, nullptr);
        for (int i = 0; i < 4; ++i)
            buffer->GetElements()[i] = value;
        return buffer;
    }

    // The left-half quad facing the camera, with normals and tangents, drawn by the effect.
    Pointer<Triangles> MakeNode(GeometryNodeEffect* effect, Deformation deformation)
    {
        Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, ColorRGBA(1, 1, 1, 1));
        node->SetNormals(Filled(Vector3(0.0f, 0.0f, -1.0f)));
        node->SetTangents(Filled(Vector3(1.0f, 0.0f, 0.0f)));
        node->SetEffect(effect);
        if (deformation == SWAY)
        {
            effect->SetSwayParameters(SWAY_AMPLITUDE, SWAY_SPEED);
            effect->SetSway(true);
        }
        if (deformation == SKINNED)
        {
            SkinController* skin = AttachOneBoneSkin(node, bone);
            effect->SetSkinController(skin);
        }
        // Two updates: the first skins on the processor before the effect takes the controller.
        const double step = deformation == SWAY ? SWAY_TIME / 2.0 : 0.0;
        node->UpdateSubtree(step, true);
        node->UpdateSubtree(step, true);
        return node;
    }

    Pointer<Texture> flatNormals;
    Pointer<SceneNode> bone;
};

struct EffectRow
{
    const char* name;
    std::function<GeometryNodeEffect*()> make;
};

}

TEST_F(DeformationPixelTest, EveryEffectDrawsStaticSwayingAndSkinned)
{
    // What each effect's shader techniques move; without shaders no effect sways.
    const ShaderLevel level = CurrentVariant().vertexLevel;
    const bool shaders = level != SHADER_LEVEL_NONE;
    auto prepare = [this](TextureEffect* effect, LightReference* reference) {
        PrepareLit(effect, reference);
        return effect;
    };
    const std::vector<EffectRow> rows = {
        {"ColorEffect",
         []() {
             ColorEffect* effect = new ColorEffect;
             effect->color = ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f);
             return static_cast<GeometryNodeEffect*>(effect);
         }},
        {"TextureEffect",
         [&]() { return prepare(new TextureEffect, nullptr); }},
        {"LightmapTextureEffect",
         [&]() {
             LightmapTextureEffect* effect = new LightmapTextureEffect;
             effect->SetLightmap(white);
             return prepare(effect, nullptr);
         }},
        {"NormalmapTextureEffect",
         [&]() {
             NormalmapTextureEffect* effect = new NormalmapTextureEffect;
             effect->SetNormalmap(flatNormals);
             return prepare(effect, nullptr);
         }},
        {"Texture1DLEffect",
         [&]() {
             Texture1DLEffect* effect = new Texture1DLEffect;
             return prepare(effect, effect);
         }},
        {"NormalmapTexture1DLEffect",
         [&]() {
             NormalmapTexture1DLEffect* effect = new NormalmapTexture1DLEffect;
             effect->SetNormalmap(flatNormals);
             return prepare(effect, effect);
         }},
        {"LightmapTexture1DLEffect",
         [&]() {
             LightmapTexture1DLEffect* effect = new LightmapTexture1DLEffect;
             effect->SetLightmap(white);
             return prepare(effect, effect);
         }},
    };
    for (const EffectRow& row : rows)
    {
        for (Deformation deformation : {STATIC, SWAY, SKINNED})
        {
            Pointer<GeometryNodeEffect> effect = row.make();
            Pointer<Triangles> node = MakeNode(effect, deformation);
            Pixels pixels;
            DrawNode(node, &pixels);
            const Deformation seen = deformation == SWAY && !shaders ? STATIC : deformation;
            for (int p = 0; p < 4; ++p)
            {
                const int32_t x = static_cast<int32_t>((PROBES[p].x + 1.0f) * 0.5f * WIDTH);
                const int32_t y = static_cast<int32_t>((1.0f - PROBES[p].y) * 0.5f * HEIGHT);
                const bool background = static_cast<bool>(NearColor(pixels.At(x, y), Argb(0, 0, 255)));
                EXPECT_EQ(!background, COVERED[seen][p])
                    << row.name << ", " << DeformationName(deformation) << ", pixel (" << x << ", " << y << ") is "
                    << ColorText(pixels.At(x, y));
            }
            renderer->SetCurrentGeometry(nullptr);
            node = nullptr;
            bone = nullptr;
        }
    }
}

TEST_F(DeformationPixelTest, TiltedNormalMapTexelTurnsThePerPixelLight)
{
    // (218, 128, 218) is the normal (0.707, 0, 0.707): N.L = 0.707 where the surface faces the
    // light. Per-pixel normal mapping is done at 2.0 and 3.0; below, the surface normal lights.
    std::vector<uint8_t> tilted;
    for (int i = 0; i < 4; ++i)
        tilted.insert(tilted.end(), {218, 128, 218});
    Pointer<Texture> normalmap = new Texture(String("tilted"), MakeImage(2, 2, IMAGE_FORMAT_RGB, tilted), 0);
    const ShaderLevel level = CurrentVariant().vertexLevel;
    const bool perPixel = level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3;
    // Ma La + k Md Ld with k = 0.707 or 1.
    const uint32_t expected = perPixel ? Argb(100, 66, 55) : 0xFF895449u;
    for (Deformation deformation : {STATIC, SKINNED})
    {
        Pointer<NormalmapTexture1DLEffect> effect = new NormalmapTexture1DLEffect;
        PrepareLit(effect, effect);
        effect->SetNormalmap(normalmap);
        Pointer<Triangles> node = MakeNode(effect, deformation);
        Pixels pixels;
        DrawNode(node, &pixels);
        const int32_t x = deformation == SKINNED ? 48 : 16;
        EXPECT_TRUE(NearColor(pixels.At(x, 32), expected, 5)) << DeformationName(deformation);
        renderer->SetCurrentGeometry(nullptr);
        node = nullptr;
        bone = nullptr;
    }
}

TEST_F(DeformationPixelTest, LetterboxBandIsReplayedFrameAfterFrame)
{
    // A full-target quad under a scene node with the letterbox: rows outside the middle 75 %
    // keep the clear colour, in the recording frame and in the replayed ones.
    // The band sets the camera's matrices from its frustum: a perspective camera at the
    // origin looks along +z at a quad wider than its view.
    Pointer<Camera> viewer = new Camera(String("viewer"));
    viewer->SetNearDistance(1.0f);
    viewer->SetFarDistance(100.0f);
    viewer->UpdateMatrices();
    renderer->SetCamera(viewer);
    Pointer<SceneNode> root = new SceneNode(String("root"));
    Pointer<Triangles> quad = MakeQuad(-100.0f, 100.0f, 100.0f, -100.0f, ColorRGBA(1, 1, 1, 1), 10.0f);
    Pointer<ColorEffect> color = new ColorEffect;
    color->color = ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    quad->SetEffect(color);
    quad->RefreshModelBound();
    ASSERT_EQ(root->AttachChild(quad), 0);
    Pointer<PostRenderEffect> letterbox = new PostRenderEffect;
    letterbox->SetFilm(true);
    root->AttachEffect(letterbox);
    root->UpdateSubtree(0.0, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        Pixels pixels;
        DrawFrame([&]() { root->CullAndDraw(*renderer); }, &pixels);
        // The band is rows 8 to 55 of 64.
        EXPECT_TRUE(NearColor(pixels.At(32, 2), Argb(0, 0, 255))) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(32, 61), Argb(0, 0, 255))) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(255, 0, 0))) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(32, 10), Argb(255, 0, 0))) << "frame " << frame;
        // The full viewport is back after the band: the overlay and the next frame's clear
        // cover the whole target.
        EXPECT_EQ(renderer->GetViewportHeight(), HEIGHT) << "frame " << frame;
    }
    renderer->SetCurrentGeometry(nullptr);
    renderer->SetCamera(camera);
}
