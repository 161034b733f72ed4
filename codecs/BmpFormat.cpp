/*
 * Converts between whole BMP files held in memory and unpadded pixel rows, keeping the bottom-up
 * row order in both directions. Decode checks the header fields, then the claimed size against the
 * bytes present, and only then allocates and copies row by row, so a refused file costs no pixel
 * memory. Encode builds the full file in one buffer and hands it to the stream in a single write.
 * Both swap red and blue in 24-bit pixels and copy 8-bit rows unchanged.
 */
#include "codecs/BmpFormat.h"

#include <cstring>
#include <new>

#include "codecs/ImageFileMessages.h"
#include "codecs/LittleEndian.h"
#include "codecs/PixelBlock.h"
#include "core/Stream.h"

namespace Qyx
{

int BmpFormat::Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out)
{
    out.Free();
    // The header reads below end at byte 34 at the latest, so this one size test covers them.
    if (!data || size < HEADER_SIZE)
        return 1;

    uint32_t offset = ReadLittle32(data + 10);
    int32_t width = static_cast<int32_t>(ReadLittle32(data + 18));
    int32_t height = static_cast<int32_t>(ReadLittle32(data + 22));
    uint16_t bitsPerPixel = ReadLittle16(data + 28);
    uint32_t compression = ReadLittle32(data + 30);

    // The rows start at the offset; one inside the header or past the data cannot be reached.
    if (offset < HEADER_SIZE || offset > size)
        return 1;

    int32_t format;
    if (bitsPerPixel == 8)
        format = PixelBlock::FORMAT_BYTE;
    else if (bitsPerPixel == 24)
        format = PixelBlock::FORMAT_RGB;
    else
        return 1;

    // Run-length and bit-field files would be read as raw rows.
    if (compression != 0)
        return 1;

    // Top-down files (negative height) and empty or oversized pictures are refused.
    if (PixelBlock::ComputeSize(format, width, height) == 0)
        return 1;

    uint32_t bytesPerPixel = static_cast<uint32_t>(PixelBlock::GetBytesPerPixel(format));
    uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    // Rounds up to a multiple of four: 5 RGB pixels take 15 bytes and are stored as 16, so 3 rows
    // need 16 * 2 + 15 = 47 bytes.
    uint64_t paddedRowBytes = (rowBytes + 3) & ~static_cast<uint64_t>(3);
    // The last row's padding may be missing; its pixels may not.
    uint64_t needed = paddedRowBytes * static_cast<uint64_t>(height - 1) + rowBytes;
    // Cannot wrap, since an offset past size was refused above.
    uint64_t held = size - offset;
    if (!PixelBlock::IsClaimBelievable(needed, held))
        return 1;

    if (out.Allocate(format, width, height) != 0)
        return 1;

    // A cut file gives the whole pixels it holds; the rest stay zero.
    const uint8_t* source = data + offset;
    uint8_t* target = out.GetData();
    bool cut = false;
    for (int32_t row = 0; row < height; ++row)
    {
        uint64_t left = held;
        // Whole pixels only: with 8 of 15 bytes left, 8 / 3 gives 2 pixels, the remaining 9 target
        // bytes are zeroed and later rows get a count of 0.
        uint64_t count = (left < rowBytes ? left : rowBytes) / bytesPerPixel;
        if (count < static_cast<uint64_t>(width))
            cut = true;
        if (format == PixelBlock::FORMAT_RGB)
        {
            for (uint64_t x = 0; x < count; ++x)
            {
                target[3 * x] = source[3 * x + 2];
                target[3 * x + 1] = source[3 * x + 1];
                target[3 * x + 2] = source[3 * x];
            }
        }
        else
        {
            std::memcpy(target, source, static_cast<size_t>(count));
        }
        std::memset(target + count * bytesPerPixel, 0, static_cast<size_t>(rowBytes - count * bytesPerPixel));
        target += rowBytes;
        // Stepping by at most what is left keeps source within the data and held from wrapping
        // below zero when the last padding is missing or the file is cut.
        uint64_t step = left < paddedRowBytes ? left : paddedRowBytes;
        source += step;
        held -= step;
    }
    if (cut)
        LogTruncatedImageFile(name);
    return 0;
}

int BmpFormat::Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out)
{
    if (format != PixelBlock::FORMAT_RGB && format != PixelBlock::FORMAT_BYTE)
        return 3;
    if (!pixels || PixelBlock::ComputeSize(format, width, height) == 0)
        return 1;

    uint32_t bytesPerPixel = static_cast<uint32_t>(PixelBlock::GetBytesPerPixel(format));
    uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    uint64_t paddedRowBytes = (rowBytes + 3) & ~static_cast<uint64_t>(3);
    uint64_t imageSize = paddedRowBytes * static_cast<uint64_t>(height);
    // The size field and the buffer length are 32-bit, so the sum is tested in 64 bits before it
    // is narrowed.
    if (imageSize + HEADER_SIZE > 0xFFFFFFFFu)
        return 1;
    uint32_t fileSize = static_cast<uint32_t>(imageSize + HEADER_SIZE);

    uint8_t* file = new (std::nothrow) uint8_t[fileSize];
    if (!file)
        return 2;
    // Fields not set below, such as compression at byte 30, stay zero, and Decode accepts no other
    // value there. The pixel area needs no clearing because the loop writes all of it, padding
    // included.
    std::memset(file, 0, HEADER_SIZE);
    file[0] = 'B';
    file[1] = 'M';
    WriteLittle32(file + 2, fileSize);
    WriteLittle32(file + 10, HEADER_SIZE);
    WriteLittle32(file + 14, 40);
    WriteLittle32(file + 18, static_cast<uint32_t>(width));
    WriteLittle32(file + 22, static_cast<uint32_t>(height));
    WriteLittle16(file + 26, 1);
    WriteLittle16(file + 28, static_cast<uint16_t>(8 * bytesPerPixel));
    WriteLittle32(file + 34, static_cast<uint32_t>(imageSize));
    WriteLittle32(file + 38, PIXELS_PER_METRE);
    WriteLittle32(file + 42, PIXELS_PER_METRE);

    const uint8_t* source = pixels;
    uint8_t* target = file + HEADER_SIZE;
    for (int32_t row = 0; row < height; ++row)
    {
        if (format == PixelBlock::FORMAT_RGB)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target += 3;
                source += 3;
            }
        }
        else
        {
            std::memcpy(target, source, static_cast<size_t>(rowBytes));
            target += rowBytes;
            source += rowBytes;
        }
        for (uint64_t pad = rowBytes; pad < paddedRowBytes; ++pad)
            *target++ = 0;
    }

    int result = out.Write(file, fileSize);
    delete[] file;
    return result;
}

}
