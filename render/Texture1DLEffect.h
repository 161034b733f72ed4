#ifndef QYX_TEXTURE1DLEFFECT_H
#define QYX_TEXTURE1DLEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/OneLightEffect.h"
#include "render/TextureEffect.h"

namespace Qyx
{

class RenderStateBlock;

// A TextureEffect lit by one scene light: per vertex at vertex level 1.x, per pixel at 2.0
// and 3.0 (skinning on the device there), by one hardware light without shaders.
// Techniques, first tried first: its shaders, its fixed function, then TextureEffect's list.
class Texture1DLEffect : public OneLightEffect<TextureEffect>
{
    QYX_DECLARE_CLASS(Texture1DLEffect)

public:
    explicit Texture1DLEffect(const String& name = String());

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

protected:
    void CreateTechniques();
};

QYX_REGISTER_CLASS(Texture1DLEffect)

// The one-light shader pass of Texture1DLEffect; its constant helpers serve the light-map
// one-light pass too.
class Texture1DLEffectShaderPass : public GeometryNodeEffectPass
{
public:
    Texture1DLEffectShaderPass(TextureEffect* effect, LightReference* light);
    // An effect that is its own light reference, as every one-light effect is.
    template <class Effect>
    explicit Texture1DLEffectShaderPass(Effect* effect) : Texture1DLEffectShaderPass(effect, effect)
    {
    }

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }
    // Whether the chosen vertex program skins.
    bool IsSkinned() const { return m_skinned; }

    // Per-vertex programs: c8-c18 (material, power, light colours, L, E, fog) and, with
    // sway, c19.
    static void SetVertexLitConstants(const RenderStateBlock& block, const OneLightValues& values,
                                      const GeometryNodeEffect& effect);
    // The per-pixel program's registers c0-c9 with the light vector given.
    static void SetPixelLitConstants(const RenderStateBlock& block, const OneLightValues& values,
                                     const float lightVector[4]);
    // Whether the renderer's pixel programs are per-pixel ones, which read constants.
    static bool PixelProgramsReadConstants();
    // Whether the renderer's vertex programs are per-vertex ones.
    static bool VertexProgramsLightPerVertex();

protected:
    TextureEffect* m_textureEffect;
    LightReference* m_lightReference;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
    bool m_skinned;
};

// The one-light fixed-function pass: the device lights the first texture's geometry with
// the effect's light and the pass's material. Shared by the three one-light effects.
class OneLightFixedPass : public GeometryNodeEffectPass
{
public:
    OneLightFixedPass(TextureEffect* effect, LightReference* light);
    // An effect that is its own light reference, as every one-light effect is.
    template <class Effect>
    explicit OneLightFixedPass(Effect* effect) : OneLightFixedPass(effect, effect)
    {
    }

    int Apply() override;

protected:
    TextureEffect* m_textureEffect;
    LightReference* m_lightReference;
};

}

#endif
