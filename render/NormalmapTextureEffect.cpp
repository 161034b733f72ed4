/*
 * Adds a normal map and its coordinate set to TextureEffect, and keeps them updated, searchable,
 * saved and reported to link visitors. Drawing stays with the inherited techniques; derived
 * effects read the map through its getter. The loaded coordinate set passes through the setter, so
 * a stored value is clamped like any other.
 */
#include "render/NormalmapTextureEffect.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NormalmapTextureEffect, TextureEffect)

NormalmapTextureEffect::NormalmapTextureEffect(const String& name) : NormalmapTextureEffect(name, true)
{
}

NormalmapTextureEffect::NormalmapTextureEffect(const String& name, bool createTechniques)
    : TextureEffect(name, false), m_normalmapTexCoordSet(0)
{
    // Derived effects pass false and build their own list, which keeps the inherited techniques
    // from being added twice.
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
    // TextureEffect's Update is passed over, so the base texture is updated here by hand.
    GeometryNodeEffect::Update(time);
    if (m_texture)
        m_texture->Update(time);
    if (m_normalmap)
        m_normalmap->Update(time);
}

void NormalmapTextureEffect::SetNormalmapTexCoordSet(int32_t set)
{
    m_normalmapTexCoordSet = ClampTexCoordSet(set);
    // Derived passes share this setup, so they too are set up again after a change of set.
    SetupPasses();
}

void NormalmapTextureEffect::ShowSearchParts(ObjectSearch& search)
{
    TextureEffect::ShowSearchParts(search);
    search.Part(m_normalmap);
}

int NormalmapTextureEffect::Save(Stream& stream)
{
    if (TextureEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return SaveSecondTexture(stream, m_normalmap, m_normalmapTexCoordSet);
}

int NormalmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    int32_t set = 0;
    // On failure the coordinate set keeps its former value, but the base fields have already been
    // loaded.
    if (LoadSecondTexture(stream, m_normalmap, set) != 0)
        return 1;
    SetNormalmapTexCoordSet(set);
    return 0;
}

void NormalmapTextureEffect::VisitLinks(LinkVisitor& visitor)
{
    TextureEffect::VisitLinks(visitor);
    visitor.Link(m_normalmap);
}

}
