/*
 * Draws a textured node lit by one light, with a normal map where the program level allows it.
 * Setup picks the programs and records whether they skin on the device; Apply computes the light
 * values once and then takes one of three branches: skinned, per vertex, or static normal-mapped.
 * Each branch uses its own register layout, which must match the program chosen in Setup. The
 * shaders are bound at the end, for all branches alike.
 */
#include "render/NormalmapTexture1DLEffect.h"

#include <new>

#include "render/LitShaderPrograms.h"
#include "render/RenderStateBlock.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/PassTechnique.h"
#include "render/Texture1DLEffect.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/SkinController.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NormalmapTexture1DLEffect, NormalmapTextureEffect)

const char* const NormalmapTexture1DLEffect::VertexProgramTable[9] = {
    VertexLitVS, NormalMappedVS, NormalMappedVS,
    VertexLitSwayVS, NormalMappedSwayVS, NormalMappedSwayVS,
    VertexLitVS, NormalMappedSkinnedVS, NormalMappedSkinnedVS,
};

// Both tables are read with the same row and column: rows are plain, sway and skinned, columns are
// program levels 1 to 3. Sway at level 2 is row 1, column 1, hence entry 4: NormalMappedSwayVS
// with NormalMappedPS.
const char* const NormalmapTexture1DLEffect::PixelProgramTable[9] = {
    VertexLitPS, NormalMappedPS, NormalMappedPS,
    VertexLitPS, NormalMappedPS, NormalMappedPS,
    VertexLitPS, NormalMappedPS, NormalMappedPS,
};

namespace
{

// Uploads a single register of four floats; without a renderer it does nothing.
void SetPixelConstant(int32_t first, const float value[4])
{
    Renderer* renderer = GlobalRenderer;
    if (renderer)
        renderer->SetPixelShaderConstants(first, value, 1);
}

void SetPixelColorConstant(int32_t first, const ColorRGBA& c)
{
    const float value[4] = {c.r, c.g, c.b, c.a};
    SetPixelConstant(first, value);
}

}

NormalmapTexture1DLEffect::NormalmapTexture1DLEffect(const String& name) : OneLightEffect<NormalmapTextureEffect>(name)
{
    // OneLightEffect builds its base without techniques, so this call is the one that fills the
    // list.
    CreateTechniques();
}

void NormalmapTexture1DLEffect::CreateTechniques()
{
    NormalmapTextureEffect::CreateTechniques();
    // Needs two stages and one hardware light. It is inserted before the shader pass so that the
    // shader pass lands ahead of it.
    InsertPassTechnique<OneLightFixedPass>(this, TechniqueNeeds::FixedFunction(2, 1));
    // Three stages and no hardware light: the programs light by themselves.
    InsertPassTechnique<NormalmapTexture1DLEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1, 3));
}

NormalmapTexture1DLEffectShaderPass::NormalmapTexture1DLEffectShaderPass(NormalmapTexture1DLEffect* effect)
    : GeometryNodeEffectPass(effect), m_normalmapEffect(effect), m_skinned(false)
{
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void NormalmapTexture1DLEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    int32_t row = ChoosePrograms(m_vertexShader, m_pixelShader, NormalmapTexture1DLEffect::VertexProgramTable,
                                 NormalmapTexture1DLEffect::PixelProgramTable);
    const int32_t level = LightReference::GetLitProgramLevel();
    // The skinned row holds the static VertexLitVS at level 1, so the row alone is not enough: the
    // flag must stay false there, or Apply would feed bind-pose vertices and bones to a program
    // that ignores them.
    m_skinned = row == ROW_SKINNED && (level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3);
}

void NormalmapTexture1DLEffectShaderPass::SetNormalMappedConstants(const RenderStateBlock& block,
                                                                   const OneLightValues& values)
{
    // Material and light colours go up in pairs, material first for ambient (0, 1) and diffuse (2,
    // 3) but light first for specular (5, 6). Register 4 is left out because NormalMappedPS has no
    // input there.
    SetPixelColorConstant(0, block.ambient);
    SetPixelConstant(1, values.ambient);
    SetPixelColorConstant(2, block.diffuse);
    SetPixelConstant(3, values.diffuse);
    SetPixelConstant(5, values.specular);
    SetPixelColorConstant(6, block.specular);
    const float power[4] = {block.power, 0.0f, 0.0f, 0.0f};
    SetPixelConstant(7, power);
    SetPixelColorConstant(8, block.emissive);
}

