#ifndef QYX_REFLECTIVEQUIETFLATWATEREFFECT_H
#define QYX_REFLECTIVEQUIETFLATWATEREFFECT_H

#include "core/Pointer.h"
#include "core/Vector2.h"
#include "render/GeometryNodeEffectPass.h"
#include "render/NormalmapTextureEffect.h"
#include "render/PixelShader.h"
#include "render/VertexShader.h"
#include "scene/Texture.h"

namespace Qyx
{

// A calm, flat water surface: the screen-space reflection that its reflection texture's
// controller renders each frame, read at each pixel's own screen position, shifted by two
// copies of the normal map drifting in opposite directions, brightened where the shift faces
// the eye and more opaque at grazing angles. Without version 2.0 programs it draws as a
// TextureEffect. Its type record derives from TextureEffect's, not from that of the class it
// extends.
class ReflectiveQuietFlatWaterEffect : public NormalmapTextureEffect
{
    QYX_DECLARE_CLASS(ReflectiveQuietFlatWaterEffect)

public:
    // Makes its own 512 x 256 reflection target with its reflection controller.
    explicit ReflectiveQuietFlatWaterEffect(const String& name = String());

    // The textures' controllers run after the shared update; the reflection texture's
    // controller enrols with the renderer there.
    void Update(double time) override;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    void SetReflectionTexture(Texture* texture) { m_reflectionTexture = texture; }
    Texture* GetReflectionTexture() const { return m_reflectionTexture; }

    // Scales the normal-map coordinates.
    Vector2 waveScale;
    float waveAmplitude;
    // Radians per second of effect time.
    float waveSpeed;
    // How far the normal map shifts the reflection.
    float distortion;

    static const int32_t REFLECTION_WIDTH = 512;
    static const int32_t REFLECTION_HEIGHT = 256;

    static const char* const VertexProgramTable[9];
    static const char* const PixelProgramTable[9];

protected:
    Pointer<Texture> m_reflectionTexture;
};

QYX_REGISTER_CLASS(ReflectiveQuietFlatWaterEffect)

// The water's one pass: the normal map on stage 0, the reflection on stage 1 (clamped).
class ReflectiveWaterPass : public GeometryNodeEffectPass
{
public:
    explicit ReflectiveWaterPass(ReflectiveQuietFlatWaterEffect* effect);

    int Apply() override;
    bool IsComplete() const override
    {
        return GeometryNodeEffectPass::IsComplete() && m_vertexShader && m_pixelShader;
    }
    void Setup() override;

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }

protected:
    ReflectiveQuietFlatWaterEffect* m_waterEffect;
    Pointer<VertexShader> m_vertexShader;
    Pointer<PixelShader> m_pixelShader;
};

}

#endif
