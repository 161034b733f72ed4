/*
 * Draws a node as rippling water that shows a reflection rendered into a texture the effect holds.
 * The constructor makes that texture and attaches the controller that fills it; Update runs the
 * texture's controllers, which enrols this one for the renderer's next frame start. When the node
 * is drawn, the pass binds the normal map, the reflection and the constants worked out from the
 * effect's public wave fields, then leaves the draw to its caller. The reflection texture is saved
 * and loaded with the effect, controller included.
 */
#include "render/ReflectiveQuietFlatWaterEffect.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Matrix4.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/PassTechnique.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/Image.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(ReflectiveQuietFlatWaterEffect, TextureEffect)

// The same two programs in every row; level 1.x has none (the technique refuses it).
const char* const ReflectiveQuietFlatWaterEffect::VertexProgramTable[9] = {
    nullptr, ReflectiveWaterVS, ReflectiveWaterVS,
    nullptr, ReflectiveWaterVS, ReflectiveWaterVS,
    nullptr, ReflectiveWaterVS, ReflectiveWaterVS,
};

const char* const ReflectiveQuietFlatWaterEffect::PixelProgramTable[9] = {
    nullptr, ReflectiveWaterPS, ReflectiveWaterPS,
    nullptr, ReflectiveWaterPS, ReflectiveWaterPS,
    nullptr, ReflectiveWaterPS, ReflectiveWaterPS,
};

// At the default wave speed the phase advances by a quarter turn per second, so the ripple repeats
// every 4 seconds.
ReflectiveQuietFlatWaterEffect::ReflectiveQuietFlatWaterEffect(const String& name)
    : NormalmapTextureEffect(name), waveScale(1.0f, 1.0f), waveAmplitude(0.2f), waveSpeed(1.5707964f),
      distortion(0.3f)
{
    // Tried before the TextureEffect techniques.
    InsertPassTechnique<ReflectiveWaterPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_2));

    // Held here until the texture and its list hold them.
    Pointer<Image> image = new (std::nothrow) Image(String(""), IMAGE_FORMAT_RGBA, REFLECTION_WIDTH, REFLECTION_HEIGHT);
    Pointer<Texture> texture = image ? new (std::nothrow) Texture(String(""), image, 0) : nullptr;
    if (!texture)
    {
        // The effect stays usable as an object without a reflection: the member remains null,
        // Update skips it, and the local pointer lets go of an image already made.
        LogError("Недостаточно памяти для создания карты отражения. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return;
    }
    m_reflectionTexture = texture;
    char textureName[32];
    // The longest result is 8 characters of text, 11 for the lowest 32-bit number and the
    // terminator, 20 in all, so 32 are enough.
    std::snprintf(textureName, sizeof(textureName), "Texture %d", texture->GetId());
    texture->SetName(String(textureName));
    Pointer<RenderScreenspaceReflectTextureController> controller =
        new (std::nothrow) RenderScreenspaceReflectTextureController(String(""));
    // Without a controller the texture is kept, but nothing made here renders into it.
    if (controller)
        texture->AttachController(controller);
}

void ReflectiveQuietFlatWaterEffect::Update(double time)
{
    NormalmapTextureEffect::Update(time);
    if (m_reflectionTexture)
        m_reflectionTexture->Update(time);
}

void ReflectiveQuietFlatWaterEffect::ShowSearchParts(ObjectSearch& search)
{
    NormalmapTextureEffect::ShowSearchParts(search);
    search.Part(m_reflectionTexture);
}

