/*
 * Both searches share one loop: seed the stack with the root, pop an object, test it, then stack
 * its parts.
 */
#include "core/ObjectSearch.h"

#include <algorithm>

namespace Qyx
{

Object* ObjectSearch::Next()
{
    while (!m_pending.empty())
    {
        Object* object = m_pending.back();
        m_pending.pop_back();
        // Checked on popping, not on pushing, so an object queued twice is visited at its earliest
        // depth-first place.
        if (m_seen.insert(object).second)
            return object;
    }
    return nullptr;
}

void ObjectSearch::Expand(Object* object)
{
    size_t first = m_pending.size();
    object->ShowSearchParts(*this);
    // Popping takes from the back, so parts shown as A, B, C become C, B, A; entries before first
    // keep their order.
    std::reverse(m_pending.begin() + static_cast<std::ptrdiff_t>(first), m_pending.end());
}

Object* ObjectSearch::FindByName(Object* root, const String& name)
{
    ObjectSearch search(false);
    search.Part(root);
    while (Object* object = search.Next())
    {
        if (object->GetName() == name)
            return object;
        search.Expand(object);
    }
    return nullptr;
}

void ObjectSearch::CollectByType(Object* root, const TypeRecord* type, ObjectArray& out)
{
    ObjectSearch search(true);
    search.Part(root);
    while (Object* object = search.Next())
    {
        if (type && object->GetType()->DerivesFrom(*type))
            out.Append(object);
        search.Expand(object);
    }
}

}
