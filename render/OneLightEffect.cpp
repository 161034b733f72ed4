/*
 * Joins a texture effect and a light reference into one object by running each operation on the
 * base first and on the light second. The order is part of the stream format, so Save and Load
 * must agree on it. The template bodies live here and are compiled for the three bases named at
 * the end.
 */
#include "render/OneLightEffect.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTextureEffect.h"
#include "render/TextureEffect.h"

namespace Qyx
{

template <class Base>
int OneLightEffect<Base>::Save(Stream& stream)
{
    if (Base::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", this->m_name.GetText(), this->m_id);
        return 1;
    }
    if (LightReference::Save(stream) != 0)
    {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", this->m_name.GetText(), this->m_id);
        return 1;
    }
    return 0;
}

template <class Base>
int OneLightEffect<Base>::Load(Stream& stream)
{
    if (Base::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", this->m_id);
        return 1;
    }
    // The light is read only after the base record has loaded in full, as the stream position
    // depends on it.
    if (LightReference::Load(stream) != 0)
    {
        LogError("Невозможно загрузить источник света. ID[%d] Имя[%s]", this->m_id, this->m_name.GetText());
        return 1;
    }
    return 0;
}

template <class Base>
void OneLightEffect<Base>::ShowSearchParts(ObjectSearch& search)
{
    Base::ShowSearchParts(search);
    LightReference::ShowSearchParts(search);
}

template <class Base>
void OneLightEffect<Base>::VisitLinks(LinkVisitor& visitor)
{
    Base::VisitLinks(visitor);
    VisitLight(visitor);
}

// Another base needs its own line here; otherwise its methods would be missing at link time.
template class OneLightEffect<TextureEffect>;
template class OneLightEffect<LightmapTextureEffect>;
template class OneLightEffect<NormalmapTextureEffect>;

}
