/*
 * Puts IDirect3D9 behind the AdapterQuery interface, so that mode enumeration works with integers
 * and bools and needs no Direct3D types. An instance keeps nothing but the interface pointer;
 * answers are asked afresh on each call.
 */
#ifndef QYX_DIRECT3D9ADAPTERQUERY_H
#define QYX_DIRECT3D9ADAPTERQUERY_H

#include <d3d9.h>

#include "render/AdapterQuery.h"

namespace Qyx
{

// The mode enumeration's questions, answered by IDirect3D9 for the default adapter.
class Direct3D9AdapterQuery : public AdapterQuery
{
public:
    explicit Direct3D9AdapterQuery(IDirect3D9* direct3D) : m_direct3D(direct3D) {}

    bool GetAdapterDisplayMode(DisplayMode& out) override;
    uint32_t GetAdapterModeCount(uint32_t format) override;
    bool EnumAdapterModes(uint32_t format, uint32_t index, DisplayMode& out) override;
    bool CheckDeviceType(uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                         bool windowed) override;
    bool CheckDepthStencilFormat(uint32_t deviceType, uint32_t displayFormat, uint32_t depthFormat) override;
    bool CheckDepthStencilMatch(uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                                uint32_t depthFormat) override;
    bool CheckDeviceMultiSampleType(uint32_t deviceType, uint32_t backBufferFormat, bool windowed,
                                    uint32_t multiSampleType) override;

private:
    // Held without AddRef or Release: it must be non-null and stay alive as long as questions are
    // asked.
    IDirect3D9* m_direct3D;
};

}

#endif
