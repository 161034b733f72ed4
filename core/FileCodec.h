#ifndef QYX_FILECODEC_H
#define QYX_FILECODEC_H

#include "core/Codec.h"

namespace Qyx
{

class Directory;

// A codec that turns an archive file into a directory tree of memory files and back.
class FileCodec : public Codec
{
public:
    explicit FileCodec(const String& name = String()) : Codec(name) {}

    int32_t GetKind() const final { return CODEC_FILE; }

    // The tree goes to root (no parent; the caller owns it). 0 on success; on failure root
    // is left as it was.
    virtual int Load(File* file, Directory** root, const String* password) = 0;
    virtual int Save(File* file, Directory* root, const String* password) = 0;
};

}

#endif
