/*
 * Moves pixels between files and images for the codecs derived from it. LoadWith decodes the
 * file's buffer into a temporary block, closes the file and only then passes the block to the
 * image, so a failure on the way leaves the image untouched.
 */
#include "codecs/ImageCodec.h"

#include "codecs/PixelBlock.h"
#include "core/File.h"
#include "scene/Image.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

ImageCodec::ImageCodec(const String& name)
    : Codec(name)
{
}

ImageCodec::~ImageCodec()
{
}

void ImageCodec::SetImageWidth(Image* image, int32_t width)
{
    if (image)
        image->SetWidth(width);
}

void ImageCodec::SetImageHeight(Image* image, int32_t height)
{
    if (image)
        image->SetHeight(height);
}

void ImageCodec::SetImageFormat(Image* image, int32_t format)
{
    if (image)
        image->SetFormat(format);
}

void ImageCodec::SetImageData(Image* image, uint8_t* data)
{
    if (image)
        image->SetData(data);
}

void ImageCodec::SetImageFaceCount(Image* image, int32_t count)
{
    if (image && image->IsOfType(VolumeImage::TYPE))
        static_cast<VolumeImage*>(image)->SetDepth(count);
}

void ImageCodec::SetImagePixels(Image* image, PixelBlock& block)
{
    if (!image)
        return;
    SetImageWidth(image, block.GetWidth());
    SetImageHeight(image, block.GetHeight());
    SetImageFormat(image, block.GetFormat());
    if (block.GetDepth() > 1)
        SetImageFaceCount(image, block.GetDepth());
    // Release gives the buffer up to the image, so the block no longer frees it; size and format
    // are read from the block before that.
    SetImageData(image, block.Release());
}

int ImageCodec::LoadWith(File* file, Image* image, DecodeFunction decode)
{
    if (!file || !image)
        return 3;
    if (file->Open(File::MODE_READ) != 0)
        return 1;
    PixelBlock block;
    int result = decode(file->GetBuffer(), file->GetLength(), file->GetName(), block);
    // Closed before the result is looked at, so a failed decode does not leave the file open; the
    // decoder's code takes precedence over a failed close.
    int closed = file->Close();
    if (result != 0)
        return result;
    if (closed != 0)
        return 1;
    SetImagePixels(image, block);
    return 0;
}

int ImageCodec::OpenForWriting(File* file)
{
    return file->Open(File::MODE_WRITE) == 0 ? 0 : 1;
}

int ImageCodec::CloseFile(File* file)
{
    return file->Close() == 0 ? 0 : 1;
}

// The header only forward-declares File, so the template there needs this function to turn it into
// a Stream.
Stream* ImageCodec::FileStream(File* file)
{
    return file;
}

}
