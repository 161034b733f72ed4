/*
 * Draws a textured geometry node lit by one light, either with vertex and pixel programs or with
 * the device's own lighting. The constructor builds the technique list. For the shader pass, Setup
 * picks the programs and records whether they skin, and Apply then fills streams and constant
 * registers in the layout that the chosen program reads. Three layouts exist: skinned in world
 * space, lit per vertex, and lit per pixel in object space. Setup and Apply must agree on the
 * layout, because the same register means different things in each.
 */
#include "render/Texture1DLEffect.h"

#include <new>

#include "render/LitShaderPrograms.h"
#include "render/RenderStateBlock.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/PassTechnique.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/SkinController.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Texture1DLEffect, TextureEffect)

const char* const Texture1DLEffect::VertexProgramTable[9] = {
    VertexLitVS, PixelLitVS, PixelLitVS,
    VertexLitSwayVS, PixelLitSwayVS, PixelLitSwayVS,
    VertexLitVS, PixelLitSkinnedVS, PixelLitSkinnedVS,
};

// Both tables hold three rows of three: plain, sway and skinned, with the per-vertex lit program
// first in each row. The rows here are identical because moving the vertices changes nothing for
// the pixel program. In the vertex table the skinned row starts with the plain VertexLitVS, so a
// node with a controller at level 1 draws unskinned.
const char* const Texture1DLEffect::PixelProgramTable[9] = {
    VertexLitPS, PixelLitPS, PixelLitPS,
    VertexLitPS, PixelLitPS, PixelLitPS,
    VertexLitPS, PixelLitPS, PixelLitPS,
};

namespace
{

void Store(float out[4], const ColorRGBA& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void SetColorConstant(int32_t first, const ColorRGBA& color)
{
    float value[4];
    Store(value, color);
    GeometryNodeEffectPass::SetVectorConstant(first, value);
}

// Writes one register of four floats; without a renderer it does nothing.
void SetPixelConstant(int32_t first, const float value[4])
{
    Renderer* renderer = GlobalRenderer;
    if (renderer)
        renderer->SetPixelShaderConstants(first, value, 1);
}

void SetPixelColorConstant(int32_t first, const ColorRGBA& color)
{
    float value[4];
    Store(value, color);
    SetPixelConstant(first, value);
}

// The vertex and pixel sides both ask LightReference for the level, so the register layout and the
// decision to send pixel constants rest on the same answer.
int32_t VertexLevel()
{
    return LightReference::GetLitProgramLevel();
}

}

Texture1DLEffect::Texture1DLEffect(const String& name) : OneLightEffect<TextureEffect>(name)
{
    CreateTechniques();
}

// Each insertion goes ahead of the earlier ones, so the calls run from last resort to first
// choice. The order of trial becomes lit shaders, lit fixed function, then whatever TextureEffect
// listed. Swapping the two insertions would prefer the fixed function on devices that can run the
// programs.
void Texture1DLEffect::CreateTechniques()
{
    TextureEffect::CreateTechniques();
    InsertPassTechnique<OneLightFixedPass>(this, TechniqueNeeds::FixedFunction(2, 1));
    InsertPassTechnique<Texture1DLEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1, 2, 1));
}

Texture1DLEffectShaderPass::Texture1DLEffectShaderPass(TextureEffect* effect, LightReference* light)
    : GeometryNodeEffectPass(effect), m_textureEffect(effect), m_lightReference(light), m_skinned(false)
{
    // A failed allocation leaves a null pointer instead of throwing. IsComplete then answers
    // false, and Technique::StorePasses refuses such a pass.
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void Texture1DLEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    int32_t row = ChoosePrograms(m_vertexShader, m_pixelShader, Texture1DLEffect::VertexProgramTable,
                                 Texture1DLEffect::PixelProgramTable);
    // The streams follow the program: sway wins over a controller, and level 1.x has no
    // skinned program.
    int32_t level = VertexLevel();
    // With a controller at level 1, the row is ROW_SKINNED but its program is VertexLitVS. The
    // flag stays false there, so Apply binds the node's own vertices and not the bind pose with
    // blend streams.
    m_skinned = row == ROW_SKINNED && (level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3);
}

bool Texture1DLEffectShaderPass::PixelProgramsReadConstants()
{
    const int32_t level = LightReference::GetLitProgramLevel();
    return level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3;
}

bool Texture1DLEffectShaderPass::VertexProgramsLightPerVertex()
{
    return VertexLevel() == SHADER_LEVEL_1;
}

