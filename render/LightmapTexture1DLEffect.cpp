/*
 * Draws a textured, light-mapped node under one scene light, either in a single shader pass or in
 * two fixed-function passes that multiply the light map in afterwards. The shader pass chooses
 * programs in Setup and uploads their constants in Apply, so both must agree on whether lighting
 * is per vertex or per pixel. Either route takes the geometry from the effect's owner node and the
 * camera from the renderer, and Apply returns 1 when one is missing.
 */
#include "render/LightmapTexture1DLEffect.h"

#include <new>

#include "render/LitShaderPrograms.h"
#include "render/RenderStateBlock.h"
#include "render/Renderer.h"
#include "render/PassTechnique.h"
#include "render/Texture1DLEffect.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(LightmapTexture1DLEffect, LightmapTextureEffect)

const char* const LightmapTexture1DLEffect::VertexProgramTable[9] = {
    LightmappedVertexLitVS, LightmappedPixelLitVS, LightmappedPixelLitVS,
    LightmappedVertexLitSwayVS, LightmappedPixelLitSwayVS, LightmappedPixelLitSwayVS,
    LightmappedVertexLitVS, LightmappedPixelLitVS, LightmappedPixelLitVS,
};

// Rows are static, sway and skinned; columns are the program levels. The rows are alike because
// deformation is the vertex program's work: row 1, level 2 is entry 5, the same text as entry 2.
const char* const LightmapTexture1DLEffect::PixelProgramTable[9] = {
    LightmappedVertexLitPS, LightmappedPixelLitPS, LightmappedPixelLitPS,
    LightmappedVertexLitPS, LightmappedPixelLitPS, LightmappedPixelLitPS,
    LightmappedVertexLitPS, LightmappedPixelLitPS, LightmappedPixelLitPS,
};

LightmapTexture1DLEffect::LightmapTexture1DLEffect(const String& name) : OneLightEffect<LightmapTextureEffect>(name)
{
    CreateTechniques();
}

void LightmapTexture1DLEffect::CreateTechniques()
{
    // Techniques are inserted at the front of the list, so the order here is the reverse of the
    // order tried. Moving the shader line up would let fixed function win on devices with shaders.
    LightmapTextureEffect::CreateTechniques();
    // The lit pass has to come first: the multiply pass works on the colour and depth it leaves
    // behind.
    InsertPassTechnique<OneLightFixedPass, LightmapMultiplyPass>(this, TechniqueNeeds::FixedFunction(2, 1));
    InsertPassTechnique<LightmapTexture1DLEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1, 2, 1));
}

LightmapTexture1DLEffectShaderPass::LightmapTexture1DLEffectShaderPass(LightmapTexture1DLEffect* effect)
    : GeometryNodeEffectPass(effect), m_lightmapEffect(effect)
{
    // A failed allocation leaves a null pointer, which IsComplete reports. No program is chosen
    // here, so Setup has to run before Apply can draw with these shaders.
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void LightmapTexture1DLEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    ChoosePrograms(m_vertexShader, m_pixelShader, LightmapTexture1DLEffect::VertexProgramTable,
                   LightmapTexture1DLEffect::PixelProgramTable);
}

int LightmapTexture1DLEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_lightmapEffect ? m_lightmapEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera || !m_renderStateBlock)
        return 1;
    // Both dereferences rest on the test above: a node can only have come from a non-null effect.
    LightmapTexture1DLEffect& effect = *m_lightmapEffect;
    const RenderStateBlock& block = *m_renderStateBlock;
    OneLightValues values;
    values.Compute(effect.GetLight(), *node, *camera);

    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    // The light map has its own coordinate set on stage 1, separate from the base texture's on
    // stage 0.
    renderer->SetTexCoords(node->GetTexCoords(effect.GetLightmapTexCoordSet()), 1);
    renderer->SetTexture(effect.GetLightmap(), 1);
    // No skinned branch: a skinned node is drawn from its own vertex buffer.
    renderer->SetPositions(node->GetVertices());
    renderer->SetNormals(node->GetNormals());
    SetWorldConstants(*node, *camera);
    if (Texture1DLEffectShaderPass::VertexProgramsLightPerVertex())
    {
        Texture1DLEffectShaderPass::SetVertexLitConstants(block, values, effect);
    }
    else
    {
        // c0 to c7 hold the two matrices from SetWorldConstants, so these start at c8. The eye is
        // in object space to match the light vector passed below and the untransformed vertices.
        SetVectorConstant(8, values.eyeObject);
        float fog[4];
        effect.GetFogConstant(fog);
        SetVectorConstant(9, fog);
        // c10 is filled just for the sway row of the table, which Setup selects by the same flag.
        if (effect.GetSway())
        {
            float sway[4];
            effect.GetSwayConstant(sway);
            SetVectorConstant(10, sway);
        }
        // Per-vertex pixel programs read no constants, and ps 1.x registers end at c7.
        if (Texture1DLEffectShaderPass::PixelProgramsReadConstants())
            Texture1DLEffectShaderPass::SetPixelLitConstants(block, values, values.lightObject);
    }
    renderer->SetVertexShader(m_vertexShader);
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

LightmapMultiplyPass::LightmapMultiplyPass(LightmapTexture1DLEffect* effect)
    : GeometryNodeEffectPass(effect), m_lightmapEffect(effect)
{
    // During the base constructor a virtual call cannot reach this class, so the blend and depth
    // settings need this call of their own.
    LightmapMultiplyPass::Setup();
}

void LightmapMultiplyPass::Setup()
{
    // Must come first, since it copies the effect's own blend settings over the ones set below.
    GeometryNodeEffectPass::Setup();
    RenderStateBlock* block = m_renderStateBlock;
    if (!block)
        return;
    // destination x light map + 0, only on the first pass's own pixels.
    block->alphaBlend = true;
    // The light map's colour is multiplied by the frame buffer's, and the zero factor drops the
    // old colour: a lit 0.8 under a light map value of 0.5 becomes 0.4.
    block->sourceBlend = BLEND_DESTINATION_COLOR;
    block->destinationBlend = BLEND_ZERO;
    // Equality holds only if the first pass wrote depth from the same positions and transforms; a
    // small difference would drop pixels.
    block->depthFunction = COMPARE_EQUAL;
}

int LightmapMultiplyPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_lightmapEffect ? m_lightmapEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera)
        return 1;
    renderer->SetPositions(node->GetVertices());
    renderer->SetIndices(node->GetIndices());
    // This pass has a single texture, so the light map sits on stage 0 here rather than stage 1.
    renderer->SetTexCoords(node->GetTexCoords(m_lightmapEffect->GetLightmapTexCoordSet()), 0);
    renderer->SetTexture(m_lightmapEffect->GetLightmap(), 0);
    SetFixedTransforms(*node, *camera);
    return 0;
}

}
