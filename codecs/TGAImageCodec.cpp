/*
 * Ties the TGA byte format to the image codec base class. Load passes TgaFormat::Decode to
 * LoadWith, and Save passes SaveWith a function that encodes the image's pixels into the stream it
 * is given.
 */
#include "codecs/TGAImageCodec.h"

#include "codecs/TgaFormat.h"
#include "core/Stream.h"
#include "scene/Image.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(TGAImageCodec)

TGAImageCodec::TGAImageCodec()
    : ImageCodec(String("TGAImageCodec"))
{
    AddExtension(String("TGA"));
    AddExtension(String("tga"));
    AddExtension(String("Tga"));
}

TGAImageCodec::~TGAImageCodec()
{
}

int TGAImageCodec::Load(File* file, Image* image)
{
    return LoadWith(file, image, &TgaFormat::Decode);
}

// Returns 1 for a null argument and 3 for another pixel format, both before SaveWith touches the
// file; otherwise SaveWith's result.
int TGAImageCodec::Save(File* file, Image* image)
{
    if (!file || !image)
        return 1;
    int32_t format = image->GetFormat();
    // The exchange of red and blue is defined for three- and four-byte pixels only.
    if (format != IMAGE_FORMAT_RGB && format != IMAGE_FORMAT_RGBA)
        return 3;
    return SaveWith(file, [image, format](Stream& out) {
        return TgaFormat::Encode(image->GetData(), format, image->GetWidth(), image->GetHeight(), out);
    });
}

}
