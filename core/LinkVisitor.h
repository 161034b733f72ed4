#ifndef QYX_LINKVISITOR_H
#define QYX_LINKVISITOR_H

#include <cstdint>

#include "core/Array.h"
#include "core/Pointer.h"

namespace Qyx
{

class Object;

// A walk over the references that objects hold to other engine objects (Object::VisitLinks).
// The visitor keeps every object it is shown alive in its list; a dropping visitor also makes
// each object give the link up. Taking a graph apart that way is the only release of graphs
// that hold themselves alive: a camera aimed at its own ancestor, a skin under one of its
// own bones.
class LinkVisitor
{
public:
    explicit LinkVisitor(bool dropping);

    bool IsDropping() const { return m_dropping; }

    // Notes an object (null is skipped).
    void Visit(Object* object);

    template <typename T>
    void Link(Pointer<T>& link)
    {
        Visit(link.Get());
        if (m_dropping)
            link = nullptr;
    }

    template <typename T>
    void Links(Array<Pointer<T>>& links)
    {
        for (int32_t i = 0; i < links.GetCount(); ++i)
            Visit(links[i].Get());
        if (m_dropping)
            links.RemoveAll();
    }

    // Everything noted so far, in order; objects linked more than once appear more than once.
    int32_t GetCount() const { return m_found.GetCount(); }
    Object* Get(int32_t index) const { return m_found[index].Get(); }

private:
    LinkVisitor(const LinkVisitor&) = delete;
    LinkVisitor& operator=(const LinkVisitor&) = delete;

    bool m_dropping;
    Array<Pointer<Object>> m_found;
};

// Takes apart everything reachable from root: each object gives up its links, and what
// nobody else holds is destroyed. For a graph that is done with (a scene at its end); an
// object that something else still holds stays alive, without its links.
void ReleaseObjectGraph(Object* root);

// Holds the root of an object graph and releases the whole graph (ReleaseObjectGraph) when it
// lets go: for a loaded graph, which may hold itself alive (a water node named by its own
// reflection controller).
class GraphHolder
{
public:
    explicit GraphHolder(Object* root = nullptr);
    ~GraphHolder();

    // Releases the graph held so far and holds root's.
    void Reset(Object* root = nullptr);
    Object* Get() const { return m_root.Get(); }
    operator Object*() const { return m_root.Get(); }
    Object* operator->() const { return m_root.Get(); }

private:
    GraphHolder(const GraphHolder&) = delete;
    GraphHolder& operator=(const GraphHolder&) = delete;

    Pointer<Object> m_root;
};

}

#endif
