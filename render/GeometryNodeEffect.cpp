/*
 * Holds the settings shared by effects that draw one geometry node and pushes changes to the
 * passes through SetupPasses, which does nothing until a technique has been chosen. The skin
 * controller decides which program row the passes use, and Update decides each frame whether the
 * vertex programs can take over from it or the processor must keep skinning. Save and Load handle
 * the same fields in the same order, so a change to one needs the matching change in the other.
 */
#include "render/GeometryNodeEffect.h"

#include <cfloat>
#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "render/RenderStateEnums.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "scene/GeometryNode.h"
#include "scene/SkinController.h"
#include "scene/SphereBoundingVolume.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(GeometryNodeEffect, Effect)

namespace
{

// The flag byte: blending in the low half, culling off in the high half.
const uint8_t FLAG_ALPHA_BLEND = 0x01;
// Save sets just these two bits, while Load accepts any set bit in the matching half of the byte.
const uint8_t FLAG_NO_CULL = 0x10;

// Leaves the colour untouched when the read fails; the result is true on success, unlike the
// stream's own calls, which answer 0.
bool ReadColor(Stream& stream, ColorRGBA& color)
{
    float values[4];
    if (stream.Read4Float(values) != 0)
        return false;
    color = ColorRGBA(values[0], values[1], values[2], values[3]);
    return true;
}

// Answers the stream's code, which Save ignores because it checks the stream's state once at the
// end.
int WriteColor(Stream& stream, const ColorRGBA& color)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    return stream.Write4Float(values);
}

}

// The fields are set directly: no technique is chosen yet, so a SetupPasses here would find
// nothing to do.
GeometryNodeEffect::GeometryNodeEffect(const String& name)
    : Effect(name), m_wireframe(false), m_diffuse(0.8f, 0.8f, 0.8f, 1.0f), m_ambient(0.2f, 0.2f, 0.2f, 1.0f),
      m_specular(0.0f, 0.0f, 0.0f, 1.0f), m_emissive(0.0f, 0.0f, 0.0f, 1.0f), m_power(1.0f), m_alphaTest(false),
      m_alphaReference(1), m_alphaBlend(false), m_sourceBlend(BLEND_SOURCE_ALPHA),
      m_destinationBlend(BLEND_ONE_MINUS_SOURCE_ALPHA), m_fog(false), m_fogColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_fogDensity(0.001f), m_fogExponent(2.0f), m_swayAmplitude(0.05f), m_swaySpeed(1.0f), m_time(0.0f),
      m_sway(false), m_cull(true), m_owner(nullptr)
{
}

GeometryNodeEffect::~GeometryNodeEffect()
{
    // The controller is not made active again: the node it skins goes with this effect.
    m_skinController = nullptr;
}

void GeometryNodeEffect::Update(double time)
{
    Effect::Update(time);
    // The argument is added, so m_time is the running sum of all times passed in: three updates of
    // 0.5 make 1.5. It advances even without a controller or with sway off.
    m_time += static_cast<float>(time);
    if (!m_skinController)
        return;
    int32_t level = SHADER_LEVEL_NONE;
    int32_t pixelLevel = SHADER_LEVEL_NONE;
    GetProgramLevels(level, pixelLevel);
    if (level == SHADER_LEVEL_1 || level == SHADER_LEVEL_NONE)
    {
        // Clearing the controller does two things: it becomes active again, and the passes leave
        // the skinned row, because GetProgramRow looks only at the pointer. Later updates then
        // stop at the null test above.
        SetSkinController(nullptr);
        return;
    }
    // The programs' palette holds MAX_SHADER_BONES matrices; a vertex tied to a bone past it
    // would read other constants as its matrix, so such a skin stays on the processor.
    if (m_skinController->GetBoneCount() > MAX_SHADER_BONES)
    {
        LogWarning("Слишком много костей (%d) для вершинной программы, скиннинг на процессоре. Имя[%s] ID[%d]",
                   m_skinController->GetBoneCount(), GetName().GetText(), GetId());
        // Same fallback as for a low shader level. A skin with exactly MAX_SHADER_BONES bones
        // still goes to the vertex program.
        SetSkinController(nullptr);
        return;
    }
    // SetSkinController leaves a new controller active, so this is the step that ends skinning on
    // the processor. It is repeated on every update while the controller is held.
    m_skinController->SetActive(false);
}