int NormalmapTexture1DLEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_normalmapEffect ? m_normalmapEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // The render state block is required too, since the material colours and the power come from
    // it.
    if (!node || !camera || !m_renderStateBlock)
        return 1;
    NormalmapTexture1DLEffect& effect = *m_normalmapEffect;
    const RenderStateBlock& block = *m_renderStateBlock;
    OneLightValues values;
    values.Compute(effect.GetLight(), *node, *camera);

    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    float fog[4];
    effect.GetFogConstant(fog);
    // Per-vertex pixel programs read no constants, and ps 1.x registers end at c7.
    const bool pixelConstants = Texture1DLEffectShaderPass::PixelProgramsReadConstants();
    SkinController* skin = effect.GetSkinController();
    if (m_skinned && skin)
    {
        // The device deforms the mesh, so it gets the bind-pose vertices with weights and bone
        // indices instead of the node's own vertices.
        renderer->SetPositions(skin->GetBindVertices());
        renderer->SetNormals(skin->GetNormals());
        renderer->SetBlendWeights(skin->GetWeights());
        renderer->SetBlendIndices(skin->GetBoneIndices());
        renderer->SetTexCoords(node->GetTexCoords(effect.GetNormalmapTexCoordSet()), 1);
        renderer->SetTexture(effect.GetNormalmap(), 1);
        renderer->SetTexCoords(skin->GetTangents(), 2);
        // Each matrix fills four registers, 0-3 and 4-7. Neither includes the node's world
        // transform, so the bone palette has to deliver world-space positions, and the eye and
        // light below are in world space to match.
        SetMatrixConstant(0, camera->GetViewProjection());
        SetMatrixConstant(4, camera->GetView());
        // The palette starts at 8 and the next constant sits at 208, which leaves 200 registers
        // for bones.
        SetBonePalette(8, *skin);
        SetVectorConstant(208, values.eyeWorld);
        SetVectorConstant(209, values.lightWorld);
        SetVectorConstant(210, fog);
        if (pixelConstants)
            SetNormalMappedConstants(block, values);
    }
    else if (Texture1DLEffectShaderPass::VertexProgramsLightPerVertex())
    {
        // The per-vertex programs have no use for the normal map.
        renderer->SetPositions(node->GetVertices());
        renderer->SetNormals(node->GetNormals());
        SetWorldConstants(*node, *camera);
        // Here register 8 onwards holds material and light values, not the eye and light vectors
        // of the other two branches.
        Texture1DLEffectShaderPass::SetVertexLitConstants(block, values, effect);
    }
    else
    {
        renderer->SetPositions(node->GetVertices());
        renderer->SetNormals(node->GetNormals());
        renderer->SetTexCoords(node->GetTexCoords(effect.GetNormalmapTexCoordSet()), 1);
        renderer->SetTexture(effect.GetNormalmap(), 1);
        // Generated once from the first set; the node keeps them.
        if (!node->GetTangents())
            node->GenerateTangents(effect.GetTexCoordSet());
        // Fetched after the check above, because on the first draw the tangents may only just have
        // been generated.
        renderer->SetTexCoords(node->GetTangents(), 2);
        SetWorldConstants(*node, *camera);
        // Eye and light are in object space here, matching the untransformed node vertices.
        SetVectorConstant(8, values.eyeObject);
        SetVectorConstant(9, values.lightObject);
        SetVectorConstant(10, fog);
        // Sway goes to 11, since fog already takes 10 in this layout.
        if (effect.GetSway())
        {
            float sway[4];
            effect.GetSwayConstant(sway);
            SetVectorConstant(11, sway);
        }
        if (pixelConstants)
            SetNormalMappedConstants(block, values);
    }
    renderer->SetVertexShader(m_vertexShader);
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

}
