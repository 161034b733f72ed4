#ifndef QYX_GEOMETRYNODEEFFECT_H
#define QYX_GEOMETRYNODEEFFECT_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "core/Pointer.h"
#include "render/Effect.h"

namespace Qyx
{

class GeometryNode;
class SkinController;

// The base of the effects that draw one GeometryNode: the material and render settings all
// of them share, the time that drives sway, and the hand-over of skinning between the
// processor and the skinned vertex programs. Its passes copy the settings in their Setup, so
// every setter of a copied setting sets the passes up again.
class GeometryNodeEffect : public Effect
{
    QYX_DECLARE_CLASS(GeometryNodeEffect)

public:
    explicit GeometryNodeEffect(const String& name = String());
    ~GeometryNodeEffect() override;

    // Effect's update, then the sway time and the skinning hand-over.
    void Update(double time) override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Alpha blending; a blended node is drawn through the renderer's sorted list.
    void SetSorted(bool sorted);
    bool IsSorted() const { return m_alphaBlend; }
    void SetFog(bool fog);
    bool GetFog() const { return m_fog; }
    // The columns its shader passes take from the program tables: the device's vertex and
    // pixel levels. The skinning hand-over follows the vertex one.
    virtual void GetProgramLevels(int32_t& vertexLevel, int32_t& pixelLevel) const;
    void SetSway(bool sway);
    bool GetSway() const { return m_sway; }
    // The previous controller skins on the processor again; the new one is kept inactive by
    // Update on devices whose vertex programs skin.
    void SetSkinController(SkinController* controller);
    SkinController* GetSkinController() const { return m_skinController; }

    // Settings the passes copy; each setter sets the passes up again.
    void SetWireframe(bool wireframe);
    bool GetWireframe() const { return m_wireframe; }
    void SetMaterial(const ColorRGBA& diffuse, const ColorRGBA& ambient, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float power);
    const ColorRGBA& GetDiffuse() const { return m_diffuse; }
    const ColorRGBA& GetAmbient() const { return m_ambient; }
    const ColorRGBA& GetSpecular() const { return m_specular; }
    const ColorRGBA& GetEmissive() const { return m_emissive; }
    float GetPower() const { return m_power; }
    void SetAlphaTest(bool alphaTest, int32_t reference);
    bool GetAlphaTest() const { return m_alphaTest; }
    int32_t GetAlphaReference() const { return m_alphaReference; }
    void SetBlendFactors(int32_t source, int32_t destination);
    int32_t GetSourceBlend() const { return m_sourceBlend; }
    int32_t GetDestinationBlend() const { return m_destinationBlend; }
    void SetFogParameters(const ColorRGBA& color, float density, float exponent);
    const ColorRGBA& GetFogColor() const { return m_fogColor; }
    float GetFogDensity() const { return m_fogDensity; }
    float GetFogExponent() const { return m_fogExponent; }
    void SetCull(bool cull);
    bool GetCull() const { return m_cull; }

    // Read by the programs through constants only, so no setup is needed.
    void SetSwayParameters(float amplitude, float speed);
    float GetSwayAmplitude() const { return m_swayAmplitude; }
    float GetSwaySpeed() const { return m_swaySpeed; }
    float GetTime() const { return m_time; }

    // The fog and sway constant (density, exponent, amplitude, speed) and the sway constant
    // (amplitude, speed, time, flag) as the programs read them.
    void GetFogConstant(float out[4]) const;
    void GetSwayConstant(float out[4]) const;

    GeometryNode* GetOwner() const { return m_owner; }
    void SetOwner(GeometryNode* owner) { m_owner = owner; }

protected:
    bool m_wireframe;
    ColorRGBA m_diffuse;
    ColorRGBA m_ambient;
    ColorRGBA m_specular;
    ColorRGBA m_emissive;
    float m_power;
    bool m_alphaTest;
    int32_t m_alphaReference;
    bool m_alphaBlend;
    int32_t m_sourceBlend;
    int32_t m_destinationBlend;
    bool m_fog;
    ColorRGBA m_fogColor;
    float m_fogDensity;
    float m_fogExponent;
    float m_swayAmplitude;
    float m_swaySpeed;
    float m_time;
    bool m_sway;
    Pointer<SkinController> m_skinController;
    bool m_cull;
    GeometryNode* m_owner;
};

QYX_REGISTER_CLASS(GeometryNodeEffect)

}

#endif
