#ifndef QYX_COLOREFFECT_H
#define QYX_COLOREFFECT_H

#include "core/ColorRGBA.h"
#include "core/Pointer.h"
#include "render/GeometryNodeEffect.h"
#include "render/GeometryNodeEffectPass.h"
#include "render/PixelShader.h"
#include "render/VertexShader.h"

namespace Qyx
{

class ColorBuffer;
class GeometryNode;

// Draws a GeometryNode in one flat colour with the shared material settings; the base of
// every textured effect. Techniques, first tried first: shaders, then fixed function.
class ColorEffect : public GeometryNodeEffect
{
    QYX_DECLARE_CLASS(ColorEffect)

public:
    explicit ColorEffect(const String& name = String());

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The programs of the shader pass: row (static, sway, skinned) x 3 + ShaderLevel. There
    // are no skinned programs: that row repeats the static one.
    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

    // Read by both passes when they are applied, so a change shows in the next draw.
    ColorRGBA color;

    // What the fixed passes share: the node's vertex colours, made when it has none, all set
    // to the colour and marked for upload again. Null when the node cannot take a buffer.
    static ColorBuffer* FillVertexColors(GeometryNode* node, const ColorRGBA& color);

protected:
    // For subclasses, which put their own techniques in front of this class's.
    ColorEffect(const String& name, bool createTechniques);
    void CreateTechniques();
};

QYX_REGISTER_CLASS(ColorEffect)

// The shader pass: the colour as a vertex constant, the node's positions and indices.
class ColorEffectShaderPass : public GeometryNodeEffectPass
{
public:
    explicit ColorEffectShaderPass(ColorEffect* effect);

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }

protected:
    ColorEffect* m_colorEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
};

// The fixed-function pass: the colour as the node's vertex colours, lighting off.
class ColorEffectFixedPass : public GeometryNodeEffectPass
{
public:
    explicit ColorEffectFixedPass(ColorEffect* effect);

    int Apply() override;

protected:
    ColorEffect* m_colorEffect;
};

}

#endif
