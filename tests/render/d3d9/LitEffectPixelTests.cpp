#include "render/LightmapTexture1DLEffect.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/Texture1DLEffect.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "tests/render/d3d9/D3D9TestSupport.h"

// The one-light effects drawn by Wine's device at the level this program runs as: per
// vertex at 1.x, per pixel (and normal-mapped) at 2.0 and 3.0, the hardware light without
// shaders. The camera's matrices are identities, so positions are clip-space coordinates;
// the quad faces the camera and the light shines straight onto it (N.L = 1) or from behind.

using namespace Qyx;
using namespace QyxTest;

namespace
{

class LitEffectPixelTest : public ClipSpaceTest
{
protected:
    void SetUp() override
    {
        ClipSpaceTest::SetUp();
        node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0, 0, 0, 1));
        Pointer<Vector3Buffer> normals = new Vector3Buffer(4, nullptr);
        for (int i = 0; i < 4; ++i)
            normals->GetElements()[i] = Vector3(0.0f, 0.0f, -1.0f);
        node->SetNormals(normals);
    }
    void TearDown() override
    {
        renderer->SetCurrentGeometry(nullptr);
        node = nullptr;
        ClipSpaceTest::TearDown();
    }
    void Prepare(TextureEffect* effect, LightReference* reference)
    {
        PrepareLit(effect, reference);
        node->SetEffect(effect);
    }
    void TurnLightAway()
    {
        light->SetWorldTransform(Transform(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), Vector3(1, 1, 1)));
    }

    Pointer<Triangles> node;
};

// Ma La + Md Ld = (0.04 + 0.5, 0.08 + 0.25, 0.04 + 0.25).
const uint32_t LIT = 0xFF895449u;
// Ma La alone.
const uint32_t UNLIT = 0xFF0A140Au;

}

TEST_F(LitEffectPixelTest, TextureOneLightLightsTheQuad)
{
    Pointer<Texture1DLEffect> effect = new Texture1DLEffect;
    Prepare(effect, effect);
    Pixels pixels;
    DrawNode(node, &pixels);
    const bool shaders = CurrentVariant().vertexLevel != SHADER_LEVEL_NONE;
    Pass* pass = effect->GetCurrentTechnique()->GetPass(0);
    EXPECT_EQ(dynamic_cast<Texture1DLEffectShaderPass*>(pass) != nullptr, shaders);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), LIT, 4));

    // From behind only the ambient part is left.
    TurnLightAway();
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), UNLIT, 4));
}

TEST_F(LitEffectPixelTest, FlatNormalMapLightsAsTheSurface)
{
    // A texel of (128, 128, 255) is the unperturbed normal.
    std::vector<uint8_t> flat;
    for (int i = 0; i < 4; ++i)
        flat.insert(flat.end(), {128, 128, 255});
    Pointer<Texture> normalmap = new Texture(String("flat"), MakeImage(2, 2, IMAGE_FORMAT_RGB, flat), 0);
    Pointer<NormalmapTexture1DLEffect> effect = new NormalmapTexture1DLEffect;
    Prepare(effect, effect);
    effect->SetNormalmap(normalmap);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), LIT, 5));
    TurnLightAway();
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), UNLIT, 4));
}

TEST_F(LitEffectPixelTest, LightMapMultipliesTheLitColour)
{
    std::vector<uint8_t> half;
    for (int i = 0; i < 4; ++i)
        half.insert(half.end(), {128, 255, 255});
    Pointer<Texture> lightmap = new Texture(String("half"), MakeImage(2, 2, IMAGE_FORMAT_RGB, half), 0);
    Pointer<LightmapTexture1DLEffect> effect = new LightmapTexture1DLEffect;
    Prepare(effect, effect);
    effect->SetLightmap(lightmap);
    Pixels pixels;
    DrawNode(node, &pixels);
    // Two passes without shaders, the second multiplying where the first drew.
    EXPECT_EQ(effect->GetPassCount(), CurrentVariant().vertexLevel == SHADER_LEVEL_NONE ? 2 : 1);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(69, 84, 73), 5));
    EXPECT_TRUE(NearColor(pixels.At(2, 2), Argb(69, 84, 73), 5));
}

TEST_F(LitEffectPixelTest, PerPixelHighlightPeaksWhereTheEyeLooksStraightOn)
{
    const ShaderLevel level = CurrentVariant().vertexLevel;
    if (level != SHADER_LEVEL_2 && level != SHADER_LEVEL_3)
        GTEST_SKIP() << "per-pixel lighting only";
    // The eye at the origin looks along +z onto the quad: at the centre H = -z = N.
    Pointer<Texture1DLEffect> effect = new Texture1DLEffect;
    Prepare(effect, effect);
    effect->SetMaterial(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0.2f, 0.2f, 0.2f, 1), ColorRGBA(0.5f, 0.5f, 0.5f, 1),
                        ColorRGBA(0, 0, 0, 1), 8.0f);
    light->specular = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    Pixels pixels;
    DrawNode(node, &pixels);
    // LIT plus 0.25 at the peak.
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(201, 148, 137), 5));
    // Towards a corner the half vector turns away and the highlight fades.
    const uint32_t corner = pixels.At(2, 2);
    EXPECT_LT(int((corner >> 16) & 0xFF), 190);
    EXPECT_GT(int((corner >> 16) & 0xFF), 137);

    // From behind there is no highlight at all.
    TurnLightAway();
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), UNLIT, 4));
}