void GeometryNodeEffect::GetProgramLevels(int32_t& vertexLevel, int32_t& pixelLevel) const
{
    // Without a renderer both levels are SHADER_LEVEL_NONE, which makes Update drop the controller
    // and skin on the processor. An override changes the choice of programs and this hand-over
    // together, as both call this method.
    Renderer* renderer = GlobalRenderer;
    vertexLevel = renderer ? renderer->GetCaps().vertexShaderLevel : SHADER_LEVEL_NONE;
    pixelLevel = renderer ? renderer->GetCaps().pixelShaderLevel : SHADER_LEVEL_NONE;
}

void GeometryNodeEffect::SetSorted(bool sorted)
{
    m_alphaBlend = sorted;
    SetupPasses();
}

void GeometryNodeEffect::SetFog(bool fog)
{
    m_fog = fog;
    SetupPasses();
}

void GeometryNodeEffect::SetSway(bool sway)
{
    m_sway = sway;
    SetupPasses();
}

void GeometryNodeEffect::SetSkinController(SkinController* controller)
{
    // The old controller is reactivated while it is still held here. Setting the same controller
    // again is harmless to this order: it is activated, stored and activated once more.
    if (m_skinController)
        m_skinController->SetActive(true);
    m_skinController = controller;
    // Must follow the assignment, since passes that choose programs read the pointer to pick their
    // row.
    SetupPasses();
    if (!controller)
        return;
    // The new controller skins on the processor until the next Update has checked the shader level
    // and the bone count.
    controller->SetActive(true);
    Object* target = controller->GetControlledObject();
    if (!target || !target->IsOfType(GeometryNode::TYPE))
        return;
    // The programs move the vertices where the node's bound cannot follow: never cull it.
    GeometryNode* node = static_cast<GeometryNode*>(target);
    BoundingVolume* bound = node->GetWorldBound();
    if (bound)
    {
        // A temporary sphere at the origin with the largest float radius; its contents are copied
        // into the node's existing bound, so the node keeps its own bound object.
        Pointer<SphereBoundingVolume> infinite = new (std::nothrow) SphereBoundingVolume();
        if (infinite)
        {
            infinite->SetCentre(Vector3(0.0f, 0.0f, 0.0f));
            infinite->SetRadius(FLT_MAX);
            bound->CopyFrom(infinite);
        }
    }
    // Keeps a later bound update from replacing the huge sphere with one fitted to the vertices.
    node->SetUpdateWorldBound(false);
}

void GeometryNodeEffect::SetWireframe(bool wireframe)
{
    m_wireframe = wireframe;
    SetupPasses();
}

void GeometryNodeEffect::SetMaterial(const ColorRGBA& diffuse, const ColorRGBA& ambient, const ColorRGBA& specular,
                                     const ColorRGBA& emissive, float power)
{
    m_diffuse = diffuse;
    m_ambient = ambient;
    m_specular = specular;
    m_emissive = emissive;
    m_power = power;
    SetupPasses();
}

void GeometryNodeEffect::SetAlphaTest(bool alphaTest, int32_t reference)
{
    m_alphaTest = alphaTest;
    m_alphaReference = reference;
    SetupPasses();
}

void GeometryNodeEffect::SetBlendFactors(int32_t source, int32_t destination)
{
    m_sourceBlend = source;
    m_destinationBlend = destination;
    SetupPasses();
}

void GeometryNodeEffect::SetFogParameters(const ColorRGBA& color, float density, float exponent)
{
    m_fogColor = color;
    m_fogDensity = density;
    m_fogExponent = exponent;
    SetupPasses();
}

void GeometryNodeEffect::SetCull(bool cull)
{
    m_cull = cull;
    SetupPasses();
}

void GeometryNodeEffect::SetSwayParameters(float amplitude, float speed)
{
    m_swayAmplitude = amplitude;
    m_swaySpeed = speed;
}

void GeometryNodeEffect::GetFogConstant(float out[4]) const
{
    out[0] = m_fogDensity;
    out[1] = m_fogExponent;
    out[2] = m_swayAmplitude;
    out[3] = m_swaySpeed;
}

void GeometryNodeEffect::GetSwayConstant(float out[4]) const
{
    out[0] = m_swayAmplitude;
    out[1] = m_swaySpeed;
    out[2] = m_time;
    // Constant registers hold floats, so the flag travels as 1 or 0.
    out[3] = m_sway ? 1.0f : 0.0f;
}

