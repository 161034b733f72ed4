/*
 * Translates each adapter question into one IDirect3D9 call and, except for the mode count, its
 * HRESULT into a bool. Formats, device types and sample types travel as plain integers holding
 * Direct3D's own enumeration values, so casts suffice in both directions. The calls do not depend
 * on one another's state.
 */
#include "render/d3d9/Direct3D9AdapterQuery.h"

namespace Qyx
{

namespace
{

// The format goes back to a plain integer, which the caller can pass to the other questions
// unchanged.
void CopyMode(const D3DDISPLAYMODE& mode, AdapterQuery::DisplayMode& out)
{
    out.width = mode.Width;
    out.height = mode.Height;
    out.refreshRate = mode.RefreshRate;
    out.format = static_cast<uint32_t>(mode.Format);
}

}

bool Direct3D9AdapterQuery::GetAdapterDisplayMode(DisplayMode& out)
{
    D3DDISPLAYMODE mode = {};
    // On failure out is left untouched, so its contents count only after true.
    if (FAILED(m_direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        return false;
    CopyMode(mode, out);
    return true;
}

uint32_t Direct3D9AdapterQuery::GetAdapterModeCount(uint32_t format)
{
    return m_direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, static_cast<D3DFORMAT>(format));
}

// The index runs from 0 to GetAdapterModeCount(format) - 1; one that Direct3D rejects gives false
// and leaves out as it was.
bool Direct3D9AdapterQuery::EnumAdapterModes(uint32_t format, uint32_t index, DisplayMode& out)
{
    D3DDISPLAYMODE mode = {};
    if (FAILED(m_direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, static_cast<D3DFORMAT>(format), index, &mode)))
        return false;
    CopyMode(mode, out);
    return true;
}

bool Direct3D9AdapterQuery::CheckDeviceType(uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                                            bool windowed)
{
    return SUCCEEDED(m_direct3D->CheckDeviceType(D3DADAPTER_DEFAULT, static_cast<D3DDEVTYPE>(deviceType),
                                                 static_cast<D3DFORMAT>(displayFormat),
                                                 static_cast<D3DFORMAT>(backBufferFormat), windowed ? TRUE : FALSE));
}

bool Direct3D9AdapterQuery::CheckDepthStencilFormat(uint32_t deviceType, uint32_t displayFormat, uint32_t depthFormat)
{
    // Asks whether the format can serve as a depth-stencil surface under this display format,
    // without regard to the back buffer; CheckDepthStencilMatch covers that pairing.
    return SUCCEEDED(m_direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, static_cast<D3DDEVTYPE>(deviceType),
                                                   static_cast<D3DFORMAT>(displayFormat), D3DUSAGE_DEPTHSTENCIL,
                                                   D3DRTYPE_SURFACE, static_cast<D3DFORMAT>(depthFormat)));
}

bool Direct3D9AdapterQuery::CheckDepthStencilMatch(uint32_t deviceType, uint32_t displayFormat,
                                                   uint32_t backBufferFormat, uint32_t depthFormat)
{
    // Success means the depth format can be used together with a render target of the back-buffer
    // format.
    return SUCCEEDED(m_direct3D->CheckDepthStencilMatch(
        D3DADAPTER_DEFAULT, static_cast<D3DDEVTYPE>(deviceType), static_cast<D3DFORMAT>(displayFormat),
        static_cast<D3DFORMAT>(backBufferFormat), static_cast<D3DFORMAT>(depthFormat)));
}

bool Direct3D9AdapterQuery::CheckDeviceMultiSampleType(uint32_t deviceType, uint32_t backBufferFormat, bool windowed,
                                                       uint32_t multiSampleType)
{
    // The quality levels are not used.
    return SUCCEEDED(m_direct3D->CheckDeviceMultiSampleType(
        D3DADAPTER_DEFAULT, static_cast<D3DDEVTYPE>(deviceType), static_cast<D3DFORMAT>(backBufferFormat),
        windowed ? TRUE : FALSE, static_cast<D3DMULTISAMPLE_TYPE>(multiSampleType), nullptr));
}

}
