/*
 * Copies an effect's settings into a pass's render state block, picks shader programs from
 * nine-entry tables, and sends matrices, vectors and bones to the renderer. The block is a
 * snapshot: a changed setting reaches it when Setup runs again. A shader pass runs this Setup
 * first and then ChoosePrograms, while the upload helpers belong to the drawing step. They go
 * through GlobalRenderer and upload nothing when there is none.
 */
#include "render/GeometryNodeEffectPass.h"

#include "core/Matrix4.h"
#include "render/GeometryNodeEffect.h"
#include "render/PixelShader.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/VertexShader.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/SkinController.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(GeometryNodeEffectPass, Pass)

GeometryNodeEffectPass::GeometryNodeEffectPass(GeometryNodeEffect* effect) : m_effect(effect)
{
    // The concrete pass's shaders do not exist yet: only the block is filled here.
    GeometryNodeEffectPass::Setup();
}

// Without a block or an effect the copy is skipped, but Pass::Setup still runs. Derived passes
// that want other values must write them after calling this, since it overwrites the blend
// settings from the effect.
void GeometryNodeEffectPass::Setup()
{
    RenderStateBlock* block = m_renderStateBlock;
    if (block && m_effect)
    {
        const GeometryNodeEffect& effect = *m_effect;
        block->diffuse = effect.GetDiffuse();
        block->ambient = effect.GetAmbient();
        block->specular = effect.GetSpecular();
        block->emissive = effect.GetEmissive();
        block->power = effect.GetPower();
        block->wireframe = effect.GetWireframe();
        block->alphaTest = effect.GetAlphaTest();
        block->alphaReference = effect.GetAlphaReference();
        // Greater or equal: a pixel whose alpha is exactly the reference is kept.
        block->alphaFunction = COMPARE_GREATER_EQUAL;
        block->alphaBlend = effect.IsSorted();
        block->sourceBlend = effect.GetSourceBlend();
        block->destinationBlend = effect.GetDestinationBlend();
        block->fogColor = effect.GetFogColor();
        block->fogDensity = effect.GetFogDensity();
        block->fog = effect.GetFog();
        // Device fog (fixed-function passes) uses the density alone.
        block->fogMode = effect.GetFogExponent() > 2.0f ? FOG_EXPONENTIAL_SQUARED : FOG_EXPONENTIAL;
        block->perPixelFog = false;
        block->cull = effect.GetCull();
    }
    Pass::Setup();
}

int32_t GeometryNodeEffectPass::GetProgramRow(const GeometryNodeEffect& effect)
{
    if (effect.GetSway())
        return ROW_SWAY;
    if (effect.GetSkinController())
        return ROW_SKINNED;
    return ROW_STATIC;
}

const char* GeometryNodeEffectPass::GetProgram(const char* const table[9], int32_t row, int32_t level)
{
    // Checked before indexing, because a level without programs would otherwise read outside the
    // nine entries. Row 2 with level 1 is entry 2 x 3 + 1 = 7.
    if (!table || row < 0 || row > 2 || level < 0 || level > 2)
        return nullptr;
    return table[row * 3 + level];
}

int32_t GeometryNodeEffectPass::ChoosePrograms(VertexShader* vertexShader, PixelShader* pixelShader,
                                               const char* const vertexTable[9],
                                               const char* const pixelTable[9]) const
{
    // The defaults cover a pass without an effect: static row, no shader levels. With an effect
    // the two levels are separate answers, so the vertex and pixel programs can come from
    // different columns unless GetProgramLevels makes them equal.
    int32_t row = m_effect ? GetProgramRow(*m_effect) : ROW_STATIC;
    int32_t vertexLevel = SHADER_LEVEL_NONE;
    int32_t pixelLevel = SHADER_LEVEL_NONE;
    if (m_effect)
        m_effect->GetProgramLevels(vertexLevel, pixelLevel);
    if (vertexShader)
        vertexShader->SetProgram(GetProgram(vertexTable, row, vertexLevel));
    if (pixelShader)
        pixelShader->SetProgram(GetProgram(pixelTable, row, pixelLevel));
    return row;
}

void GeometryNodeEffectPass::SetMatrixConstant(int32_t firstRegister, const Matrix4& matrix)
{
    Renderer* renderer = GlobalRenderer;
    // The count is in registers of four floats, so a matrix set at 4 fills c4 to c7 and the next
    // free register is c8.
    if (renderer)
        renderer->SetVertexShaderConstants(firstRegister, matrix.m, 4);
}

void GeometryNodeEffectPass::SetVectorConstant(int32_t firstRegister, const float value[4])
{
    Renderer* renderer = GlobalRenderer;
    if (renderer)
        renderer->SetVertexShaderConstants(firstRegister, value, 1);
}

void GeometryNodeEffectPass::SetBonePalette(int32_t firstRegister, SkinController& skin)
{
    Renderer* renderer = GlobalRenderer;
    // Has to come before the palette is read, or the upload would carry the matrices of an earlier
    // update.
    skin.UpdateBoneMatrices();
    // A larger palette would run into the registers after it and past the device's range.
    int32_t bones = skin.GetPaletteCount();
    if (bones > MAX_SHADER_BONES)
        bones = MAX_SHADER_BONES;
    // One call uploads the whole palette starting from entry 0, so the entries must lie end to end
    // as 16 floats. An extra member in BoneMatrix would shift every bone after the first.
    static_assert(sizeof(BoneMatrix) == sizeof(Matrix4), "palette entries are bare matrices");
    // Three bones take 4 x 3 = 12 registers. An empty palette is left out, as it has no entry 0 to
    // point at.
    if (renderer && bones > 0)
        renderer->SetVertexShaderConstants(firstRegister, skin.GetPaletteEntry(0).m, 4 * bones);
}

void GeometryNodeEffectPass::SetWorldConstants(const GeometryNode& node, const Camera& camera)
{
    // World stands on the left of both products: a vertex goes through the node's transform first,
    // then the camera's.
    Matrix4 world = node.GetWorldTransform().ToMatrix4();
    SetMatrixConstant(0, world * camera.GetViewProjection());
    SetMatrixConstant(4, world * camera.GetView());
}

void GeometryNodeEffectPass::SetFixedTransforms(const GeometryNode& node, const Camera& camera)
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return;
    renderer->SetProjectionMatrix(camera.GetProjection());
    renderer->SetViewMatrix(camera.GetView());
    renderer->SetWorldMatrix(node.GetWorldTransform().ToMatrix4());
}

}
