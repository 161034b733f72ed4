#ifndef QYX_IMAGEFILEMESSAGES_H
#define QYX_IMAGEFILEMESSAGES_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

// The warnings every image decoder gives for a corrupt file, worded once.
void LogTruncatedImageFile(const String& name);
void LogBadImageSize(const String& name, int32_t width, int32_t height);

}

#endif
