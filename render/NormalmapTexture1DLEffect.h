#ifndef QYX_NORMALMAPTEXTURE1DLEFFECT_H
#define QYX_NORMALMAPTEXTURE1DLEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/OneLightEffect.h"
#include "render/NormalmapTextureEffect.h"

namespace Qyx
{

class RenderStateBlock;

// A NormalmapTextureEffect lit by one scene light, its normal map perturbing the lighting
// at vertex levels 2.0 and 3.0 (skinning on the device there); per vertex without the
// normal map at level 1.x, by one hardware light without shaders. Techniques, first tried
// first: its shaders, its fixed function, then NormalmapTextureEffect's list.
class NormalmapTexture1DLEffect : public OneLightEffect<NormalmapTextureEffect>
{
    QYX_DECLARE_CLASS(NormalmapTexture1DLEffect)

public:
    explicit NormalmapTexture1DLEffect(const String& name = String());

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

protected:
    void CreateTechniques();
};

QYX_REGISTER_CLASS(NormalmapTexture1DLEffect)

// The normal-map shader pass: tangents as coordinate set 2, the normal map on stage 1.
class NormalmapTexture1DLEffectShaderPass : public GeometryNodeEffectPass
{
public:
    explicit NormalmapTexture1DLEffectShaderPass(NormalmapTexture1DLEffect* effect);

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }
    bool IsSkinned() const { return m_skinned; }

    // The normal-mapped pixel program's registers c0-c8.
    static void SetNormalMappedConstants(const RenderStateBlock& block, const OneLightValues& values);

protected:
    NormalmapTexture1DLEffect* m_normalmapEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
    bool m_skinned;
};

}

#endif
