#ifndef QYX_TEXTUREEFFECT_H
#define QYX_TEXTUREEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/ColorEffect.h"
#include "scene/Texture.h"

namespace Qyx
{

// Draws a GeometryNode with one texture on stage 0, modulated by the colour; the base of the
// light-map, normal-map and one-light effects. Its shader technique is the one unlit
// technique that skins on the device. Techniques, first tried first: its shaders, its fixed
// function, then ColorEffect's two.
class TextureEffect : public ColorEffect
{
    QYX_DECLARE_CLASS(TextureEffect)

public:
    static const int32_t MAX_TEXCOORD_SET = 7;

    explicit TextureEffect(const String& name = String());

    // Effect's update, then the texture's controllers.
    void Update(double time) override;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Bound on every apply: the change shows in the next draw without a setup.
    void SetTexture(Texture* texture) { m_texture = texture; }
    Texture* GetTexture() const { return m_texture; }
    // Which of the node's coordinate sets feeds stage 0, clamped to 0..7.
    void SetTexCoordSet(int32_t set);
    int32_t GetTexCoordSet() const { return m_texCoordSet; }

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

    // A texture-coordinate set kept within 0..MAX_TEXCOORD_SET.
    static int32_t ClampTexCoordSet(int32_t set);

protected:
    TextureEffect(const String& name, bool createTechniques);
    void CreateTechniques();

    // The record of a second texture (a light map, a normal map) that a subclass keeps after
    // this class's own: the texture link, then its texture-coordinate set. Load stores the
    // texture as soon as it is read and hands back the set as stored.
    int SaveSecondTexture(Stream& stream, Texture* texture, int32_t set);
    int LoadSecondTexture(Stream& stream, Pointer<Texture>& texture, int32_t& set);

    Pointer<Texture> m_texture;
    int32_t m_texCoordSet;
};

QYX_REGISTER_CLASS(TextureEffect)

// The shader pass: the skinned programs take the skin controller's bind-pose streams and
// bone palette, the others the node's vertices and world matrix.
class TextureEffectShaderPass : public GeometryNodeEffectPass
{
public:
    explicit TextureEffectShaderPass(TextureEffect* effect);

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

protected:
    TextureEffect* m_textureEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
    bool m_skinned;
};

// The fixed-function pass: texture times the colour as vertex colours.
class TextureEffectFixedPass : public GeometryNodeEffectPass
{
public:
    explicit TextureEffectFixedPass(TextureEffect* effect);

    int Apply() override;

protected:
    TextureEffect* m_textureEffect;
};

}

#endif
