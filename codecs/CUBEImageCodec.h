#ifndef QYX_CUBEIMAGECODEC_H
#define QYX_CUBEIMAGECODEC_H

#include "codecs/ImageCodec.h"

namespace Qyx
{

// Cube maps: six TGA images back to back in one file, loaded into a VolumeImage of depth 6.
class CUBEImageCodec : public ImageCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    CUBEImageCodec();
    ~CUBEImageCodec() override;

    // 3 also for an image that is not a VolumeImage (only it has a depth).
    int Load(File* file, Image* image) override;
    // A VolumeImage of depth 6 and format 0 or 1; 1 for any other image, 3 for another format.
    int Save(File* file, Image* image) override;
};

}

#endif
