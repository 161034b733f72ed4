#ifndef QYX_OCCLUSIONQUERY_H
#define QYX_OCCLUSIONQUERY_H

#include <cstdint>

#include "core/Object.h"
#include "render/RendererResource.h"

namespace Qyx
{

// Counts the pixels that pass the depth test between the renderer's BeginQuery and
// EndQuery; the renderer writes the count.
class OcclusionQuery : public Object, public RendererResource
{
    QYX_DECLARE_CLASS(OcclusionQuery)

public:
    OcclusionQuery();
    ~OcclusionQuery() override;

    uint32_t GetVisiblePixels() const { return m_visiblePixels; }
    void SetVisiblePixels(uint32_t count) { m_visiblePixels = count; }

private:
    uint32_t m_visiblePixels;
};

QYX_REGISTER_CLASS(OcclusionQuery)

}

#endif
