#ifndef QYX_JPEGREFERENCE_H
#define QYX_JPEGREFERENCE_H

#include <cstdint>
#include <string>

#include "tests/codecs/CodecTestSupport.h"

namespace QyxCodecTest
{

// The JPEG library driven plainly, as the oracle of the codec's own use of it. Pixels are
// top-down, as the library sees them. Errors end the test program (the library's default).
struct JpegPicture
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;
    Bytes pixels;
};

// colorSpace: 1 greyscale, 3 RGB, 4 CMYK (libjpeg's J_COLOR_SPACE values JCS_GRAYSCALE,
// JCS_RGB, JCS_CMYK).
Bytes EncodeJpegReference(const Bytes& topDown, int32_t width, int32_t height, int32_t colorSpace, int quality,
    bool progressive, bool arithmetic = false);
// The encoding of the old save path: defaults, the quality with baseline tables, through a
// stdio file.
Bytes EncodeJpegThroughStdio(const Bytes& topDown, int32_t width, int32_t height, int32_t components,
    int quality, const std::string& scratchPath);
JpegPicture DecodeJpegReference(const Bytes& file);
bool IsProgressiveJpeg(const Bytes& file);

int JpegEofWarningCode();
int JpegNoSoiErrorCode();
int JpegTooBigErrorCode();

}

#endif
