/*
 * Starts a query with a count of zero and has its owning renderer, if any, release it on
 * destruction.
 */
#include "render/OcclusionQuery.h"

#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(OcclusionQuery, Object)

OcclusionQuery::OcclusionQuery()
    : Object(String()), m_visiblePixels(0)
{
}

OcclusionQuery::~OcclusionQuery()
{
    Renderer* owner = GetOwner();
    if (owner)
        owner->ReleaseQuery(this);
}

}
