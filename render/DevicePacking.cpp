/*
 * Converts engine values into the layouts the device reads, with no state of its own and no device
 * calls. The caller supplies both buffers and must size them for the counts it passes, since the
 * array loops check nothing. Colour arrays go through PackColor one by one, so single colours and
 * arrays round alike. Only the image copy can refuse its input, and it does so before it writes
 * its first byte.
 */
#include "render/DevicePacking.h"

#include <cstring>

#include "scene/Image.h"

namespace Qyx
{

namespace
{

uint32_t PackChannel(float value)
{
    // The negated test also catches NaN.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Truncation keeps 255 for values of 1 and above: 0.5 gives 127.5 and becomes 127, 0.999
    // becomes 254.
    return static_cast<uint32_t>(value * 255.0f);
}

}

uint32_t DevicePacking::PackColor(const ColorRGBA& color)
{
    return (PackChannel(color.a) << 24) | (PackChannel(color.r) << 16) | (PackChannel(color.g) << 8) |
           PackChannel(color.b);
}

void DevicePacking::PackColors(const ColorRGBA* colors, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = PackColor(colors[i]);
}

void DevicePacking::PackIndices16(const int32_t* indices, int32_t count, uint16_t* out)
{
    // Indices above 65535 wrap rather than fail: 65536 becomes 0, and -1 becomes 65535.
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint16_t>(static_cast<uint32_t>(indices[i]) & 0xFFFFu);
}

bool DevicePacking::CopyImageToLevel(const uint8_t* pixels, int32_t width, int32_t height, int32_t imageFormat,
                                     uint8_t* destination, int32_t pitch)
{
    const int32_t bytesPerPixel = Image::GetBytesPerPixel(imageFormat);
    if (!pixels || !destination || bytesPerPixel == 0 || width <= 0 || height <= 0)
        return false;
    const int32_t texelSize = bytesPerPixel == 1 ? 1 : 4;
    // Three-byte pixels widen to four, so an RGB image 5 wide has 15-byte source rows but needs a
    // pitch of at least 20.
    if (pitch < width * texelSize)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int32_t r = 0; r < height; ++r)
    {
        const uint8_t* source = pixels + static_cast<size_t>(r) * rowBytes;
        // Flips the rows: with height 4, source row 0 lands in row 3 of the level.
        uint8_t* row = destination + static_cast<size_t>(height - 1 - r) * static_cast<size_t>(pitch);
        if (bytesPerPixel == 1)
        {
            std::memcpy(row, source, rowBytes);
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* in = source + x * bytesPerPixel;
            uint8_t* out = row + x * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = bytesPerPixel == 4 ? in[3] : 255;
        }
    }
    return true;
}

void DevicePacking::GammaRamp(int32_t offset, uint16_t ramp[GAMMA_RAMP_SIZE])
{
    for (int32_t i = 0; i < GAMMA_RAMP_SIZE; ++i)
    {
        // The sum is 64-bit so that a large offset cannot overflow before the clamp. Offset 10 at
        // entry 255 gives 2000 + 65280 = 67280, stored as 65535.
        int64_t value = 200 * static_cast<int64_t>(offset) + 256 * static_cast<int64_t>(i);
        if (value < 0)
            value = 0;
        if (value > 65535)
            value = 65535;
        ramp[i] = static_cast<uint16_t>(value);
    }
}

uint32_t DevicePacking::FloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer; 1.0f gives 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}
