#ifndef QYX_SHADOWMAPEFFECT_H
#define QYX_SHADOWMAPEFFECT_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "core/Matrix4.h"
#include "core/Pointer.h"
#include "render/ObjectList.h"
#include "render/Pass.h"
#include "render/SceneNodeEffect.h"
#include "scene/Light.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Texture.h"
#include "scene/Triangles.h"
#include "scene/Vector4Buffer.h"

namespace Qyx
{

class PixelShader;
class VertexShader;

// Casts the shadows of one light on the node's subtree: the subtree draws as usual, then
// every geometry node below it (the receivers) is darkened where the light cannot see it,
// looked up in a depth texture that RenderShadowmapEffectController renders each frame from
// the caster list (this class's ObjectList base). Without depth textures or programs the
// subtree draws unshadowed.
class ShadowmapEffect : public SceneNodeEffect, public ObjectList
{
    QYX_DECLARE_CLASS(ShadowmapEffect)

public:
    explicit ShadowmapEffect(const String& name = String());
    ~ShadowmapEffect() override;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    // Also makes (or, for null, drops) the colour target of the map's size.
    void SetShadowmap(Texture* shadowmap);
    Texture* GetShadowmap() const { return m_shadowmap; }
    Texture* GetColorTarget() const { return m_colorTarget; }
    void SetLight(Light* light) { m_light = light; }
    Light* GetLight() const { return m_light; }
    ColorRGBA GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const ColorRGBA& color) { m_shadowColor = color; }

    // World position (w = 1) to (u w, v w, depth w, w) in the shadow map; the controller
    // writes it each frame.
    const Matrix4& GetTextureProjection() const { return m_textureProjection; }
    void SetTextureProjection(const Matrix4& matrix) { m_textureProjection = matrix; }

    // The renderer's frame in which the controller last drew the map. Only a map of the
    // frame being drawn shadows the receivers: an unrendered map reads as shadow everywhere,
    // and one of an earlier frame shows the scene as it was.
    void SetMapFrame(uint32_t frame)
    {
        m_mapFrame = frame;
        m_hasMap = true;
    }
    bool HasMapOfFrame(uint32_t frame) const { return m_hasMap && m_mapFrame == frame; }

    bool GetWarp() const { return m_warp; }
    void SetWarp(bool warp) { m_warp = warp; }
    float GetDepthBias() const { return m_depthBias; }
    void SetDepthBias(float bias) { m_depthBias = bias; }
    float GetSlopeScaleBias() const { return m_slopeScaleBias; }
    void SetSlopeScaleBias(float bias) { m_slopeScaleBias = bias; }
    float GetCosineThreshold() const { return m_cosineThreshold; }
    void SetCosineThreshold(float threshold) { m_cosineThreshold = threshold; }

    // The merged finite sphere bounds of the receivers; keeps its value when none has one
    // (a radius of 0 or less is none: the fit would divide by it).
    void ComputeReceiverBound();
    const SphereBoundingVolume& GetReceiverBound() const { return m_receiverBound; }
    // Every geometry node below the owner, once, when the shadow technique is built.
    void CollectReceivers();
    const ObjectList& GetReceivers() const { return m_receivers; }

    // Only gives the passes bound geometry while they record.
    Triangles* GetScreenQuad() const { return m_screenQuad; }

    // The receiver bound's radius at construction: the smallest positive normalised float.
    static const float INITIAL_RECEIVER_RADIUS;

protected:
    Matrix4 m_textureProjection;
    SphereBoundingVolume m_receiverBound;
    bool m_warp;
    float m_depthBias;
    float m_slopeScaleBias;
    float m_cosineThreshold;
    Pointer<Texture> m_shadowmap;
    Pointer<Texture> m_colorTarget;
    Pointer<Triangles> m_screenQuad;
    Pointer<Light> m_light;
    ColorRGBA m_shadowColor;
    ObjectList m_receivers;
    uint32_t m_mapFrame;
    bool m_hasMap;
};

QYX_REGISTER_CLASS(ShadowmapEffect)

// Binds the screen quad and lets the node draw its children with their own effects.
class ShadowmapScenePass : public Pass
{
public:
    explicit ShadowmapScenePass(ShadowmapEffect* effect) : m_effect(effect) {}
    int Apply() override;

protected:
    ShadowmapEffect* m_effect;
};

// The fallback's one pass: the children drawn unshadowed.
class ShadowmapFallbackPass : public ShadowmapScenePass
{
public:
    explicit ShadowmapFallbackPass(ShadowmapEffect* effect) : ShadowmapScenePass(effect) {}
    int Apply() override;
};

// Draws every receiver again with depth equal, blending the shadow colour in where the map
// says the light cannot see. Its vertex programs place each vertex exactly as the material
// programs do, so the depth test passes where the receiver was drawn.
class ShadowmapReceiverPass : public Pass
{
public:
    explicit ShadowmapReceiverPass(ShadowmapEffect* effect);

    int Apply() override;
    bool IsComplete() const override;

    enum Program : int32_t
    {
        PROGRAM_STATIC = 0,
        PROGRAM_SWAY = 1,
        PROGRAM_SKINNED = 2
    };
    VertexShader* GetVertexShader(int32_t program) const;
    PixelShader* GetPixelShader() const { return m_pixelShader; }
    // The program a receiver draws with, as its material chooses its own.
    static int32_t ChooseProgram(const GeometryNodeEffect& effect);

protected:
    ShadowmapEffect* m_effect;
    Pointer<VertexShader> m_vertexShaders[3];
    Pointer<PixelShader> m_pixelShader;
    // Stands in for the blend streams while the pass records, so the declaration has them.
    Pointer<Vector4Buffer> m_blendStandIn;
};

}

#endif
