/*
 * Draws a node with its base texture multiplied by a light map, by shaders or by fixed function.
 * The effect owns the light map and its coordinate set, while each pass keeps a plain pointer back
 * to the effect and reads the textures, sets and colour afresh on every Apply. Setup hands the
 * shader pass's two shaders to ChoosePrograms, and Apply only binds them. Saving and loading
 * extend the TextureEffect record with the second texture, so both must keep the same order.
 */
#include "render/LightmapTextureEffect.h"

#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/PassTechnique.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(LightmapTextureEffect, TextureEffect)

const char* const LightmapTextureEffect::VertexProgramTable[9] = {
    LightmappedVS, LightmappedVS, LightmappedVS,
    LightmappedSwayVS, LightmappedSwayVS, LightmappedSwayVS,
    LightmappedVS, LightmappedVS, LightmappedVS,
};

// Laid out like the vertex table, three rows of three. Sway is a matter for the vertex program
// alone, so each cell here names the same pixel program.
const char* const LightmapTextureEffect::PixelProgramTable[9] = {
    LightmappedPS, LightmappedPS, LightmappedPS,
    LightmappedPS, LightmappedPS, LightmappedPS,
    LightmappedPS, LightmappedPS, LightmappedPS,
};

LightmapTextureEffect::LightmapTextureEffect(const String& name) : LightmapTextureEffect(name, true)
{
}

// The base is built with false so that it adds no techniques of its own; the list is put together
// here once. A derived class that passes false has to build its own list in its constructor.
LightmapTextureEffect::LightmapTextureEffect(const String& name, bool createTechniques)
    : TextureEffect(name, false), m_lightmapTexCoordSet(0)
{
    if (createTechniques)
        CreateTechniques();
}

void LightmapTextureEffect::CreateTechniques()
{
    TextureEffect::CreateTechniques();
    // Each insertion goes ahead of what is already listed, so the code runs in reverse order of
    // preference: base list, fixed function, then shaders, which end up tried first. Both new
    // techniques ask for two texture stages.
    InsertPassTechnique<LightmapTextureEffectFixedPass>(this, TechniqueNeeds::FixedFunction(2));
    InsertPassTechnique<LightmapTextureEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1, 2));
}

void LightmapTextureEffect::Update(double time)
{
    // Calls the grandparent's Update directly, passing over TextureEffect's, and so has to update
    // the base texture itself before the light map.
    GeometryNodeEffect::Update(time);
    if (m_texture)
        m_texture->Update(time);
    if (m_lightmap)
        m_lightmap->Update(time);
}

void LightmapTextureEffect::SetLightmapTexCoordSet(int32_t set)
{
    // A set of 9 is stored as 7 and -1 as 0. The passes are then set up again with the stored
    // value.
    m_lightmapTexCoordSet = ClampTexCoordSet(set);
    SetupPasses();
}

void LightmapTextureEffect::ShowSearchParts(ObjectSearch& search)
{
    TextureEffect::ShowSearchParts(search);
    search.Part(m_lightmap);
}

int LightmapTextureEffect::Save(Stream& stream)
{
    if (TextureEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // The second texture follows the complete base record, and its result becomes the result of
    // the whole save: 0 for success, anything else for failure.
    return SaveSecondTexture(stream, m_lightmap, m_lightmapTexCoordSet);
}

int LightmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Read into a local so that the member changes only through the setter, which clamps a stored
    // value and sets up the passes. After a failed read the old set stays in place.
    int32_t set = 0;
    if (LoadSecondTexture(stream, m_lightmap, set) != 0)
        return 1;
    SetLightmapTexCoordSet(set);
    return 0;
}

LightmapTextureEffectShaderPass::LightmapTextureEffectShaderPass(LightmapTextureEffect* effect)
    : GeometryNodeEffectPass(effect), m_lightmapEffect(effect)
{
    // A failed allocation leaves a null pointer instead of throwing, and IsComplete then reports
    // the pass as incomplete.
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void LightmapTextureEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    ChoosePrograms(m_vertexShader, m_pixelShader, LightmapTextureEffect::VertexProgramTable,
                   LightmapTextureEffect::PixelProgramTable);
}

int LightmapTextureEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_lightmapEffect ? m_lightmapEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Every missing piece ends here with 1, before the renderer has been touched.
    if (!node || !camera)
        return 1;
    LightmapTextureEffect& effect = *m_lightmapEffect;
    renderer->SetPositions(node->GetVertices());
    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    // Stage 1 takes its own coordinate set, which may differ from that of stage 0.
    renderer->SetTexCoords(node->GetTexCoords(effect.GetLightmapTexCoordSet()), 1);
    renderer->SetTexture(effect.GetLightmap(), 1);
    renderer->SetVertexShader(m_vertexShader);
    SetWorldConstants(*node, *camera);
    const ColorRGBA& color = effect.color;
    const float colorConstant[4] = {color.r, color.g, color.b, color.a};
    // The pass's own constants start at 8: colour in 8, fog in 9, sway in 10.
    SetVectorConstant(8, colorConstant);
    float fogConstant[4];
    effect.GetFogConstant(fogConstant);
    SetVectorConstant(9, fogConstant);
    // Without sway, register 10 keeps whatever an earlier draw left in it, so a program used
    // without sway must not read it.
    if (effect.GetSway())
    {
        float swayConstant[4];
        effect.GetSwayConstant(swayConstant);
        SetVectorConstant(10, swayConstant);
    }
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

LightmapTextureEffectFixedPass::LightmapTextureEffectFixedPass(LightmapTextureEffect* effect)
    : GeometryNodeEffectPass(effect), m_lightmapEffect(effect)
{
    // Set once here; Setup leaves the stages alone.
    if (m_renderStateBlock)
        m_renderStateBlock->stages[1].applyMode = APPLY_MODULATE;
}

int LightmapTextureEffectFixedPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_lightmapEffect ? m_lightmapEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera)
        return 1;
    LightmapTextureEffect& effect = *m_lightmapEffect;
    // This pass uploads no colour constant, so the effect colour travels in the vertex colours,
    // filled again on each apply so that a changed colour shows at the next draw.
    renderer->SetColors(ColorEffect::FillVertexColors(node, effect.color));
    renderer->SetPositions(node->GetVertices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    renderer->SetTexCoords(node->GetTexCoords(effect.GetLightmapTexCoordSet()), 1);
    renderer->SetTexture(effect.GetLightmap(), 1);
    renderer->SetIndices(node->GetIndices());
    SetFixedTransforms(*node, *camera);
    return 0;
}

void LightmapTextureEffect::VisitLinks(LinkVisitor& visitor)
{
    TextureEffect::VisitLinks(visitor);
    // A further pointer member would have to be reported here as well as in the search, save and
    // load methods.
    visitor.Link(m_lightmap);
}

}
