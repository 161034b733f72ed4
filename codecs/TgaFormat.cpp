/*
 * Converts between TGA bytes and the image layout, whose rows run from the bottom up in R, G, B
 * order. DecodeImage checks the header, weighs the claimed size against the data left, and only
 * then allocates; raw pixels are converted straight from the data when complete, while cut or
 * run-length ones are first gathered in the block and converted in place. Encode goes the other
 * way: GetEncodedSize vets the dimensions, EncodeImage fills a buffer of that size, and one Write
 * sends it out. ToImageOrder serves both directions.
 */
#include "codecs/TgaFormat.h"

#include <cstring>
#include <new>

#include "codecs/ImageFileMessages.h"
#include "codecs/LittleEndian.h"
#include "codecs/PixelBlock.h"
#include "core/Stream.h"

namespace Qyx
{

namespace
{

// Run-length pixels, cut where the picture is full. position advances past what was read.
// Returns the pixels filled: fewer than pixelCount when the data end first.
uint32_t DecodeRunLength(const uint8_t* data, uint32_t size, uint32_t& position, uint32_t bytesPerPixel,
    uint8_t* target, uint32_t pixelCount)
{
    uint32_t filled = 0;
    while (filled < pixelCount)
    {
        if (position >= size)
            return filled;
        uint8_t header = data[position++];
        // The low seven bits hold the count less one: 0x82 is one pixel repeated 3 times, 0x02 is
        // 3 raw pixels.
        uint32_t count = static_cast<uint32_t>(header & 0x7F) + 1;
        // Keeps the writes inside the target; raw pixels beyond the cut are left unread.
        if (count > pixelCount - filled)
            count = pixelCount - filled;
        if (header & 0x80)
        {
            // position never passes size, so the subtraction cannot wrap. A run whose pixel is
            // incomplete fills nothing.
            if (size - position < bytesPerPixel)
                return filled;
            const uint8_t* pixel = data + position;
            position += bytesPerPixel;
            for (uint32_t i = 0; i < count; ++i)
            {
                std::memcpy(target, pixel, bytesPerPixel);
                target += bytesPerPixel;
            }
        }
        else
        {
            // A cut raw packet still gives its whole pixels.
            uint32_t held = (size - position) / bytesPerPixel;
            // With 10 bytes left, 3-byte pixels and a count of 5, held is 3: 9 bytes are copied
            // and decoding ends.
            bool cut = count > held;
            if (cut)
                count = held;
            uint32_t bytes = count * bytesPerPixel;
            std::memcpy(target, data + position, bytes);
            position += bytes;
            target += bytes;
            // Going on would read the odd bytes of a broken pixel as a packet header.
            if (cut)
                return filled + count;
        }
        filled += count;
    }
    return filled;
}

// A four-byte pixel B, G, R, A read as one little-endian word, with bytes 0 and 2 exchanged:
// word by word the loops below run several pixels at once.
inline uint32_t SwapRedBlueWord(uint32_t pixel)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");
    // 0x40302010 becomes 0x40102030: the mask keeps the bytes 0x40 and 0x20, and the shifts
    // exchange 0x30 and 0x10.
    return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

void SwapRedBlue(uint8_t* row, size_t rowBytes, uint32_t bytesPerPixel)
{
    if (bytesPerPixel == 4)
    {
        for (size_t i = 0; i < rowBytes; i += 4)
        {
            uint32_t pixel;
            // Copied rather than cast, because the row need not be aligned for a 32-bit word.
            std::memcpy(&pixel, row + i, 4);
            pixel = SwapRedBlueWord(pixel);
            std::memcpy(row + i, &pixel, 4);
        }
        return;
    }
    for (size_t i = 0; i < rowBytes; i += bytesPerPixel)
    {
        uint8_t blue = row[i];
        row[i] = row[i + 2];
        row[i + 2] = blue;
    }
}

// File pixels B, G, R(, A) to image pixels R, G, B(, A); with reverse the rows are turned
// over as well. source and target may be the same buffer.
void ToImageOrder(const uint8_t* source, uint8_t* target, int32_t width, int32_t height,
    uint32_t bytesPerPixel, bool reverse)
{
    size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    // The plain loop below would overwrite rows it has not read yet if it turned a buffer over
    // onto itself.
    if (source == target && reverse)
    {
        // In place: exchange row pairs from both ends, then convert both.
        for (int32_t low = 0, high = height - 1; low <= high; ++low, --high)
        {
            uint8_t* a = target + static_cast<size_t>(low) * rowBytes;
            uint8_t* b = target + static_cast<size_t>(high) * rowBytes;
            // With an odd height the middle row meets itself. It must be converted once, since a
            // second exchange would undo the first: a height of 3 gives the pairs 0 and 2, then 1
            // and 1.
            if (a != b)
            {
                for (size_t i = 0; i < rowBytes; ++i)
                {
                    uint8_t t = a[i];
                    a[i] = b[i];
                    b[i] = t;
                }
                SwapRedBlue(b, rowBytes, bytesPerPixel);
            }
            SwapRedBlue(a, rowBytes, bytesPerPixel);
        }
        return;
    }
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* s = source + static_cast<size_t>(row) * rowBytes;
        uint8_t* t = target + static_cast<size_t>(reverse ? height - 1 - row : row) * rowBytes;
        if (bytesPerPixel == 4)
        {
            for (size_t i = 0; i < rowBytes; i += 4)
            {
                uint32_t pixel;
                std::memcpy(&pixel, s + i, 4);
                pixel = SwapRedBlueWord(pixel);
                std::memcpy(t + i, &pixel, 4);
            }
        }
        else
        {
            for (size_t i = 0; i < rowBytes; i += 3)
            {
                // Saved first because t may be the same row as s, and the next line would then
                // destroy it.
                uint8_t blue = s[i];
                t[i] = s[i + 2];
                t[i + 1] = s[i + 1];
                t[i + 2] = blue;
            }
        }
    }
}

}

