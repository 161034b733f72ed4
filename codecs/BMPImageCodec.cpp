/*
 * Connects the bitmap decoder and encoder of BmpFormat to the image codec interface: Load hands
 * Decode to LoadWith, and Save hands SaveWith a callback that encodes the image's pixels.
 */
#include "codecs/BMPImageCodec.h"

#include "codecs/BmpFormat.h"
#include "core/Stream.h"
#include "scene/Image.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(BMPImageCodec)

BMPImageCodec::BMPImageCodec()
    : ImageCodec(String("BMPImageCodec"))
{
    AddExtension(String("BMP"));
    AddExtension(String("bmp"));
    AddExtension(String("Bmp"));
}

BMPImageCodec::~BMPImageCodec()
{
}

int BMPImageCodec::Load(File* file, Image* image)
{
    return LoadWith(file, image, &BmpFormat::Decode);
}

int BMPImageCodec::Save(File* file, Image* image)
{
    if (!file || !image)
        return 1;
    int32_t format = image->GetFormat();
    // Any other pixel format ends with 3 here, before SaveWith is given the file.
    if (format != IMAGE_FORMAT_RGB && format != IMAGE_FORMAT_BYTE)
        return 3;
    return SaveWith(file, [image, format](Stream& out) {
        return BmpFormat::Encode(image->GetData(), format, image->GetWidth(), image->GetHeight(), out);
    });
}

}
