#ifndef QYX_SCENECODEC_H
#define QYX_SCENECODEC_H

#include "core/Codec.h"

namespace Qyx
{

class Object;

// A codec that reads and writes a whole object graph behind its own file header.
class SceneCodec : public Codec
{
public:
    explicit SceneCodec(const String& name = String()) : Codec(name) {}

    int32_t GetKind() const final { return CODEC_SCENE; }

    // root receives a plain pointer: the caller takes the reference.
    virtual int Load(File* file, Object** root) = 0;
    virtual int Save(File* file, Object* root) = 0;
};

}

#endif