// Reads one picture at offset and, on success, moves offset past the bytes it used. A refusal
// returns 1, with offset unchanged and out empty; a failed allocation counts as one too. A picture
// cut short but believable is a success.
int TgaFormat::DecodeImage(const uint8_t* data, uint32_t size, uint32_t& offset, const String& name,
    PixelBlock& out)
{
    out.Free();
    // The order matters: offset > size is ruled out before size - offset is computed, which would
    // wrap otherwise.
    if (!data || offset > size || size - offset < HEADER_SIZE)
        return 1;
    const uint8_t* header = data + offset;
    uint8_t idLength = header[0];
    uint8_t type = header[2];
    int32_t width = ReadLittle16(header + 12);
    int32_t height = ReadLittle16(header + 14);
    uint8_t depth = header[16];
    // Image rows start at the bottom, so a picture stored from the top has to be turned over.
    bool topOrigin = (header[17] & DESCRIPTOR_TOP_ORIGIN) != 0;

    int32_t format;
    if (depth == 24)
        format = PixelBlock::FORMAT_RGB;
    else if (depth == 32)
        format = PixelBlock::FORMAT_RGBA;
    else
        return 1;
    if (type != TYPE_RAW && type != TYPE_RUN_LENGTH)
        return 1;

    // The edges come from 16-bit fields, so they are 0 to 65535; ComputeSize refuses a zero edge
    // or too large a product.
    uint32_t imageSize = PixelBlock::ComputeSize(format, width, height);
    if (imageSize == 0)
        return 1;
    uint32_t bytesPerPixel = static_cast<uint32_t>(PixelBlock::GetBytesPerPixel(format));
    uint32_t pixelCount = imageSize / bytesPerPixel;

    // An ID field that reaches the end of the data is not skipped.
    uint32_t position = offset + HEADER_SIZE;
    // Added in 64 bits, since the sum could wrap for data close to 4 GB.
    if (static_cast<uint64_t>(position) + idLength < size)
        position += idLength;

    // A cut file gives the whole pixels it holds; the rest stay zero.
    uint32_t left = size - position;
    if (type == TYPE_RAW)
    {
        // 100 x 100 pixels of 24 bits claim 30000 bytes, so at least 15000 must be there.
        if (!PixelBlock::IsClaimBelievable(imageSize, left))
            return 1;
        if (out.Allocate(format, width, height) != 0)
            return 1;
        if (left >= imageSize)
        {
            ToImageOrder(data + position, out.GetData(), width, height, bytesPerPixel, topOrigin);
            offset = position + imageSize;
            return 0;
        }
        // Rounded down to whole pixels: 10 bytes at 3 a pixel give 9.
        uint32_t held = left / bytesPerPixel * bytesPerPixel;
        std::memcpy(out.GetData(), data + position, held);
        std::memset(out.GetData() + held, 0, imageSize - held);
        ToImageOrder(out.GetData(), out.GetData(), width, height, bytesPerPixel, topOrigin);
        LogTruncatedImageFile(name);
        // A cut picture uses up the data, a broken last pixel included.
        offset = size;
        return 0;
    }

    // A packet of 1 + bytesPerPixel bytes stands for at most 128 pixels.
    if (!PixelBlock::IsClaimBelievable(pixelCount, (static_cast<uint64_t>(left) / (1 + bytesPerPixel) + 1) * 128))
        return 1;
    if (out.Allocate(format, width, height) != 0)
        return 1;
    uint32_t filled = DecodeRunLength(data, size, position, bytesPerPixel, out.GetData(), pixelCount);
    if (filled < pixelCount)
    {
        // The new buffer is not cleared by its allocation, so the part without pixels has to be.
        std::memset(out.GetData() + static_cast<size_t>(filled) * bytesPerPixel, 0,
            static_cast<size_t>(pixelCount - filled) * bytesPerPixel);
        LogTruncatedImageFile(name);
    }
    // Packets are decoded as one run of pixels regardless of row ends, so the rows are turned over
    // once the picture is filled.
    ToImageOrder(out.GetData(), out.GetData(), width, height, bytesPerPixel, topOrigin);
    offset = position;
    return 0;
}

