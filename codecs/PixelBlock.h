#ifndef QYX_PIXELBLOCK_H
#define QYX_PIXELBLOCK_H

#include <cstdint>

namespace Qyx
{

// The pixels of one picture in the image layout: rows from the bottom row upwards with no
// padding, R, G, B (format 0), R, G, B, A (format 1) or one byte (format 2) per pixel; depth
// slices of that layout follow one another. Decoders fill a block and the codec hands its
// buffer to the image only when the whole file was read, so a refused file changes nothing.
class PixelBlock
{
public:
    enum Format
    {
        FORMAT_RGB = 0,
        FORMAT_RGBA = 1,
        FORMAT_BYTE = 2
    };

    // The largest block an image can count (its data size is an int).
    static const uint32_t MAX_SIZE = 0x7FFFFFFFu;

    // 3, 4 or 1; 0 for a format without pixels.
    static int32_t GetBytesPerPixel(int32_t format);

    // Bytes of width x height x depth pixels; 0 when a dimension is below 1, the format has
    // no pixels or the count passes MAX_SIZE.
    static uint32_t ComputeSize(int32_t format, int32_t width, int32_t height, int32_t depth = 1);

    // A cut file still loads, its missing pixels zero, when its data could hold at least half
    // of what its header claims, counted in the densest coding its format has; a header that
    // claims more is a corrupt one, refused before anything is allocated for it.
    static bool IsClaimBelievable(uint64_t claimed, uint64_t held) { return claimed / 2 <= held; }

    PixelBlock();
    ~PixelBlock();

    // 0 success, 1 a size that ComputeSize refuses, 2 no memory. A block held before is freed.
    int Allocate(int32_t format, int32_t width, int32_t height, int32_t depth = 1);

    // Gives the buffer (allocated with new[]) to the caller and empties the block.
    uint8_t* Release();
    void Free();

    int32_t GetFormat() const { return m_format; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetDepth() const { return m_depth; }
    int32_t GetBytesPerPixel() const { return GetBytesPerPixel(m_format); }
    uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }

private:
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    int32_t m_format;
    int32_t m_width;
    int32_t m_height;
    int32_t m_depth;
    uint8_t* m_data;
    uint32_t m_size;
};

}

#endif