int ReflectiveQuietFlatWaterEffect::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (NormalmapTextureEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    // Load reads in this same order: the texture, the scale, then amplitude, speed and distortion.
    // A field added to one has to be added to the other at the same place.
    if (stream.WriteObject(m_reflectionTexture) != 0)
    {
        LogError("Невозможно сохранить карту отражения. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    stream.WriteVector2(waveScale);
    stream.WriteFloat(waveAmplitude);
    stream.WriteFloat(waveSpeed);
    stream.WriteFloat(distortion);
    // The single writes above are not checked one by one; the stream's state answers for them
    // together.
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные эффекта. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int ReflectiveQuietFlatWaterEffect::Load(Stream& stream)
{
    if (NormalmapTextureEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Texture* texture = nullptr;
    if (stream.ReadObjectOf<Texture>(texture) != 0)
    {
        // Marks the stream itself as failed, so that later checks of its state see this failure
        // too.
        stream.SetFailed();
        LogError("Невозможно загрузить карту отражения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // The stored target, with its stored controller, replaces the one the constructor made.
    SetReflectionTexture(texture);
    // The values go into locals first, so a read that fails halfway leaves the four wave fields as
    // they were. The reflection texture has already been replaced by then.
    Vector2 scale;
    float amplitude = 0.0f;
    float speed = 0.0f;
    float shift = 0.0f;
    if (stream.ReadVector2(scale) != 0 || stream.ReadFloat(amplitude) != 0 || stream.ReadFloat(speed) != 0 ||
        stream.ReadFloat(shift) != 0 || stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные эффекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    waveScale = scale;
    waveAmplitude = amplitude;
    waveSpeed = speed;
    distortion = shift;
    return 0;
}

ReflectiveWaterPass::ReflectiveWaterPass(ReflectiveQuietFlatWaterEffect* effect)
    : GeometryNodeEffectPass(effect), m_waterEffect(effect)
{
    // Either allocation may fail and leave null; IsComplete reports that, and a technique then
    // does not store the pass.
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
    // The distorted lookup must not wrap round to the far edge of the reflection.
    if (m_renderStateBlock)
    {
        m_renderStateBlock->stages[1].addressU = ADDRESS_CLAMP;
        m_renderStateBlock->stages[1].addressV = ADDRESS_CLAMP;
    }
}

void ReflectiveWaterPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    // The constructor only makes the shader objects; their programs are picked from the tables
    // here, at each Setup.
    ChoosePrograms(m_vertexShader, m_pixelShader, ReflectiveQuietFlatWaterEffect::VertexProgramTable,
                   ReflectiveQuietFlatWaterEffect::PixelProgramTable);
}

int ReflectiveWaterPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_waterEffect ? m_waterEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Without an owner node or a camera there is nothing to place the water by: 1 tells the caller
    // not to draw, and nothing has been bound yet.
    if (!node || !camera)
        return 1;
    ReflectiveQuietFlatWaterEffect& effect = *m_waterEffect;
    renderer->SetPositions(node->GetVertices());
    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetNormalmapTexCoordSet()), 1);
    renderer->SetTexture(effect.GetNormalmap(), 0);
    renderer->SetTexture(effect.GetReflectionTexture(), 1);
    renderer->SetVertexShader(m_vertexShader);

    SetWorldConstants(*node, *camera);
    const ColorRGBA& color = effect.color;
    const float colorConstant[4] = {color.r, color.g, color.b, color.a};
    // The indices 8 to 11 used from here on, and the order of the values within each, are an
    // agreement with the water programs; change both sides together.
    SetVectorConstant(8, colorConstant);
    // The camera position is taken back through the node's world transform, so it lies in the same
    // space as the node's own vertices. With a node moved to (0, 5, 0), unrotated and unscaled, a
    // camera at (0, 8, 0) becomes (0, 3, 0).
    const Vector3 eye = node->GetWorldTransform().ToMatrix4().Inverse().TransformPoint(camera->GetWorldTranslation());
    const float eyeConstant[4] = {eye.x, eye.y, eye.z, 1.0f};
    SetVectorConstant(9, eyeConstant);
    // Sine and cosine move the offset round a circle whose radius is the amplitude, so it stays
    // bounded however long the effect runs. With the defaults 0.2 and 1.5707964, time 0 gives (0,
    // 0.2), time 1 about (0.2, 0) and time 2 about (0, -0.2).
    const float phase = effect.GetTime() * effect.waveSpeed;
    const float waveConstant[4] = {effect.waveScale.x, effect.waveScale.y, effect.waveAmplitude * std::sin(phase),
                                   effect.waveAmplitude * std::cos(phase)};
    SetVectorConstant(10, waveConstant);
    float fogConstant[4];
    effect.GetFogConstant(fogConstant);
    SetVectorConstant(11, fogConstant);

    renderer->SetPixelShader(m_pixelShader);
    // Only the first component carries a value; the zeros fill up the one four-float constant that
    // is sent.
    const float distortionConstant[4] = {effect.distortion, 0.0f, 0.0f, 0.0f};
    renderer->SetPixelShaderConstants(0, distortionConstant, 1);
    return 0;
}

void ReflectiveQuietFlatWaterEffect::VisitLinks(LinkVisitor& visitor)
{
    NormalmapTextureEffect::VisitLinks(visitor);
    // The base class does not know this texture, so it is reported here, as ShowSearchParts does
    // for searches. Another object held by the effect would need its line in both.
    visitor.Link(m_reflectionTexture);
}

}
