#include <cmath>

#include "render/ColorEffect.h"
#include "render/TextureEffect.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Vector4Buffer.h"
#include "tests/render/d3d9/D3D9TestSupport.h"

// The material effects drawn by Wine's device at the level this program runs as: the shader
// techniques at 1.x, 2.0 and 3.0, the fixed-function ones without shaders. Positions are
// clip-space coordinates: the camera's matrices are identities.

using namespace Qyx;
using namespace QyxTest;

namespace
{

class MaterialEffectPixelTest : public ClipSpaceTest
{
protected:
    // The technique the effect took: true for its shader pass.
    static bool UsesShaders(Effect* effect)
    {
        Pass* pass = effect->GetCurrentTechnique()->GetPass(0);
        return dynamic_cast<ColorEffectShaderPass*>(pass) || dynamic_cast<TextureEffectShaderPass*>(pass);
    }
};

}

TEST_F(MaterialEffectPixelTest, ColorEffectDrawsItsFlatColour)
{
    Pointer<Triangles> node = MakeQuad(-0.5f, 0.5f, 0.5f, -0.5f, ColorRGBA(0, 0, 0, 1));
    Pointer<ColorEffect> effect = new ColorEffect;
    effect->color = ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    node->SetEffect(effect);
    Pixels pixels;
    DrawNode(node, &pixels);
    const bool shaders = CurrentVariant().vertexLevel != SHADER_LEVEL_NONE;
    EXPECT_EQ(UsesShaders(effect), shaders);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(255, 127, 0)));
    EXPECT_TRUE(NearColor(pixels.At(4, 4), Argb(0, 0, 255)));

    // A new colour shows in the next frame without any other call.
    effect->color = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(0, 255, 0)));
}

TEST_F(MaterialEffectPixelTest, BlendedColourGoesOverTheBackground)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0, 0, 0, 1));
    Pointer<ColorEffect> effect = new ColorEffect;
    effect->color = ColorRGBA(1.0f, 0.0f, 0.0f, 0.5f);
    effect->SetSorted(true);
    node->SetEffect(effect);
    Pixels pixels;
    DrawFrame(
        [&]() {
            node->Draw(*renderer);
            renderer->FlushSortedDraws();
        },
        &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(127, 0, 127), 4));
}

TEST_F(MaterialEffectPixelTest, FogBlendsTowardsTheFogColourByTheFactor)
{
    // View depth 0.5, density 2, exponent 1: factor e^-1 on both techniques.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0, 0, 0, 1), 0.5f);
    Pointer<ColorEffect> effect = new ColorEffect;
    effect->color = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    effect->SetFogParameters(ColorRGBA(1, 1, 1, 1), 2.0f, 1.0f);
    effect->SetFog(true);
    node->SetEffect(effect);
    Pixels pixels;
    DrawNode(node, &pixels);
    const int fogged = static_cast<int>(255.0 * (1.0 - std::exp(-1.0)));
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(fogged, fogged, fogged), 8));
}

TEST_F(MaterialEffectPixelTest, TextureEffectModulatesTheTextureByTheColour)
{
    Pointer<Texture> texture =
        new Texture(String("plain"), MakeImage(2, 2, IMAGE_FORMAT_RGB, {0, 200, 100, 0, 200, 100, 0, 200, 100, 0, 200, 100}), 0);
    Pointer<Texture> other =
        new Texture(String("other"), MakeImage(2, 2, IMAGE_FORMAT_RGB, std::vector<uint8_t>(12, 255)), 0);
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0, 0, 0, 1));
    Pointer<TextureEffect> effect = new TextureEffect;
    effect->color = ColorRGBA(1.0f, 0.5f, 1.0f, 1.0f);
    effect->SetTexture(texture);
    node->SetEffect(effect);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(0, 100, 100), 4));

    // Another texture on the same effect shows in the next draw.
    effect->SetTexture(other);
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(32, 32), Argb(255, 127, 255), 4));
}

TEST_F(MaterialEffectPixelTest, SkinnedQuadFollowsItsBone)
{
    // The left half of the target, moved right by a bone: on the device at vertex level 2.0
    // and 3.0, on the processor below.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, ColorRGBA(1, 1, 1, 1));
    Pointer<SceneNode> bone;
    Pointer<SkinController> skin = AttachOneBoneSkin(node, bone);

    Pointer<TextureEffect> effect = new TextureEffect;
    effect->color = ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f);
    Pointer<Texture> white =
        new Texture(String("white"), MakeImage(2, 2, IMAGE_FORMAT_RGB, std::vector<uint8_t>(12, 255)), 0);
    effect->SetTexture(white);
    node->SetEffect(effect);
    effect->SetSkinController(skin);
    // Two frames: the first skins on the processor before the effect takes the controller.
    node->UpdateSubtree(0.0, true);
    node->UpdateSubtree(0.0, true);
    const ShaderLevel level = CurrentVariant().vertexLevel;
    const bool deviceSkins = level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3;
    EXPECT_EQ(effect->GetSkinController() != nullptr, deviceSkins);
    EXPECT_EQ(skin->IsActive(), !deviceSkins);

    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(48, 32), Argb(255, 255, 0), 4));
    EXPECT_TRUE(NearColor(pixels.At(16, 32), Argb(0, 0, 255), 4));
}
