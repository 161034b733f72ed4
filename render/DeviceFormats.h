#ifndef QYX_DEVICEFORMATS_H
#define QYX_DEVICEFORMATS_H

#include <cstdint>

#include "render/VideoMode.h"

namespace Qyx
{

// Direct3D 9's numbers for the formats the renderer chooses (D3DFORMAT and D3DMULTISAMPLE_TYPE),
// so that the choices can be made and tested without the device headers. The Windows build
// checks every number against <d3d9.h>.
enum DeviceFormat : uint32_t
{
    DFMT_UNKNOWN = 0,
    DFMT_A8R8G8B8 = 21,
    DFMT_X8R8G8B8 = 22,
    DFMT_R5G6B5 = 23,
    DFMT_X1R5G5B5 = 24,
    DFMT_A1R5G5B5 = 25,
    DFMT_A8 = 28,
    DFMT_A2R10G10B10 = 35,
    DFMT_D32 = 71,
    DFMT_D15S1 = 73,
    DFMT_D24S8 = 75,
    DFMT_D24X8 = 77,
    DFMT_D24X4S4 = 79,
    DFMT_D16 = 80,
    DFMT_INDEX16 = 101,
    DFMT_INDEX32 = 102
};

enum DeviceMultiSample : uint32_t
{
    DMULTISAMPLE_NONE = 0
    // 2 to 16 samples are the numbers 2 to 16.
};

// The mappings between video modes and device formats, and the candidate lists that the
// mode enumeration walks, in their order.
class DeviceFormats
{
public:
    static const int32_t DISPLAY_FORMAT_COUNT = 4;
    static const int32_t BACK_BUFFER_FORMAT_COUNT = 6;
    static const int32_t DEPTH_STENCIL_FORMAT_COUNT = 6;
    // None, then 2 to 16 samples: index m stands for m + 1 samples.
    static const int32_t MULTISAMPLE_COUNT = 16;

    static const uint32_t DISPLAY_FORMATS[DISPLAY_FORMAT_COUNT];
    static const uint32_t BACK_BUFFER_FORMATS[BACK_BUFFER_FORMAT_COUNT];
    static const uint32_t DEPTH_STENCIL_FORMATS[DEPTH_STENCIL_FORMAT_COUNT];

    // Formats for a mode; DFMT_UNKNOWN for a combination the tables do not list.
    static uint32_t BackBufferFormat(const VideoMode& mode);
    static uint32_t DisplayFormat(const VideoMode& mode);
    static uint32_t DepthStencilFormat(int32_t depthBits, int32_t stencilBits);

    // The inverse tables: false (and nothing written) for a format they do not list.
    static bool GetBackBufferBits(uint32_t format, int32_t& colorBits, int32_t& greenBits, int32_t& alphaBits);
    static bool GetDepthStencilBits(uint32_t format, int32_t& depthBits, int32_t& stencilBits);

    // Multisample type of candidate index m, and of a mode's sample count (anything outside
    // 2 to 16 is no multisampling, so a bad count never reads past the list).
    static uint32_t MultiSampleTypeAt(int32_t index);
    static uint32_t MultiSampleType(int32_t samples);

    // Texture format for an ImageFormat: RGB, RGBA and one byte; DFMT_UNKNOWN otherwise.
    static uint32_t TextureFormat(int32_t imageFormat);
    // Bytes a texel of a texture format takes in a locked level (0 for the others).
    static int32_t TexelSize(uint32_t format);

    // Index format for the device's largest vertex index.
    static uint32_t IndexFormat(uint32_t maxVertexIndex);
};

}

#endif
