#ifndef QYX_RARMEMORYARCHIVE_H
#define QYX_RARMEMORYARCHIVE_H

#include <cstdint>

namespace Qyx
{

// An archive held in memory. The caller owns the bytes; the reader moves the offset.
struct RarMemoryArchive
{
    const uint8_t* data;
    uint32_t size;
    uint32_t offset;
};

}

#endif
