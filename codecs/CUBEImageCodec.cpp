/*
 * Connects cube map files to VolumeImage objects: it checks the arguments, then leaves opening and
 * closing to the base class and the byte layout to CubeFormat.
 */
#include "codecs/CUBEImageCodec.h"

#include "codecs/CubeFormat.h"
#include "core/Stream.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(CUBEImageCodec)

CUBEImageCodec::CUBEImageCodec()
    : ImageCodec(String("CUBEImageCodec"))
{
    AddExtension(String("CUBE"));
    AddExtension(String("cube"));
    AddExtension(String("Cube"));
}

CUBEImageCodec::~CUBEImageCodec()
{
}

int CUBEImageCodec::Load(File* file, Image* image)
{
    if (!file || !image || !image->IsOfType(VolumeImage::TYPE))
        return 3;
    return LoadWith(file, image, &CubeFormat::Decode);
}

int CUBEImageCodec::Save(File* file, Image* image)
{
    // SaveWith opens the file without a null test, so it must happen here; the type test makes the
    // cast below valid.
    if (!file || !image || !image->IsOfType(VolumeImage::TYPE))
        return 1;
    VolumeImage* volume = static_cast<VolumeImage*>(image);
    // Passed on unchanged to CubeFormat, so the image and PixelBlock format numbers must agree.
    int32_t format = volume->GetFormat();
    if (format != IMAGE_FORMAT_RGB && format != IMAGE_FORMAT_RGBA)
        return 3;
    // Six faces are written from the image's data: a smaller image would be read past its end.
    if (volume->GetDepth() != CubeFormat::FACE_COUNT)
        return 1;
    return SaveWith(file, [volume, format](Stream& out) {
        return CubeFormat::Encode(volume->GetData(), format, volume->GetWidth(), volume->GetHeight(),
            volume->GetDepth(), out);
    });
}

}
