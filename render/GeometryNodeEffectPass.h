#ifndef QYX_GEOMETRYNODEEFFECTPASS_H
#define QYX_GEOMETRYNODEEFFECTPASS_H

#include <cstdint>

#include "render/Pass.h"

namespace Qyx
{

class Camera;
class GeometryNode;
class GeometryNodeEffect;
class Matrix4;
class PixelShader;
class SkinController;
class VertexShader;

// The base of the passes of the effects that draw one GeometryNode. Setup copies the
// effect's shared settings into the pass's block; the shader passes also choose their
// programs from their class's tables with the helpers below.
class GeometryNodeEffectPass : public Pass
{
    QYX_DECLARE_CLASS(GeometryNodeEffectPass)

public:
    explicit GeometryNodeEffectPass(GeometryNodeEffect* effect);

    void Setup() override;

    GeometryNodeEffect* GetEffect() const { return m_effect; }

    // Table rows: how the geometry is deformed. Sway wins over skinning.
    enum ProgramRow : int32_t
    {
        ROW_STATIC = 0,
        ROW_SWAY = 1,
        ROW_SKINNED = 2
    };
    static int32_t GetProgramRow(const GeometryNodeEffect& effect);
    // The text at row x 3 + level; null for a level with no column (no shaders, no renderer).
    static const char* GetProgram(const char* const table[9], int32_t row, int32_t level);
    // Sets both shaders from the tables by the effect's row and its two program levels.
    // Answers the row.
    int32_t ChoosePrograms(VertexShader* vertexShader, PixelShader* pixelShader, const char* const vertexTable[9],
                           const char* const pixelTable[9]) const;
    // A matrix as four vertex constant registers, one row each.
    static void SetMatrixConstant(int32_t firstRegister, const Matrix4& matrix);
    static void SetVectorConstant(int32_t firstRegister, const float value[4]);
    // The skinned programs' bones: the controller's matrices brought up to date, then its
    // palette from the first register, four a bone, at most MAX_SHADER_BONES of them.
    static void SetBonePalette(int32_t firstRegister, SkinController& skin);
    // Unskinned programs: c0-c3 world x view x projection, c4-c7 world x view.
    static void SetWorldConstants(const GeometryNode& node, const Camera& camera);
    // Fixed function: the camera's projection and view, the node's world transform.
    static void SetFixedTransforms(const GeometryNode& node, const Camera& camera);

protected:
    GeometryNodeEffect* m_effect;
};

QYX_REGISTER_CLASS(GeometryNodeEffectPass)

}

#endif