// Expects the matrices below c8 to be set separately, as Apply does through SetWorldConstants. The
// light and eye are in object space, matching the untransformed vertices. Sway goes to c19 here
// but to c10 in the per-pixel layout, where this one keeps the material's specular colour, so the
// two layouts cannot be mixed.
void Texture1DLEffectShaderPass::SetVertexLitConstants(const RenderStateBlock& block, const OneLightValues& values,
                                                       const GeometryNodeEffect& effect)
{
    SetColorConstant(8, block.ambient);
    SetColorConstant(9, block.diffuse);
    SetColorConstant(10, block.specular);
    SetColorConstant(11, block.emissive);
    const float power[4] = {block.power, 0.0f, 0.0f, 0.0f};
    SetVectorConstant(12, power);
    SetVectorConstant(13, values.ambient);
    SetVectorConstant(14, values.diffuse);
    SetVectorConstant(15, values.specular);
    SetVectorConstant(16, values.lightObject);
    SetVectorConstant(17, values.eyeObject);
    float fog[4];
    effect.GetFogConstant(fog);
    SetVectorConstant(18, fog);
    if (effect.GetSway())
    {
        float sway[4];
        effect.GetSwayConstant(sway);
        SetVectorConstant(19, sway);
    }
}

// The caller chooses the space of the light vector, and it must be the one the vertex program
// works in: world space for skinned vertices, object space otherwise. The register numbers go from
// c2 straight to c4.
void Texture1DLEffectShaderPass::SetPixelLitConstants(const RenderStateBlock& block, const OneLightValues& values,
                                                      const float lightVector[4])
{
    SetPixelConstant(0, values.specular);
    SetPixelColorConstant(1, block.specular);
    SetPixelConstant(2, lightVector);
    const float power[4] = {block.power, 0.0f, 0.0f, 0.0f};
    SetPixelConstant(4, power);
    SetPixelColorConstant(5, block.ambient);
    SetPixelConstant(6, values.ambient);
    SetPixelColorConstant(7, block.diffuse);
    SetPixelConstant(8, values.diffuse);
    SetPixelColorConstant(9, block.emissive);
}

int Texture1DLEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_textureEffect ? m_textureEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Answers 1 before anything is bound, so a refused pass leaves the renderer's streams and
    // textures as they were. The state block is required because the material colours and power
    // are read from it.
    if (!node || !camera || !m_renderStateBlock)
        return 1;
    TextureEffect& effect = *m_textureEffect;
    const RenderStateBlock& block = *m_renderStateBlock;
    OneLightValues values;
    values.Compute(m_lightReference ? m_lightReference->GetLight() : nullptr, *node, *camera);

    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    float fog[4];
    effect.GetFogConstant(fog);
    float sway[4];
    effect.GetSwayConstant(sway);
    // Per-vertex pixel programs read no constants, and ps 1.x registers end at c7.
    const bool pixelConstants = PixelProgramsReadConstants();
    SkinController* skin = effect.GetSkinController();
    // The flag dates from the last Setup while the controller is read now, so both are tested
    // before the controller is used.
    if (m_skinned && skin)
    {
        renderer->SetPositions(skin->GetBindVertices());
        renderer->SetNormals(skin->GetNormals());
        renderer->SetBlendWeights(skin->GetWeights());
        renderer->SetBlendIndices(skin->GetBoneIndices());
        // The bones carry the world transform; everything is in world space.
        SetMatrixConstant(0, camera->GetViewProjection());
        SetMatrixConstant(4, camera->GetView());
        // The palette starts at c8 and the eye follows at c208, which leaves 200 registers, c8 to
        // c207, for the bones. A longer palette would run into the eye and fog constants.
        SetBonePalette(8, *skin);
        SetVectorConstant(208, values.eyeWorld);
        SetVectorConstant(209, fog);
        if (pixelConstants)
            SetPixelLitConstants(block, values, values.lightWorld);
    }
    else if (VertexProgramsLightPerVertex())
    {
        renderer->SetPositions(node->GetVertices());
        renderer->SetNormals(node->GetNormals());
        SetWorldConstants(*node, *camera);
        SetVertexLitConstants(block, values, effect);
    }
    else
    {
        renderer->SetPositions(node->GetVertices());
        renderer->SetNormals(node->GetNormals());
        SetWorldConstants(*node, *camera);
        // Levels 2 and 3 without skinning come here, and so does a level that is none of 1, 2 and
        // 3; in that last case pixelConstants is false and no pixel register is written.
        SetVectorConstant(8, values.eyeObject);
        SetVectorConstant(9, fog);
        if (effect.GetSway())
            SetVectorConstant(10, sway);
        if (pixelConstants)
            SetPixelLitConstants(block, values, values.lightObject);
    }
    renderer->SetVertexShader(m_vertexShader);
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

OneLightFixedPass::OneLightFixedPass(TextureEffect* effect, LightReference* light)
    : GeometryNodeEffectPass(effect), m_textureEffect(effect), m_lightReference(light)
{
}

int OneLightFixedPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_textureEffect ? m_textureEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera)
        return 1;
    TextureEffect& effect = *m_textureEffect;
    renderer->SetPositions(node->GetVertices());
    renderer->SetNormals(node->GetNormals());
    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    SetFixedTransforms(*node, *camera);
    // GeometryNode's draw turns every listed light off again afterwards.
    Light* light = m_lightReference ? m_lightReference->GetLight() : nullptr;
    // Enabling alone is not enough: a light missing from the list would stay on and also light the
    // nodes drawn later.
    renderer->GetLights().Append(light);
    renderer->EnableLight(light);
    return 0;
}

}
