#ifndef QYX_RENDERSTATESINK_H
#define QYX_RENDERSTATESINK_H

#include <cstdint>

#include "core/ColorRGBA.h"

namespace Qyx
{

// Where a RenderStateBlock writes its device states: the Direct3D 9 renderer forwards them
// to the device while it records a state block; tests keep them. States and values are
// Direct3D 9's numbers (RenderStateValues.h); a float state is its 32-bit pattern.
class RenderStateSink
{
public:
    virtual ~RenderStateSink() {}

    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual void SetMaterial(const ColorRGBA& diffuse, const ColorRGBA& ambient, const ColorRGBA& specular,
                             const ColorRGBA& emissive, float power) = 0;
};

}

#endif
