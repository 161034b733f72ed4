/*
 * Reads and writes six TGA images as one block of six slices, using TgaFormat for each face.
 * Decode lets the first face fix the format and size of the whole block, and frees the block when
 * a later face is missing, refused or different. Encode reuses one buffer, since the six encoded
 * faces have the same length.
 */
#include "codecs/CubeFormat.h"

#include <cstring>
#include <new>

#include "codecs/PixelBlock.h"
#include "codecs/TgaFormat.h"
#include "core/Stream.h"

namespace Qyx
{

int CubeFormat::Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out)
{
    uint32_t offset = 0;
    PixelBlock face;
    for (int32_t i = 0; i < FACE_COUNT; ++i)
    {
        if (offset >= size)
        {
            out.Free();
            return 1;
        }
        // The loop never moves the offset itself; it relies on DecodeImage to advance it past the
        // face just read.
        if (TgaFormat::DecodeImage(data, size, offset, name, face) != 0)
        {
            out.Free();
            return 1;
        }
        if (i == 0)
        {
            if (out.Allocate(face.GetFormat(), face.GetWidth(), face.GetHeight(), FACE_COUNT) != 0)
                return 1;
        }
        else if (face.GetFormat() != out.GetFormat() || face.GetWidth() != out.GetWidth() ||
                 face.GetHeight() != out.GetHeight())
        {
            out.Free();
            return 1;
        }
        // Face i starts at i times the face size: with 2 x 2 RGB faces of 12 bytes, face 3 goes to
        // byte 36.
        std::memcpy(out.GetData() + static_cast<size_t>(i) * face.GetSize(), face.GetData(), face.GetSize());
    }
    return 0;
}

int CubeFormat::Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
    int32_t depth, Stream& out)
{
    if (format != PixelBlock::FORMAT_RGB && format != PixelBlock::FORMAT_RGBA)
        return 3;
    uint32_t faceFileSize = TgaFormat::GetEncodedSize(format, width, height);
    if (!pixels || depth != FACE_COUNT || faceFileSize == 0 ||
        PixelBlock::ComputeSize(format, width, height, FACE_COUNT) == 0)
    {
        return 1;
    }
    uint32_t faceSize = PixelBlock::ComputeSize(format, width, height);

    uint8_t* file = new (std::nothrow) uint8_t[faceFileSize];
    if (!file)
        return 2;
    int result = 0;
    // Stops at the first failed write; faces already written stay in the stream.
    for (int32_t i = 0; i < FACE_COUNT && result == 0; ++i)
    {
        TgaFormat::EncodeImage(pixels + static_cast<size_t>(i) * faceSize, format, width, height, file);
        result = out.Write(file, faceFileSize);
    }
    delete[] file;
    return result;
}

}
