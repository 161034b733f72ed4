#ifndef QYX_BMPFORMAT_H
#define QYX_BMPFORMAT_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

class PixelBlock;
class Stream;

// Uncompressed Windows bitmaps of 8 and 24 bits: a 54-byte header, pixel rows from the bottom
// row up, each padded to four bytes, 24-bit pixels stored B, G, R. 8-bit values are kept as
// one-byte pixels; the colour table is skipped, never applied.
class BmpFormat
{
public:
    static const uint32_t HEADER_SIZE = 54;
    static const uint32_t PIXELS_PER_METRE = 3780;

    // 0 success, also for a cut file (its missing pixels zero, one warning); 1 an unsupported
    // or corrupt file, one whose data cannot hold half its picture, or no memory. name is the
    // file's name for the log; nothing else is logged.
    static int Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out);

    // Appends a whole file to out: 0 success; 1 no pixels or a size a file cannot hold; 2 no
    // memory; 3 a format other than 0 and 2.
    static int Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out);
};

}

#endif
