#ifndef QYX_JPGIMAGECODEC_H
#define QYX_JPGIMAGECODEC_H

#include "codecs/ImageCodec.h"

namespace Qyx
{

// JPEG through libjpeg: greyscale files load as one-byte images, colour files as RGB images;
// Save writes baseline JPEG of quality 50.
class JPGImageCodec : public ImageCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    JPGImageCodec();
    ~JPGImageCodec() override;

    // Also 2 when there is no memory for the pixels.
    int Load(File* file, Image* image) override;
    // Formats 0 (colour) and 2 (greyscale).
    int Save(File* file, Image* image) override;
};

}

#endif
