#ifndef QYX_TGAIMAGECODEC_H
#define QYX_TGAIMAGECODEC_H

#include "codecs/ImageCodec.h"

namespace Qyx
{

// TGA files of types 2 and 10 with 24 or 32 bits: RGB or RGBA images. Save writes type 2,
// top row first.
class TGAImageCodec : public ImageCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    TGAImageCodec();
    ~TGAImageCodec() override;

    int Load(File* file, Image* image) override;
    // Formats 0 and 1; 2 when there is no memory for the output.
    int Save(File* file, Image* image) override;
};

}

#endif
