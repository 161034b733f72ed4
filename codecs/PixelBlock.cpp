/*
 * Sizes, allocates and gives up one heap buffer of pixels. Allocate drops the old buffer first,
 * has ComputeSize vet the dimensions and records them once the memory is there, so a failed call
 * leaves an empty block. The buffer leaves through Release, which makes the caller its owner, or
 * through Free, which the destructor calls too.
 */
#include "codecs/PixelBlock.h"

#include <new>

namespace Qyx
{

int32_t PixelBlock::GetBytesPerPixel(int32_t format)
{
    switch (format)
    {
    case FORMAT_RGB:
        return 3;
    case FORMAT_RGBA:
        return 4;
    case FORMAT_BYTE:
        return 1;
    default:
        return 0;
    }
}

uint32_t PixelBlock::ComputeSize(int32_t format, int32_t width, int32_t height, int32_t depth)
{
    int32_t bytesPerPixel = GetBytesPerPixel(format);
    if (bytesPerPixel == 0 || width < 1 || height < 1 || depth < 1)
        return 0;
    // Each factor is below 2^31, so the products are checked one at a time in 64 bits.
    uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(bytesPerPixel);
    if (size > MAX_SIZE)
        return 0;
    size *= static_cast<uint64_t>(height);
    // 40000 x 20000 RGBA stops here: 160000 bytes a row pass, but 3200000000 for the picture do
    // not.
    if (size > MAX_SIZE)
        return 0;
    size *= static_cast<uint64_t>(depth);
    if (size > MAX_SIZE)
        return 0;
    return static_cast<uint32_t>(size);
}

PixelBlock::PixelBlock()
    : m_format(FORMAT_RGB), m_width(0), m_height(0), m_depth(0), m_data(nullptr), m_size(0)
{
}

PixelBlock::~PixelBlock()
{
    Free();
}

int PixelBlock::Allocate(int32_t format, int32_t width, int32_t height, int32_t depth)
{
    Free();
    uint32_t size = ComputeSize(format, width, height, depth);
    if (size == 0)
        return 1;
    m_data = new (std::nothrow) uint8_t[size];
    if (!m_data)
        return 2;
    m_format = format;
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_size = size;
    return 0;
}

uint8_t* PixelBlock::Release()
{
    uint8_t* data = m_data;
    m_data = nullptr;
    m_size = 0;
    m_width = 0;
    m_height = 0;
    m_depth = 0;
    return data;
}

// Safe to repeat, since the pointer is nulled; m_format keeps its last value, as it does in
// Release.
void PixelBlock::Free()
{
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_width = 0;
    m_height = 0;
    m_depth = 0;
}

}
