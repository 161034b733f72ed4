#ifndef QYX_JPEGMEMORYSOURCE_H
#define QYX_JPEGMEMORYSOURCE_H

#include <cstdint>

#include "codecs/JpegLibrary.h"

namespace Qyx
{

// A libjpeg data source over one block of memory (a whole file's data). The library gets the
// block once; asked for more, it gets an end-of-image marker and the library's warning.
struct JpegMemorySource
{
    // The library's fields (next byte, bytes left) and hooks; first, so the library's pointer
    // to them is a pointer to the whole source.
    jpeg_source_mgr library;
    const JOCTET* start;
    const JOCTET* end;
    boolean supplied;

    // Allocates the source from the decompressor's permanent pool and installs it. The block
    // must outlive the decompression.
    static JpegMemorySource* Install(j_decompress_ptr info, const uint8_t* data, uint32_t size);
};

}

#endif
