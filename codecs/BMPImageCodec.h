#ifndef QYX_BMPIMAGECODEC_H
#define QYX_BMPIMAGECODEC_H

#include "codecs/ImageCodec.h"

namespace Qyx
{

// Uncompressed 8- and 24-bit Windows bitmaps: 24 bits load as RGB images, 8 bits as one-byte
// images (colour indices, not looked up).
class BMPImageCodec : public ImageCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    BMPImageCodec();
    ~BMPImageCodec() override;

    int Load(File* file, Image* image) override;
    // Formats 0 and 2.
    int Save(File* file, Image* image) override;
};

}

#endif
