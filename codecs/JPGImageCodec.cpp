/*
 * Connects JPEG files to images: the file handling is left to the base class and the coding to
 * JpegFormat.
 */
#include "codecs/JPGImageCodec.h"

#include "codecs/JpegFormat.h"
#include "core/Stream.h"
#include "scene/Image.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(JPGImageCodec)

JPGImageCodec::JPGImageCodec()
    : ImageCodec(String("JPGImageCodec"))
{
    AddExtension(String("JPG"));
    AddExtension(String("jpg"));
    AddExtension(String("Jpg"));
    AddExtension(String("JPEG"));
    AddExtension(String("jpeg"));
    AddExtension(String("Jpeg"));
}

JPGImageCodec::~JPGImageCodec()
{
}

int JPGImageCodec::Load(File* file, Image* image)
{
    // LoadWith makes the null tests, and the decoder's 2 for lack of memory passes through it
    // unchanged.
    return LoadWith(file, image, &JpegFormat::Decode);
}

int JPGImageCodec::Save(File* file, Image* image)
{
    // Tested here because the image's format is read before SaveWith, which makes no null test of
    // its own.
    if (!file || !image)
        return 1;
    int32_t format = image->GetFormat();
    if (format != IMAGE_FORMAT_RGB && format != IMAGE_FORMAT_BYTE)
        return 3;
    // The library encodes into memory; the file gets the bytes in one write, only on success.
    return SaveWith(file, [image, format](Stream& out) {
        return JpegFormat::Encode(image->GetData(), format, image->GetWidth(), image->GetHeight(), out);
    });
}

}
