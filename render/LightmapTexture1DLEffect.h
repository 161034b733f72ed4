#ifndef QYX_LIGHTMAPTEXTURE1DLEFFECT_H
#define QYX_LIGHTMAPTEXTURE1DLEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/OneLightEffect.h"
#include "render/LightmapTextureEffect.h"

namespace Qyx
{

// A LightmapTextureEffect lit by one scene light, the light map multiplying the lit result:
// in its programs with shaders, in a second blended pass without. It has no skinned
// programs. Techniques, first tried first: its shaders, its fixed function, then
// LightmapTextureEffect's list.
class LightmapTexture1DLEffect : public OneLightEffect<LightmapTextureEffect>
{
    QYX_DECLARE_CLASS(LightmapTexture1DLEffect)

public:
    explicit LightmapTexture1DLEffect(const String& name = String());

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

protected:
    void CreateTechniques();
};

QYX_REGISTER_CLASS(LightmapTexture1DLEffect)

// The light-map one-light shader pass: both textures, lit per vertex or per pixel.
class LightmapTexture1DLEffectShaderPass : public GeometryNodeEffectPass
{
public:
    explicit LightmapTexture1DLEffectShaderPass(LightmapTexture1DLEffect* effect);

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }

protected:
    LightmapTexture1DLEffect* m_lightmapEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
};

// The second fixed-function pass: the frame buffer times the light map, only where the lit
// first pass drew (same depth).
class LightmapMultiplyPass : public GeometryNodeEffectPass
{
public:
    explicit LightmapMultiplyPass(LightmapTexture1DLEffect* effect);

    int Apply() override;
    void Setup() override;

protected:
    LightmapTexture1DLEffect* m_lightmapEffect;
};

}

#endif
