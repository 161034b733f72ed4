#ifndef QYX_LIGHTMAPTEXTUREEFFECT_H
#define QYX_LIGHTMAPTEXTUREEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/TextureEffect.h"
#include "scene/Texture.h"

namespace Qyx
{

// TextureEffect with a light map on stage 1 and its own coordinate set; the light map
// multiplies the textured colour. Techniques, first tried first: its shaders, its fixed
// function, then TextureEffect's list.
class LightmapTextureEffect : public TextureEffect
{
    QYX_DECLARE_CLASS(LightmapTextureEffect)

public:
    explicit LightmapTextureEffect(const String& name = String());

    // The textures' controllers run after the shared update.
    void Update(double time) override;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Bound on every apply, so no setup is needed.
    void SetLightmap(Texture* texture) { m_lightmap = texture; }
    Texture* GetLightmap() const { return m_lightmap; }
    // Clamped to 0..7.
    void SetLightmapTexCoordSet(int32_t set);
    int32_t GetLightmapTexCoordSet() const { return m_lightmapTexCoordSet; }

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

protected:
    LightmapTextureEffect(const String& name, bool createTechniques);
    void CreateTechniques();

    Pointer<Texture> m_lightmap;
    int32_t m_lightmapTexCoordSet;
};

QYX_REGISTER_CLASS(LightmapTextureEffect)

// The shader pass: both textures with their sets, no skinned branch (the skinned row holds
// the static programs).
class LightmapTextureEffectShaderPass : public GeometryNodeEffectPass
{
public:
    explicit LightmapTextureEffectShaderPass(LightmapTextureEffect* effect);

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }

protected:
    LightmapTextureEffect* m_lightmapEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
};

// The fixed-function pass: texture x colour on stage 0, times the light map on stage 1.
class LightmapTextureEffectFixedPass : public GeometryNodeEffectPass
{
public:
    explicit LightmapTextureEffectFixedPass(LightmapTextureEffect* effect);

    int Apply() override;

protected:
    LightmapTextureEffect* m_lightmapEffect;
};

}

#endif
