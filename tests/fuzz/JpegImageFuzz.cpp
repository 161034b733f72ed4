/*
 * Fuzzes the JPEG codec's Load. Each seed image is encoded twice from the same pixels, by the
 * engine's encoder and by libjpeg in progressive mode, so a corpus can start from both kinds of
 * file.
 */
#include "codecs/JPGImageCodec.h"
#include "codecs/JpegFormat.h"
#include "codecs/JpegLibrary.h"
#include "tests/fuzz/ImageFuzzSupport.h"

namespace
{

QyxFuzz::Bytes EncodeProgressive(const QyxFuzz::Bytes& pixels, int32_t width, int32_t height, int32_t components)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and zero size, libjpeg allocates the output itself and grows it as
    // needed; the caller must free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; the progressive script then
    // replaces the default scan setup before compression starts.
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop and picks the row: row 2 of
    // a 19-pixel RGB image starts at byte 114.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QyxFuzz::Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<QyxFuzz::Bytes> seeds;
    for (int32_t format : {0, 2})
    {
        int32_t components = format == 0 ? 3 : 1;
        // Neither 19 nor 11 is a multiple of 8, so the edge blocks are partly filled.
        QyxFuzz::Bytes pixels = QyxFuzz::Pattern(19 * 11 * components, static_cast<uint32_t>(format));
        Qyx::Stream stream(0, 1024);
        Qyx::JpegFormat::Encode(pixels.data(), format, 19, 11, stream);
        seeds.push_back(QyxFuzz::StreamBytes(stream));
        seeds.push_back(EncodeProgressive(pixels, 19, 11, components));
    }
    QyxFuzz::WriteSeeds(seeds, "jpeg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QyxFuzz::LoadImageFile<Qyx::JPGImageCodec, Qyx::Image>(data, size, "fuzz.jpg");
    return 0;
}
