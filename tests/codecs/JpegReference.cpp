/*
 * Runs the JPEG library through its plain call sequence to give the tests results to compare the
 * codec with. Both encoders share one compression routine and differ in where the bytes go: a
 * memory buffer, or a stdio file that is read back and removed. Decoding and the check for
 * progressive files read from memory, the latter stopping after the header. An error manager is
 * set before each library object is created, because creation can already report an error.
 */
#include "tests/codecs/JpegReference.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace QyxCodecTest
{

namespace
{

void Compress(jpeg_compress_struct& info, const Bytes& topDown, int32_t width, int32_t height, int32_t colorSpace,
    int quality, bool progressive, bool arithmetic = false)
{
    int32_t components = colorSpace == JCS_GRAYSCALE ? 1 : colorSpace == JCS_CMYK ? 4 : 3;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
    // The defaults depend on in_color_space, so it is set before this call. The call also resets
    // the coding settings, so quality, progression and arithmetic coding have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // The library moves next_scanline on with each row written, which ends the loop. It only
        // reads the row; the cast is there because its interface takes a non-const pointer.
        JSAMPROW row = const_cast<JSAMPROW>(topDown.data() +
            static_cast<size_t>(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}

Bytes EncodeJpegReference(const Bytes& topDown, int32_t width, int32_t height, int32_t colorSpace, int quality,
    bool progressive, bool arithmetic)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A null buffer and size 0 make the library allocate the output. Both variables are final only
    // after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    Compress(info, topDown, width, height, colorSpace, quality, progressive, arithmetic);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    // Destroying the compressor does not free the output block; it came from malloc and is the
    // caller's to free.
    std::free(buffer);
    return file;
}

Bytes EncodeJpegThroughStdio(const Bytes& topDown, int32_t width, int32_t height, int32_t components,
    int quality, const std::string& scratchPath)
{
    FILE* scratch = std::fopen(scratchPath.c_str(), "wb");
    if (!scratch)
        return Bytes();
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, scratch);
    Compress(info, topDown, width, height, components == 1 ? JCS_GRAYSCALE : JCS_RGB, quality, false);
    jpeg_destroy_compress(&info);
    // Closing writes out what stdio still buffers, so it has to come before the file is opened for
    // reading.
    std::fclose(scratch);

    Bytes file;
    scratch = std::fopen(scratchPath.c_str(), "rb");
    if (!scratch)
        return file;
    // An int, so that a byte of 0xFF, common in JPEG data, stays distinct from EOF.
    int c;
    while ((c = std::fgetc(scratch)) != EOF)
        file.push_back(static_cast<uint8_t>(c));
    std::fclose(scratch);
    std::remove(scratchPath.c_str());
    return file;
}

JpegPicture DecodeJpegReference(const Bytes& file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // The output sizes and the component count read below are set by this call.
    jpeg_start_decompress(&info);
    JpegPicture picture;
    picture.width = static_cast<int32_t>(info.output_width);
    picture.height = static_cast<int32_t>(info.output_height);
    picture.components = info.output_components;
    size_t rowBytes = static_cast<size_t>(picture.width) * picture.components;
    picture.pixels.resize(rowBytes * picture.height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = picture.pixels.data() + static_cast<size_t>(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Valid only once all rows have been read, as the loop above ensures.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

bool IsProgressiveJpeg(const Bytes& file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    bool progressive = info.progressive_mode != 0;
    // Decompression was never started, so the object is destroyed without a finish call.
    jpeg_destroy_decompress(&info);
    return progressive;
}

// This and the next two functions hand out jerror.h numbers, so that tests can name them without
// including the library's headers.
int JpegEofWarningCode()
{
    return JWRN_JPEG_EOF;
}

int JpegNoSoiErrorCode()
{
    return JERR_NO_SOI;
}

int JpegTooBigErrorCode()
{
    return JERR_IMAGE_TOO_BIG;
}

}
