/*
 * Draws a node in a single colour by either of two passes that read the same color field. The
 * shader pass sends the colour as a vertex constant; the fixed-function pass writes it into the
 * node's vertex colours. CreateTechniques registers both passes, and each Apply finds the node
 * through the effect's owner and the camera through the global renderer. Save and Load keep the
 * colour directly after the base class's data.
 */
#include "render/ColorEffect.h"

#include <new>

#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/PassTechnique.h"
#include "scene/Camera.h"
#include "scene/ColorBuffer.h"
#include "scene/GeometryNode.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(ColorEffect, GeometryNodeEffect)

const char* const ColorEffect::VertexProgramTable[9] = {
    UnlitVS, UnlitVS, UnlitVS,
    UnlitSwayVS, UnlitSwayVS, UnlitSwayVS,
    UnlitVS, UnlitVS, UnlitVS,
};

// One pixel program serves each row, since sway changes only the vertex program.
const char* const ColorEffect::PixelProgramTable[9] = {
    VertexColourPS, VertexColourPS, VertexColourPS,
    VertexColourPS, VertexColourPS, VertexColourPS,
    VertexColourPS, VertexColourPS, VertexColourPS,
};

ColorEffect::ColorEffect(const String& name) : ColorEffect(name, true)
{
}

// With createTechniques false the list is left alone, and the subclass calls CreateTechniques when
// this class's techniques should go in. The colour starts as opaque white.
ColorEffect::ColorEffect(const String& name, bool createTechniques)
    : GeometryNodeEffect(name), color(1.0f, 1.0f, 1.0f, 1.0f)
{
    if (createTechniques)
        CreateTechniques();
}

void ColorEffect::CreateTechniques()
{
    // Inserted in reverse order of preference: the shader technique goes in second and so is tried
    // before the fixed one. Swapping the lines would put fixed function first.
    InsertPassTechnique<ColorEffectFixedPass>(this, TechniqueNeeds::Nothing());
    InsertPassTechnique<ColorEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1));
}

// Overwrites whatever colours the node already has, so per-vertex colours set elsewhere are lost
// once the fixed pass has drawn the node.
ColorBuffer* ColorEffect::FillVertexColors(GeometryNode* node, const ColorRGBA& color)
{
    if (!node)
        return nullptr;
    ColorBuffer* colors = node->GetColors();
    if (!colors)
    {
        Buffer* vertices = node->GetVertices();
        // The new buffer needs one colour per vertex, so a node without vertices gets none.
        int32_t count = vertices ? vertices->GetQuantity() : 0;
        if (count <= 0)
            return nullptr;
        colors = new (std::nothrow) ColorBuffer(count, nullptr);
        if (!colors)
            return nullptr;
        // The node keeps the buffer from now on.
        node->SetColors(colors);
    }
    // Every entry takes the colour on every draw; only a buffer that changed goes to the
    // device again, so a steady colour is not uploaded frame after frame.
    ColorRGBA* elements = colors->GetElements();
    // Stays false when all entries already match. With 100 entries and one that differs, that one
    // is written and the whole buffer is marked.
    bool changed = false;
    for (int32_t i = 0; elements && i < colors->GetQuantity(); ++i)
    {
        if (!(elements[i] == color))
        {
            elements[i] = color;
            changed = true;
        }
    }
    if (changed)
        colors->SetDirty(true);
    return colors;
}

int ColorEffect::Save(Stream& stream)
{
    if (GeometryNodeEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // The order r, g, b, a after the base data is the stored format. Load reads it back the same
    // way, so both must change together.
    const float values[4] = {color.r, color.g, color.b, color.a};
    if (stream.Write4Float(values) != 0)
    {
        LogError("Невозможно сохранить цвет. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int ColorEffect::Load(Stream& stream)
{
    if (GeometryNodeEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Read into a local array first, so a failed read leaves the colour as it was.
    float values[4];
    if (stream.Read4Float(values) != 0)
    {
        LogError("Невозможно загрузить цвет. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    color = ColorRGBA(values[0], values[1], values[2], values[3]);
    return 0;
}

ColorEffectShaderPass::ColorEffectShaderPass(ColorEffect* effect)
    : GeometryNodeEffectPass(effect), m_colorEffect(effect)
{
    // A failed allocation leaves a null pointer instead of throwing, and IsComplete then reports
    // the pass as unusable.
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void ColorEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    ChoosePrograms(m_vertexShader, m_pixelShader, ColorEffect::VertexProgramTable, ColorEffect::PixelProgramTable);
}

int ColorEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_colorEffect ? m_colorEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Nothing to draw for: the caller skips the draw.
    if (!node || !camera)
        return 1;
    renderer->SetPositions(node->GetVertices());
    renderer->SetIndices(node->GetIndices());
    renderer->SetVertexShader(m_vertexShader);
    SetWorldConstants(*node, *camera);
    const ColorRGBA& color = m_colorEffect->color;
    const float colorConstant[4] = {color.r, color.g, color.b, color.a};
    // The vertex programs must expect these same numbers: 8 for the colour, 9 for the fog, 10 for
    // the sway.
    SetVectorConstant(8, colorConstant);
    // Shared by fog and sway, so the fog values have to be handed over before the sway values
    // replace them.
    float constant[4];
    m_colorEffect->GetFogConstant(constant);
    SetVectorConstant(9, constant);
    if (m_colorEffect->GetSway())
    {
        m_colorEffect->GetSwayConstant(constant);
        SetVectorConstant(10, constant);
    }
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

ColorEffectFixedPass::ColorEffectFixedPass(ColorEffect* effect) : GeometryNodeEffectPass(effect), m_colorEffect(effect)
{
}

int ColorEffectFixedPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_colorEffect ? m_colorEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera)
        return 1;
    // No constant carries the colour in this pass, so the buffer must be filled before the
    // renderer gets it.
    ColorBuffer* colors = ColorEffect::FillVertexColors(node, m_colorEffect->color);
    renderer->SetColors(colors);
    renderer->SetPositions(node->GetVertices());
    renderer->SetIndices(node->GetIndices());
    SetFixedTransforms(*node, *camera);
    return 0;
}

}
