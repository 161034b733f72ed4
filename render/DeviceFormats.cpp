/*
 * Translates between the renderer's bit counts and Direct3D's format numbers, using lookups that
 * keep no state. Video modes and depth settings map to formats, and the two Get methods map
 * formats back to bits. Combinations without a format give DFMT_UNKNOWN, which callers have to
 * check for. The three tables hold exactly the known formats that the matching lookups can return.
 */
#include "render/DeviceFormats.h"

#include "scene/Image.h"

namespace Qyx
{

const uint32_t DeviceFormats::DISPLAY_FORMATS[DISPLAY_FORMAT_COUNT] = {
    DFMT_X8R8G8B8, DFMT_X1R5G5B5, DFMT_R5G6B5, DFMT_A2R10G10B10};

const uint32_t DeviceFormats::BACK_BUFFER_FORMATS[BACK_BUFFER_FORMAT_COUNT] = {
    DFMT_A8R8G8B8, DFMT_X8R8G8B8, DFMT_A2R10G10B10, DFMT_R5G6B5, DFMT_A1R5G5B5, DFMT_X1R5G5B5};

const uint32_t DeviceFormats::DEPTH_STENCIL_FORMATS[DEPTH_STENCIL_FORMAT_COUNT] = {
    DFMT_D24S8, DFMT_D24X4S4, DFMT_D15S1, DFMT_D24X8, DFMT_D32, DFMT_D16};

// Green decides only between the 16-bit formats without alpha: 5 bits select X1R5G5B5, and any
// other count selects R5G6B5. At 32 bits, green is ignored.
uint32_t DeviceFormats::BackBufferFormat(const VideoMode& mode)
{
    if (mode.colorBits == 16)
    {
        if (mode.alphaBits == 0)
            return mode.greenBits == 5 ? DFMT_X1R5G5B5 : DFMT_R5G6B5;
        if (mode.alphaBits == 1)
            return DFMT_A1R5G5B5;
    }
    else if (mode.colorBits == 32)
    {
        if (mode.alphaBits == 0)
            return DFMT_X8R8G8B8;
        if (mode.alphaBits == 2)
            return DFMT_A2R10G10B10;
        if (mode.alphaBits == 8)
            return DFMT_A8R8G8B8;
    }
    return DFMT_UNKNOWN;
}

// Differs from BackBufferFormat where alpha is dropped, as a display mode has no such channel: 32
// bits with 8 alpha gives X8R8G8B8 here but A8R8G8B8 there. The 2-bit alpha format stays the same
// in both.
uint32_t DeviceFormats::DisplayFormat(const VideoMode& mode)
{
    if (mode.colorBits == 16)
    {
        if (mode.alphaBits == 0)
            return mode.greenBits == 5 ? DFMT_X1R5G5B5 : DFMT_R5G6B5;
        if (mode.alphaBits == 1)
            return DFMT_X1R5G5B5;
    }
    else if (mode.colorBits == 32)
    {
        if (mode.alphaBits == 0 || mode.alphaBits == 8)
            return DFMT_X8R8G8B8;
        if (mode.alphaBits == 2)
            return DFMT_A2R10G10B10;
    }
    return DFMT_UNKNOWN;
}

// Only exact pairs match, with no rounding to a near format: 24 and 8 give D24S8, while 16 and 8
// give DFMT_UNKNOWN.
uint32_t DeviceFormats::DepthStencilFormat(int32_t depthBits, int32_t stencilBits)
{
    if (depthBits == 15 && stencilBits == 1)
        return DFMT_D15S1;
    if (depthBits == 16 && stencilBits == 0)
        return DFMT_D16;
    if (depthBits == 24 && stencilBits == 0)
        return DFMT_D24X8;
    if (depthBits == 24 && stencilBits == 4)
        return DFMT_D24X4S4;
    if (depthBits == 24 && stencilBits == 8)
        return DFMT_D24S8;
    if (depthBits == 32 && stencilBits == 0)
        return DFMT_D32;
    return DFMT_UNKNOWN;
}

// Reverses BackBufferFormat: A1R5G5B5 gives 16, 5 and 1, which lead back to A1R5G5B5. On false the
// outputs keep their old values. A format added to one method needs its counterpart in the other.
bool DeviceFormats::GetBackBufferBits(uint32_t format, int32_t& colorBits, int32_t& greenBits, int32_t& alphaBits)
{
    switch (format)
    {
    case DFMT_A8R8G8B8: colorBits = 32; greenBits = 8; alphaBits = 8; return true;
    case DFMT_X8R8G8B8: colorBits = 32; greenBits = 8; alphaBits = 0; return true;
    case DFMT_A2R10G10B10: colorBits = 32; greenBits = 10; alphaBits = 2; return true;
    case DFMT_R5G6B5: colorBits = 16; greenBits = 6; alphaBits = 0; return true;
    case DFMT_A1R5G5B5: colorBits = 16; greenBits = 5; alphaBits = 1; return true;
    case DFMT_X1R5G5B5: colorBits = 16; greenBits = 5; alphaBits = 0; return true;
    default: return false;
    }
}

// The same kind of reverse for DepthStencilFormat, also leaving the outputs alone on false.
bool DeviceFormats::GetDepthStencilBits(uint32_t format, int32_t& depthBits, int32_t& stencilBits)
{
    switch (format)
    {
    case DFMT_D24S8: depthBits = 24; stencilBits = 8; return true;
    case DFMT_D24X4S4: depthBits = 24; stencilBits = 4; return true;
    case DFMT_D15S1: depthBits = 15; stencilBits = 1; return true;
    case DFMT_D24X8: depthBits = 24; stencilBits = 0; return true;
    case DFMT_D32: depthBits = 32; stencilBits = 0; return true;
    case DFMT_D16: depthBits = 16; stencilBits = 0; return true;
    default: return false;
    }
}

uint32_t DeviceFormats::MultiSampleTypeAt(int32_t index)
{
    if (index <= 0 || index >= MULTISAMPLE_COUNT)
        return DMULTISAMPLE_NONE;
    // Direct3D numbers these types by sample count, and 1 is its non-maskable type. Adding one
    // skips that: index 1 gives 2 samples, index 3 gives 4.
    return static_cast<uint32_t>(index + 1);
}

uint32_t DeviceFormats::MultiSampleType(int32_t samples)
{
    // Sample counts of 0 and 1 both end as no multisampling, and 4 becomes index 3 and then type
    // 4.
    return MultiSampleTypeAt(samples - 1);
}

uint32_t DeviceFormats::TextureFormat(int32_t imageFormat)
{
    switch (imageFormat)
    {
    // RGB images get a texel of four bytes, as TexelSize reports, so their three-byte pixels
    // cannot be copied across as one block.
    case IMAGE_FORMAT_RGB: return DFMT_X8R8G8B8;
    case IMAGE_FORMAT_RGBA: return DFMT_A8R8G8B8;
    case IMAGE_FORMAT_BYTE: return DFMT_A8;
    default: return DFMT_UNKNOWN;
    }
}

// Bytes per texel for the formats TextureFormat can return. Zero means unknown, so test it before
// using it as a divisor or to size a row.
int32_t DeviceFormats::TexelSize(uint32_t format)
{
    switch (format)
    {
    case DFMT_X8R8G8B8:
    case DFMT_A8R8G8B8:
        return 4;
    case DFMT_A8:
        return 1;
    default:
        return 0;
    }
}

uint32_t DeviceFormats::IndexFormat(uint32_t maxVertexIndex)
{
    return maxVertexIndex > 65536u ? DFMT_INDEX32 : DFMT_INDEX16;
}

}
