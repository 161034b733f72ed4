#ifndef QYX_IMAGECODEC_H
#define QYX_IMAGECODEC_H

#include <cstdint>
#include <new>

#include "core/Codec.h"
#include "core/EngineFunctions.h"
#include "core/Object.h"
#include "core/StaticModule.h"

namespace Qyx
{

class File;
class Image;
class PixelBlock;
class Stream;

// The base of the image codecs: Load decodes a file of the virtual file system into an
// image's pixels (rows bottom-up, no padding), Save encodes them. Codecs fill images only
// through the setters below.
class ImageCodec : public Codec
{
public:
    explicit ImageCodec(const String& name);
    ~ImageCodec() override;

    int32_t GetKind() const final { return CODEC_IMAGE; }

    // 0 success; 1 the file cannot be opened or closed, an unsupported or corrupt file, or no
    // memory; 3 a null file or image. A refused file leaves the image as it was; a cut one
    // loads, its missing pixels zero.
    virtual int Load(File* file, Image* image) = 0;
    // 0 success; 1 a null file or image, or the file cannot be opened or closed; 3 a format
    // the codec cannot write (tested before the file is opened).
    virtual int Save(File* file, Image* image) = 0;

protected:
    // Each does nothing for a null image.
    static void SetImageWidth(Image* image, int32_t width);
    static void SetImageHeight(Image* image, int32_t height);
    static void SetImageFormat(Image* image, int32_t format);
    // The image takes the block (made with new[]).
    static void SetImageData(Image* image, uint8_t* data);
    // The depth of a VolumeImage; nothing for another image.
    static void SetImageFaceCount(Image* image, int32_t count);

    // Size, format (and face count, for a block of several slices) and pixels of a decoded
    // block, set together.
    static void SetImagePixels(Image* image, PixelBlock& block);

    typedef int (*DecodeFunction)(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out);

    // Opens the file for reading, decodes its whole data, closes it and, when both worked,
    // hands the pixels to the image.
    static int LoadWith(File* file, Image* image, DecodeFunction decode);

    // Opens the file for writing, lets the encoder fill it and closes it (the data reach the
    // disk at the close). Returns the encoder's failure, or 1 when the file cannot be opened
    // or closed.
    template <typename Encode>
    static int SaveWith(File* file, Encode encode)
    {
        if (OpenForWriting(file) != 0)
            return 1;
        int result = encode(*FileStream(file));
        int closed = CloseFile(file);
        return result != 0 ? result : closed;
    }

private:
    static int OpenForWriting(File* file);
    static int CloseFile(File* file);
    static Stream* FileStream(File* file);
};

}

#endif
