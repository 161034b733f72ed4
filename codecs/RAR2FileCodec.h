#ifndef QYX_RAR2FILECODEC_H
#define QYX_RAR2FILECODEC_H

#include "core/FileCodec.h"

namespace Qyx
{

// Turns a RAR 2.0 archive into a directory tree of memory files, one per member.
class RAR2FileCodec : public FileCodec
{
    QYX_DECLARE_CODEC_MODULE()

public:
    RAR2FileCodec();

    int Load(File* file, Directory** root, const String* password) override;
    // Archives cannot be written: an empty file is made.
    int Save(File* file, Directory* root, const String* password) override;

};

}

#endif
