#ifndef QYX_IMAGEFILEMESSAGES_H
#define QYX_IMAGEFILEMESSAGES_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

// The one warning an image decoder gives: a cut file, loaded with its missing pixels zero.
void LogTruncatedImageFile(const String& name);

}

#endif
