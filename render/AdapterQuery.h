#ifndef QYX_ADAPTERQUERY_H
#define QYX_ADAPTERQUERY_H

#include <cstdint>

namespace Qyx
{

// The questions the mode enumeration asks of the default adapter: IDirect3D9 in the
// renderer, a table in tests. Formats, device types and multisample types are Direct3D's
// numbers; every check answers whether the device accepts the combination.
class AdapterQuery
{
public:
    struct DisplayMode
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t refreshRate = 0;
        uint32_t format = 0;
    };

    virtual ~AdapterQuery() {}

    virtual bool GetAdapterDisplayMode(DisplayMode& out) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t format) = 0;
    virtual bool EnumAdapterModes(uint32_t format, uint32_t index, DisplayMode& out) = 0;
    virtual bool CheckDeviceType(uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                                 bool windowed) = 0;
    // CheckDeviceFormat with D3DUSAGE_DEPTHSTENCIL on a surface.
    virtual bool CheckDepthStencilFormat(uint32_t deviceType, uint32_t displayFormat, uint32_t depthFormat) = 0;
    virtual bool CheckDepthStencilMatch(uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat,
                                        uint32_t depthFormat) = 0;
    virtual bool CheckDeviceMultiSampleType(uint32_t deviceType, uint32_t backBufferFormat, bool windowed,
                                            uint32_t multiSampleType) = 0;
};

}

#endif