// For a file with a single picture at its start; bytes after the picture are ignored.
int TgaFormat::Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out)
{
    uint32_t offset = 0;
    return DecodeImage(data, size, offset, name, out);
}

// Returns 0 for what cannot be saved. The edges are limited because EncodeImage narrows them to
// 16-bit header fields.
uint32_t TgaFormat::GetEncodedSize(int32_t format, int32_t width, int32_t height)
{
    if (width > MAX_EDGE || height > MAX_EDGE)
        return 0;
    uint32_t imageSize = PixelBlock::ComputeSize(format, width, height);
    if (imageSize == 0 || imageSize > 0xFFFFFFFFu - HEADER_SIZE)
        return 0;
    return imageSize + HEADER_SIZE;
}

// Checks nothing: the caller has had a nonzero GetEncodedSize for the same arguments, and target
// holds that many bytes.
void TgaFormat::EncodeImage(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
    uint8_t* target)
{
    uint32_t bytesPerPixel = static_cast<uint32_t>(PixelBlock::GetBytesPerPixel(format));
    std::memset(target, 0, HEADER_SIZE);
    target[2] = TYPE_RAW;
    WriteLittle16(target + 12, static_cast<uint16_t>(width));
    WriteLittle16(target + 14, static_cast<uint16_t>(height));
    target[16] = static_cast<uint8_t>(8 * bytesPerPixel);
    target[17] = SAVED_DESCRIPTOR;
    // The exchange of bytes 0 and 2 is its own inverse, so the decoder's conversion serves.
    ToImageOrder(pixels, target + HEADER_SIZE, width, height, bytesPerPixel, true);
}

// Returns 3 for another pixel format, 1 for null pixels or refused dimensions, 2 without memory,
// otherwise the result of Write.
int TgaFormat::Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out)
{
    if (format != PixelBlock::FORMAT_RGB && format != PixelBlock::FORMAT_RGBA)
        return 3;
    uint32_t size = GetEncodedSize(format, width, height);
    if (!pixels || size == 0)
        return 1;
    uint8_t* file = new (std::nothrow) uint8_t[size];
    if (!file)
        return 2;
    EncodeImage(pixels, format, width, height, file);
    int result = out.Write(file, size);
    delete[] file;
    return result;
}

}
