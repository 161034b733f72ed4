/*
 * Stores a light's settings after its Node record and derives from them the direction and
 * attenuation the device takes. Save and Load go through the fields in the same order, so a new
 * field needs the same place in both.
 */
#include "scene/Light.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Light, Node)

namespace
{

void WriteColor(Stream& stream, const ColorRGBA& color)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    stream.Write4Float(values);
}

void ReadColor(Stream& stream, ColorRGBA& color)
{
    // Seeded with the current colour, so components the read leaves untouched keep their values.
    float values[4] = {color.r, color.g, color.b, color.a};
    stream.Read4Float(values);
    color = ColorRGBA(values[0], values[1], values[2], values[3]);
}

}

Light::Light() : Light(FIXED_DIRECTIONAL, String())
{
}

Light::Light(int32_t lightType_, const String& name)
    : Node(name), lightType(lightType_), ambient(0.0f, 0.0f, 0.0f, 1.0f), diffuse(0.0f, 0.0f, 0.0f, 1.0f),
      specular(0.0f, 0.0f, 0.0f, 1.0f), attenuationConstant(1.0f), attenuationLinear(0.0f),
      attenuationQuadratic(0.0f), attenuationEnabled(false), falloff(1.0f), angle(0.7853982f)
{
}

// Its square, about 3.4028e38, still fits in a float.
const float Light::DEVICE_RANGE = 1.8446743e19f;

Vector3 Light::GetDeviceDirection() const
{
    // The world direction comes from the last computed world transform, so a local rotation set
    // since then does not show yet.
    return lightType == FIXED_DIRECTIONAL ? Vector3(0.0f, 0.0f, 1.0f) : GetWorldDirection();
}

Vector3 Light::GetDeviceAttenuation() const
{
    // With (1, 0, 0) the usual divisor constant + linear x d + quadratic x d x d stays 1 at every
    // distance.
    if (!attenuationEnabled)
        return Vector3(1.0f, 0.0f, 0.0f);
    return Vector3(attenuationConstant, attenuationLinear, attenuationQuadratic);
}

int Light::Save(Stream& stream)
{
    if (Node::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    stream.WriteInt32(lightType);
    WriteColor(stream, ambient);
    WriteColor(stream, diffuse);
    WriteColor(stream, specular);
    stream.WriteFloat(attenuationConstant);
    stream.WriteFloat(attenuationLinear);
    stream.WriteFloat(attenuationQuadratic);
    stream.WriteBool(attenuationEnabled);
    stream.WriteFloat(falloff);
    stream.WriteFloat(angle);
    // The single results above are not looked at; this one check relies on the stream remembering
    // an earlier failure.
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные источника света. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int Light::Load(Stream& stream)
{
    if (Node::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    stream.ReadInt32(lightType);
    ReadColor(stream, ambient);
    ReadColor(stream, diffuse);
    ReadColor(stream, specular);
    stream.ReadFloat(attenuationConstant);
    stream.ReadFloat(attenuationLinear);
    stream.ReadFloat(attenuationQuadratic);
    stream.ReadBool(attenuationEnabled);
    stream.ReadFloat(falloff);
    stream.ReadFloat(angle);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные источника света. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

}
