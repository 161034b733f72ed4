#ifndef QYX_DEVICEPACKING_H
#define QYX_DEVICEPACKING_H

#include <cstdint>

#include "core/ColorRGBA.h"

namespace Qyx
{

// The byte layouts the device takes, made from the engine's data: 32-bit colours, 16-bit
// indices, image rows in a locked texture level, and the gamma ramp.
class DevicePacking
{
public:
    static const int32_t GAMMA_RAMP_SIZE = 256;

    // ARGB, alpha in the top byte; each channel clamped to 0..1 (NaN to 0), times 255 and
    // truncated.
    static uint32_t PackColor(const ColorRGBA& color);
    static void PackColors(const ColorRGBA* colors, int32_t count, uint32_t* out);

    // The low 16 bits of each index.
    static void PackIndices16(const int32_t* indices, int32_t count, uint16_t* out);

    // Copies an image (rows bottom row first, R G B [A] bytes, no gap) into a locked texture
    // level (rows top row first, pitch bytes apart): RGB to B G R 255, RGBA to B G R A, one
    // byte as it is. The picture's bottom row ends up at the bottom of the texture. False,
    // copying nothing, for an unknown format or a bad size.
    static bool CopyImageToLevel(const uint8_t* pixels, int32_t width, int32_t height, int32_t imageFormat,
                                 uint8_t* destination, int32_t pitch);

    // Entry i = 200 x offset + 256 x i, clamped to 0..65535; the same ramp for all three
    // channels.
    static void GammaRamp(int32_t offset, uint16_t ramp[GAMMA_RAMP_SIZE]);

    // A float's bit pattern, as float render states take it.
    static uint32_t FloatBits(float value);
};

}

#endif
