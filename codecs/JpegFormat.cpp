#include "codecs/JpegFormat.h"

#include <cstdlib>
#include <cstring>

#include "codecs/ImageFileMessages.h"
#include "codecs/JpegErrorManager.h"
#include "codecs/JpegMemoryDestination.h"
#include "codecs/JpegMemorySource.h"
#include "codecs/PixelBlock.h"
#include "core/Stream.h"

namespace Qyx
{

namespace
{

// Rows handed to the library per call.
const int32_t ROW_BATCH = 16;

// The library leaves its error hook by longjmp, so the functions below keep nothing with a
// destructor in their frames, and every value the error path needs lives outside them.
struct DecodeJob
{
    const uint8_t* data;
    uint32_t size;
    const String* name;
    PixelBlock* out;
};

int Truncated(jpeg_decompress_struct* info, DecodeJob* job)
{
    LogTruncatedImageFile(*job->name);
    jpeg_destroy_decompress(info);
    job->out->Free();
    return 1;
}

int DecodeWithLibrary(DecodeJob* job)
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // A failure inside jpeg_create_decompress must find no stray memory manager to destroy.
    std::memset(&info, 0, sizeof(info));
    info.err = error.Setup();
    if (setjmp(error.jump))
    {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        job->out->Free();
        return 1;
    }

    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = JpegFormat::MAX_LIBRARY_MEMORY;
    JpegMemorySource* source = JpegMemorySource::Install(&info, job->data, job->size);
    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);

    int32_t format;
    if (info.out_color_components == 1)
        format = PixelBlock::FORMAT_BYTE;
    else if (info.out_color_components == 3)
        format = PixelBlock::FORMAT_RGB;
    else
    {
        jpeg_destroy_decompress(&info);
        return 1;
    }

    int32_t width = static_cast<int32_t>(info.output_width);
    int32_t height = static_cast<int32_t>(info.output_height);
    int result = job->out->Allocate(format, width, height);
    if (result != 0)
    {
        if (result == 1)
            LogBadImageSize(*job->name, width, height);
        jpeg_destroy_decompress(&info);
        return result;
    }

    // Multi-scan files are read whole here; when their data end early, scans are missing.
    jpeg_start_decompress(&info);
    if (source->exhausted || error.hitMarker)
        return Truncated(&info, job);

    // The picture's top row goes to the image's last row: each scan line is decoded straight
    // into its place, bottom-up.
    uint8_t* pixels = job->out->GetData();
    size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(info.output_components);
    JSAMPROW rows[ROW_BATCH];
    while (info.output_scanline < info.output_height)
    {
        JDIMENSION first = info.output_scanline;
        JDIMENSION count = info.output_height - first;
        if (count > static_cast<JDIMENSION>(ROW_BATCH))
            count = ROW_BATCH;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + static_cast<size_t>(info.output_height - 1 - (first + i)) * rowBytes;
        jpeg_read_scanlines(&info, rows, count);
        // When a scan's data end early (the file's end, or a marker in their midst) the
        // library makes up grey rows for the rest of the picture; they are not the picture,
        // and a small file may claim a huge one. Running out only while reading ahead for
        // the end marker loses nothing.
        if (error.hitMarker)
            return Truncated(&info, job);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

struct EncodeJob
{
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t components;
    // The encoded file; the caller frees it, whether the library finished or not.
    JpegMemoryDestination destination;
};

int EncodeWithLibrary(EncodeJob* job)
{
    jpeg_compress_struct info;
    JpegErrorManager error;
    std::memset(&info, 0, sizeof(info));
    info.err = error.Setup();
    if (setjmp(error.jump))
    {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        return error.library.msg_code == JERR_OUT_OF_MEMORY ? 2 : 1;
    }

    jpeg_create_compress(&info);
    job->destination.Install(&info);
    info.image_width = static_cast<JDIMENSION>(job->width);
    info.image_height = static_cast<JDIMENSION>(job->height);
    info.input_components = job->components;
    info.in_color_space = job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, JpegFormat::QUALITY, TRUE);
    jpeg_start_compress(&info, TRUE);

    // The image's rows run bottom-up; the file's top-down, so rows are taken from the end.
    size_t rowBytes = static_cast<size_t>(job->width) * static_cast<size_t>(job->components);
    JSAMPROW rows[ROW_BATCH];
    while (info.next_scanline < info.image_height)
    {
        JDIMENSION first = info.next_scanline;
        JDIMENSION count = info.image_height - first;
        if (count > static_cast<JDIMENSION>(ROW_BATCH))
            count = ROW_BATCH;
        for (JDIMENSION i = 0; i < count; ++i)
        {
            // The library only reads its input rows.
            rows[i] = const_cast<JSAMPROW>(job->pixels +
                static_cast<size_t>(info.image_height - 1 - (first + i)) * rowBytes);
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

}

int JpegFormat::Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out)
{
    out.Free();
    DecodeJob job = {data, size, &name, &out};
    return DecodeWithLibrary(&job);
}

int JpegFormat::Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, Stream& out)
{
    if (format != PixelBlock::FORMAT_RGB && format != PixelBlock::FORMAT_BYTE)
        return 3;
    if (!pixels || PixelBlock::ComputeSize(format, width, height) == 0)
        return 1;

    // One-byte images are greyscale: one component, one byte per sample.
    EncodeJob job = {pixels, width, height, PixelBlock::GetBytesPerPixel(format), {}};
    int result = EncodeWithLibrary(&job);
    if (result == 0)
        result = out.Write(job.destination.data, job.destination.size);
    job.destination.Free();
    return result;
}

}
