#include "codecs/JpegMemorySource.h"

namespace Qyx
{

namespace
{

const JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (!source->supplied && source->end > source->start)
    {
        source->supplied = TRUE;
        source->library.next_input_byte = source->start;
        source->library.bytes_in_buffer = static_cast<size_t>(source->end - source->start);
        return TRUE;
    }
    // Feeding the block again would hand the library its start marker in mid-scan; a fake
    // end of image lets it finish what it has.
    WARNMS(info, JWRN_JPEG_EOF);
    source->supplied = TRUE;
    source->library.next_input_byte = END_OF_IMAGE;
    source->library.bytes_in_buffer = sizeof(END_OF_IMAGE);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* library = info->src;
    size_t skip = static_cast<size_t>(count);
    // A longer skip leaves nothing; the next read asks FillInputBuffer.
    if (skip > library->bytes_in_buffer)
        skip = library->bytes_in_buffer;
    library->next_input_byte += skip;
    library->bytes_in_buffer -= skip;
}

}

JpegMemorySource* JpegMemorySource::Install(j_decompress_ptr info, const uint8_t* data, uint32_t size)
{
    JpegMemorySource* source = static_cast<JpegMemorySource*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    source->library.init_source = InitSource;
    source->library.fill_input_buffer = FillInputBuffer;
    source->library.skip_input_data = SkipInputData;
    source->library.resync_to_restart = jpeg_resync_to_restart;
    source->library.term_source = TermSource;
    // Nothing in the buffer yet: the first read calls FillInputBuffer.
    source->library.bytes_in_buffer = 0;
    source->library.next_input_byte = nullptr;
    source->start = data;
    source->end = data ? data + size : data;
    source->supplied = FALSE;
    info->src = &source->library;
    return source;
}

}
