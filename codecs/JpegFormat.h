#ifndef QYX_JPEGFORMAT_H
#define QYX_JPEGFORMAT_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

class PixelBlock;
class Stream;

// JPEG through libjpeg (6b interface): greyscale files decode to one-byte pixels, colour files
// to R, G, B; images encode as baseline JPEG of quality 50.
class JpegFormat
{
public:
    static const int QUALITY = 50;
    // What the library may take for its own buffers (progressive files keep every
    // coefficient): a small file that claims a huge picture cannot exhaust the machine.
    static const long MAX_LIBRARY_MEMORY = 512L * 1024L * 1024L;
    // The largest picture an arithmetic-coded file may claim (its data can be tiny whatever
    // its size): the largest texture most Direct3D 9 devices take.
    static constexpr uint64_t MAX_ARITHMETIC_PIXELS = 8192u * 8192u;

    // 0 success, also for a file cut short (the rows its data never reached are zero, with one
    // warning); 1 a decoding error (logged by the error hook), a component count other than 1
    // and 3, or a header that claims more than the data can hold (for an arithmetic-coded
    // file: more than MAX_ARITHMETIC_PIXELS); 2 no memory for the pixels.
    // Nothing else is logged.
    static int Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out);

    // Appends a whole file to out: 0 success; 1 no pixels, a bad size or an encoding error;
    // 2 no memory; 3 a format other than 0 and 2.
    static int Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out);
};

}

#endif
