/*
 * Forwards render, stage, sampler and material states straight to the Direct3D 9 device. State
 * numbers are cast unchanged, so the values a caller passes must equal Direct3D's own.
 */
#include "render/d3d9/DirectX9RenderStateSink.h"

namespace Qyx
{

void DirectX9RenderStateSink::SetRenderState(uint32_t state, uint32_t value)
{
    m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

void DirectX9RenderStateSink::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    m_device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
}

void DirectX9RenderStateSink::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    m_device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value);
}

namespace
{

D3DCOLORVALUE ToColorValue(const ColorRGBA& color)
{
    D3DCOLORVALUE value;
    value.r = color.r;
    value.g = color.g;
    value.b = color.b;
    value.a = color.a;
    return value;
}

}

void DirectX9RenderStateSink::SetMaterial(const ColorRGBA& diffuse, const ColorRGBA& ambient,
                                          const ColorRGBA& specular, const ColorRGBA& emissive, float power)
{
    // The structure starts uninitialised, so each of its five members has to be set before the
    // call. SetMaterial copies it, which lets it live on the stack.
    D3DMATERIAL9 material;
    material.Diffuse = ToColorValue(diffuse);
    material.Ambient = ToColorValue(ambient);
    material.Specular = ToColorValue(specular);
    material.Emissive = ToColorValue(emissive);
    material.Power = power;
    m_device->SetMaterial(&material);
}

}
