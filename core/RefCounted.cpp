/*
 * Deletes an object when its count falls to exactly 0, so counted objects must come from new.
 */
#include "core/RefCounted.h"

#include "core/Log.h"

namespace Qyx
{

RefCounted::~RefCounted()
{
    if (m_references > 0)
        LogWarning("Удаление объекта, имеющего ссылки. Количество ссылок [%d].", m_references);
}

void RefCounted::Release()
{
    if (--m_references == 0)
        delete this;
}

}
