#include "codecs/JpegFormat.h"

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

// Rows from this one on (top-down) were never in the file: the first scan's data ended in the
// iMCU row before them. A later scan that ends early only leaves the picture less refined.
JDIMENSION FirstMissingRow(const jpeg_decompress_struct& info, const JpegErrorManager& error)
{
    if (!error.dataEnded || error.endScan != 1 || error.endRow >= info.total_iMCU_rows)
        return info.output_height;
    JDIMENSION rowsPerIMCURow = static_cast<JDIMENSION>(info.max_v_samp_factor) * DCTSIZE;
    JDIMENSION first = (error.endRow + 1) * rowsPerIMCURow;
    return first < info.output_height ? first : info.output_height;
}

// The smallest Huffman code is one bit, and every block of a component is coded at least
// once: a Huffman-coded file has at least one bit per 8 x 8 block of its largest component.
// Arithmetic coding spends a small fraction of a bit on a flat block (2048 x 2048 pixels of
// one colour take 214 bytes), so there the data bound nothing and the picture's size alone
// is held to a limit.
bool IsClaimBelievable(const jpeg_decompress_struct& info, uint32_t size)
{
    if (info.arith_code)
        return static_cast<uint64_t>(info.output_width) * info.output_height <= JpegFormat::MAX_ARITHMETIC_PIXELS;
    uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
    {
        const jpeg_component_info& component = info.comp_info[i];
        uint64_t count = static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks;
        if (count > blocks)
            blocks = count;
    }
    return PixelBlock::IsClaimBelievable(blocks, static_cast<uint64_t>(size) * 8);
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
    JpegMemorySource::Install(&info, job->data, job->size);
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

    // A small file that claims a huge picture gets neither the library's buffers (made when
    // decompression starts) nor the pixels.
    int32_t width = static_cast<int32_t>(info.output_width);
    int32_t height = static_cast<int32_t>(info.output_height);
    if (PixelBlock::ComputeSize(format, width, height) == 0 || !IsClaimBelievable(info, job->size))
    {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    int result = job->out->Allocate(format, width, height);
    if (result != 0)
    {
        jpeg_destroy_decompress(&info);
        return result;
    }

    // Multi-scan files are read whole here.
    jpeg_start_decompress(&info);

    // The picture's top row goes to the image's last row: each scan line is decoded straight
    // into its place, bottom-up.
    uint8_t* pixels = job->out->GetData();
    size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(info.output_components);
    JSAMPROW rows[ROW_BATCH];
    // Where the data end early the library makes up grey rows for the rest; they are not the
    // picture, so decoding stops there and the rest stays zero.
    while (info.output_scanline < FirstMissingRow(info, error))
    {
        JDIMENSION first = info.output_scanline;
        JDIMENSION count = info.output_height - first;
        if (count > static_cast<JDIMENSION>(ROW_BATCH))
            count = ROW_BATCH;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + static_cast<size_t>(info.output_height - 1 - (first + i)) * rowBytes;
        jpeg_read_scanlines(&info, rows, count);
    }
    JDIMENSION missing = FirstMissingRow(info, error);
    if (missing < info.output_height)
        std::memset(pixels, 0, static_cast<size_t>(info.output_height - missing) * rowBytes);
    // Running out only while looking for the end marker loses nothing.
    if (error.dataEnded && error.endRow < info.total_iMCU_rows)
    {
        LogTruncatedImageFile(*job->name);
        jpeg_destroy_decompress(&info);
        return 0;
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