int GeometryNodeEffect::Save(Stream& stream)
{
    if (Effect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // Culling is stored inverted, so a zero byte means an opaque, culled effect. Blending without
    // culling gives 0x11.
    uint8_t flags = 0;
    if (m_alphaBlend)
        flags |= FLAG_ALPHA_BLEND;
    if (!m_cull)
        flags |= FLAG_NO_CULL;
    // The order from here on is the record's layout. The results of the single writes are not
    // looked at, and m_time is not part of the record.
    stream.WriteBool(m_wireframe);
    WriteColor(stream, m_diffuse);
    WriteColor(stream, m_ambient);
    WriteColor(stream, m_specular);
    WriteColor(stream, m_emissive);
    stream.WriteFloat(m_power);
    stream.WriteBool(m_alphaTest);
    stream.WriteInt32(m_alphaReference);
    stream.WriteByte(flags);
    stream.WriteInt32(m_sourceBlend);
    stream.WriteInt32(m_destinationBlend);
    stream.WriteBool(m_fog);
    WriteColor(stream, m_fogColor);
    stream.WriteFloat(m_fogDensity);
    stream.WriteFloat(m_fogExponent);
    stream.WriteBool(m_sway);
    stream.WriteFloat(m_swayAmplitude);
    stream.WriteFloat(m_swaySpeed);
    stream.WriteObject(m_skinController);
    // The fields are written as one group; a stream that failed on the way is reported once.
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить параметры эффекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int GeometryNodeEffect::Load(Stream& stream)
{
    if (Effect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Everything is read into locals first, so that a failure part way leaves the members alone.
    bool wireframe = false;
    ColorRGBA diffuse, ambient, specular, emissive, fogColor;
    float power = 0.0f, fogDensity = 0.0f, fogExponent = 0.0f, swayAmplitude = 0.0f, swaySpeed = 0.0f;
    bool alphaTest = false, fog = false, sway = false;
    int32_t alphaReference = 0, sourceBlend = 0, destinationBlend = 0;
    uint8_t flags = 0;
    // The && chain stops at the first failed read, and its order must mirror the writes in Save.
    bool read = stream.ReadBool(wireframe) == 0 && ReadColor(stream, diffuse) && ReadColor(stream, ambient) &&
                ReadColor(stream, specular) && ReadColor(stream, emissive) && stream.ReadFloat(power) == 0 &&
                stream.ReadBool(alphaTest) == 0 && stream.ReadInt32(alphaReference) == 0 &&
                stream.ReadByte(flags) == 0 && stream.ReadInt32(sourceBlend) == 0 &&
                stream.ReadInt32(destinationBlend) == 0 && stream.ReadBool(fog) == 0 &&
                ReadColor(stream, fogColor) && stream.ReadFloat(fogDensity) == 0 &&
                stream.ReadFloat(fogExponent) == 0 && stream.ReadBool(sway) == 0 &&
                stream.ReadFloat(swayAmplitude) == 0 && stream.ReadFloat(swaySpeed) == 0;
    // A cut stream must not pass for a whole record: the fields stay as they were.
    if (!read)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить параметры эффекта. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    m_wireframe = wireframe;
    m_diffuse = diffuse;
    m_ambient = ambient;
    m_specular = specular;
    m_emissive = emissive;
    m_power = power;
    m_alphaTest = alphaTest;
    m_alphaReference = alphaReference;
    // Each half of the byte is tested as a whole: 0x10 gives no blending and no culling, 0x01
    // gives blending with culling.
    m_alphaBlend = (flags & 0x0F) != 0;
    m_cull = (flags & 0xF0) == 0;
    m_sourceBlend = sourceBlend;
    m_destinationBlend = destinationBlend;
    m_fogColor = fogColor;
    m_fogDensity = fogDensity;
    m_fogExponent = fogExponent;
    m_swayAmplitude = swayAmplitude;
    m_swaySpeed = swaySpeed;
    // Through the setters last, so that passes set up again copy the whole record.
    SetFog(fog);
    SetSway(sway);
    SkinController* controller = nullptr;
    // A failure here comes after the plain fields were stored: they keep the loaded values, and
    // the previous controller stays in place.
    if (stream.ReadObjectOf<SkinController>(controller) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить контроллер скиннинга. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // The setter also reactivates a previous controller and widens the node's bound; null simply
    // leaves the effect without skinning.
    SetSkinController(controller);
    return 0;
}

void GeometryNodeEffect::VisitLinks(LinkVisitor& visitor)
{
    Effect::VisitLinks(visitor);
    // The controller is the one object link added here. m_owner is a plain pointer that is neither
    // visited nor saved.
    visitor.Link(m_skinController);
}

}
