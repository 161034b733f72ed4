#ifndef QYX_STRSCENECODEC_H
#define QYX_STRSCENECODEC_H

#include "codecs/SceneCodec.h"

namespace Qyx
{

// Scene files: the engine version that wrote them, then the object stream of the root.
class STRSceneCodec : public SceneCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    STRSceneCodec();

    int Load(File* file, Object** root) override;
    int Save(File* file, Object* root) override;

    // (major * 100 + minor) * 100 + build, in 32-bit two's complement arithmetic.
    static int32_t VersionNumber(const int32_t version[3]);
};

}

#endif
