#ifndef QYX_TGAFORMAT_H
#define QYX_TGAFORMAT_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

class PixelBlock;
class Stream;

// Truevision TGA images of type 2 (raw) and 10 (run-length) with 24 or 32 bits per pixel: an
// 18-byte header, the image ID, then pixels B, G, R(, A), rows from the bottom up unless bit 5
// of the descriptor says top row first. No colour map; a footer after the pixels is ignored.
class TgaFormat
{
public:
    static const uint32_t HEADER_SIZE = 18;
    static const uint8_t TYPE_RAW = 2;
    static const uint8_t TYPE_RUN_LENGTH = 10;
    static const uint8_t DESCRIPTOR_TOP_ORIGIN = 0x20;
    // What Save writes: top row first, eight attribute bits.
    static const uint8_t SAVED_DESCRIPTOR = 0x28;
    static const int32_t MAX_EDGE = 0xFFFF;

    // Reads the image that starts at offset in the data; on success offset moves past its
    // pixel data. 0 success, also for a cut image (its missing pixels zero, one warning); 1 an
    // unsupported or corrupt image, one whose data cannot hold half its picture, or no memory.
    // Nothing else is logged.
    static int DecodeImage(const uint8_t* data, uint32_t size, uint32_t& offset, const String& name,
        PixelBlock& out);
    static int Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out);

    // The bytes EncodeImage writes, or 0 for a size that a TGA header cannot hold.
    static uint32_t GetEncodedSize(int32_t format, int32_t width, int32_t height);
    // Writes header and pixels (top row first, B, G, R(, A)) into target, which holds
    // GetEncodedSize bytes. The format is 0 or 1.
    static void EncodeImage(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
        uint8_t* target);

    // Appends a whole file to out: 0 success; 1 no pixels or a size a TGA cannot hold; 2 no
    // memory; 3 a format other than 0 and 1.
    static int Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out);
};

}

#endif
