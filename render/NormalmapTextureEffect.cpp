#include "render/NormalmapTextureEffect.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NormalmapTextureEffect, TextureEffect)

namespace
{

int32_t ClampSet(int32_t set)
{
    if (set < 0)
        return 0;
    return set > TextureEffect::MAX_TEXCOORD_SET ? TextureEffect::MAX_TEXCOORD_SET : set;
}

}

NormalmapTextureEffect::NormalmapTextureEffect(const String& name) : NormalmapTextureEffect(name, true)
{
}

NormalmapTextureEffect::NormalmapTextureEffect(const String& name, bool createTechniques)
    : TextureEffect(name, false), m_normalmapTexCoordSet(0)
{
    if (createTechniques)
        CreateTechniques();
}

void NormalmapTextureEffect::CreateTechniques()
{
    // Nothing of its own to draw with: the normal map serves the classes built on this one.
    TextureEffect::CreateTechniques();
}

void NormalmapTextureEffect::Update(double time)
{
    GeometryNodeEffect::Update(time);
    if (m_texture)
        m_texture->Update(time);
    if (m_normalmap)
        m_normalmap->Update(time);
}

void NormalmapTextureEffect::SetNormalmapTexCoordSet(int32_t set)
{
    m_normalmapTexCoordSet = ClampSet(set);
    SetupPasses();
}

Object* NormalmapTextureEffect::FindObjectByName(const String& name)
{
    Object* found = TextureEffect::FindObjectByName(name);
    if (!found && m_normalmap)
        found = m_normalmap->FindObjectByName(name);
    return found;
}

void NormalmapTextureEffect::CollectObjectsOfType(const TypeRecord* type, ObjectArray& out)
{
    TextureEffect::CollectObjectsOfType(type, out);
    if (m_normalmap)
        m_normalmap->CollectObjectsOfType(type, out);
}

int NormalmapTextureEffect::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (TextureEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_normalmap) != 0)
    {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteInt32(m_normalmapTexCoordSet) != 0)
    {
        LogError("Невозможно сохранить номер набора текстурных координат. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int NormalmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Texture* texture = nullptr;
    if (stream.ReadObjectOf<Texture>(texture) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetNormalmap(texture);
    int32_t set = 0;
    if (stream.ReadInt32(set) != 0)
    {
        LogError("Невозможно загрузить номер набора текстурных координат. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    SetNormalmapTexCoordSet(set);
    return 0;
}

}
