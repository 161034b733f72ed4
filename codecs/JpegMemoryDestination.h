#ifndef QYX_JPEGMEMORYDESTINATION_H
#define QYX_JPEGMEMORYDESTINATION_H

#include <cstdint>

#include "codecs/JpegLibrary.h"

namespace Qyx
{

// A libjpeg destination that collects the encoded file in one growing block of ours. The
// library's own memory destination frees and replaces its block as it grows and tells the
// caller only at the end, so after an error the caller's pointer is stale; this one keeps
// the block where the caller sees it at every moment.
struct JpegMemoryDestination
{
    // The library's fields (next byte, room left) and hooks; first, so the library's pointer
    // to them is a pointer to the whole destination.
    jpeg_destination_mgr library;
    // Allocated with new[]; the caller frees it with Free, also after an error.
    uint8_t* data;
    uint32_t capacity;
    // Bytes written; set by the library's term_destination, that is, on success only.
    uint32_t size;

    // Empties the destination and makes it the compressor's. It must outlive the compression.
    void Install(j_compress_ptr info);
    void Free();

    // The block never grows past this: the encoded file must fit a stream.
    static const uint32_t MAX_SIZE = 0x7FFFFFFFu;
    static const uint32_t FIRST_CAPACITY = 4096;
};

}

#endif
