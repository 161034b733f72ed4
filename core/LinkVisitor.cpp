#include "core/LinkVisitor.h"

#include "core/Object.h"

namespace Qyx
{

LinkVisitor::LinkVisitor(bool dropping) : m_dropping(dropping), m_found(64, 64)
{
}

void LinkVisitor::Visit(Object* object)
{
    if (!object)
        return;
    // Doubled when full: a walk over a large scene stays linear.
    if (m_found.GetCount() == m_found.GetCapacity())
        m_found.Reserve(2 * m_found.GetCapacity());
    m_found.Append(Pointer<Object>(object));
}

void ReleaseObjectGraph(Object* root)
{
    if (!root)
        return;
    // Held by the list until the end; an object met again has nothing left to give up.
    LinkVisitor visitor(true);
    visitor.Visit(root);
    for (int32_t i = 0; i < visitor.GetCount(); ++i)
        visitor.Get(i)->VisitLinks(visitor);
}

GraphHolder::GraphHolder(Object* root) : m_root(root)
{
}

GraphHolder::~GraphHolder()
{
    ReleaseObjectGraph(m_root);
}

void GraphHolder::Reset(Object* root)
{
    if (m_root == root)
        return;
    ReleaseObjectGraph(m_root);
    m_root = root;
}

}
