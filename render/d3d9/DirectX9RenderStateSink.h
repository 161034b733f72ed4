/*
 * Connects state-writing code to a Direct3D 9 device through the RenderStateSink interface, so
 * that code needs no Direct3D types.
 */
#ifndef QYX_DIRECTX9RENDERSTATESINK_H
#define QYX_DIRECTX9RENDERSTATESINK_H

#include <d3d9.h>

#include "render/RenderStateSink.h"

namespace Qyx
{

// Hands a RenderStateBlock's states to the device (inside a state-block recording).
class DirectX9RenderStateSink : public RenderStateSink
{
public:
    explicit DirectX9RenderStateSink(IDirect3DDevice9* device) : m_device(device) {}

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void SetMaterial(const ColorRGBA& diffuse, const ColorRGBA& ambient, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float power) override;

private:
    // The sink takes no reference of its own, so the device has to be non-null and outlive its use
    // here.
    IDirect3DDevice9* m_device;
};

}

#endif
