#ifndef QYX_OBJECTSEARCH_H
#define QYX_OBJECTSEARCH_H

#include <unordered_set>
#include <vector>

#include "core/Object.h"

namespace Qyx
{

// The walk behind FindObjectByName and CollectObjectsOfType. Each object shows the parts the
// walk goes on to (Object::ShowSearchParts); the walk takes them depth first, in the order
// shown, as a recursion over the parts would, but with its own stack and each object once.
// So a deep graph needs no deep call stack, and an object reached along several paths (a
// texture that effects share, a controller listed twice) costs one visit: the walk is linear
// in the objects it reaches, and a collection names each of them once.
class ObjectSearch
{
public:
    static Object* FindByName(Object* root, const String& name);
    static void CollectByType(Object* root, const TypeRecord* type, ObjectArray& out);

    // Whether the walk collects by type; a few parts belong to collections only.
    bool IsCollecting() const { return m_collecting; }
    // A part of the object being shown; null is skipped.
    void Part(Object* part)
    {
        if (part)
            m_pending.push_back(part);
    }

private:
    explicit ObjectSearch(bool collecting) : m_collecting(collecting) {}

    // The next object to look at, each once; null when the walk is done.
    Object* Next();
    // Queues the parts of object so that the first one shown comes next.
    void Expand(Object* object);

    bool m_collecting;
    std::vector<Object*> m_pending;
    std::unordered_set<const Object*> m_seen;
};

}

#endif
