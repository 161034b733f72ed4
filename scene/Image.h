#ifndef QYX_IMAGE_H
#define QYX_IMAGE_H

#include <cstdint>

#include "core/Object.h"
#include "core/String.h"

namespace Qyx
{

class File;

// Pixel formats. Depth images hold no pixel data.
enum ImageFormat : int32_t
{
    IMAGE_FORMAT_RGB = 0,
    IMAGE_FORMAT_RGBA = 1,
    // One byte a pixel, used as alpha by the renderer.
    IMAGE_FORMAT_BYTE = 2,
    // The default shadow-map image.
    IMAGE_FORMAT_DEPTH = 3,
    // The images of the renderer's depth textures.
    IMAGE_FORMAT_DEPTH_TARGET = 4
};

// The pixels of one picture. Every producer fills one layout: rows bottom-up with no gap,
// pixels left to right, R G B [A] bytes. A scene stores an image by its file name, or by its
// size and format when it was made at run time; pixels are never streamed.
class Image : public Object
{
    QYX_DECLARE_CLASS(Image)

public:
    Image();
    // Allocates the pixel block (not cleared): render targets and depth images.
    Image(const String& name, int32_t format, int32_t width, int32_t height);
    // The file name becomes the file's name, the image's name that name or the file name
    // when name is empty; then the file is decoded.
    Image(File* file, const String& name);
    ~Image() override;

    // Bytes of pixel data, computed in 64 bits; 0 for a negative size or a format without
    // pixels.
    virtual int64_t GetDataSize() const;

    int LoadFromFile(File* file);

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // 3, 4, 1 for the formats with pixels, 0 otherwise.
    static int32_t GetBytesPerPixel(int32_t format);
    static bool IsKnownFormat(int32_t format);

    const String& GetFileName() const { return m_fileName; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetFormat() const { return m_format; }
    uint8_t* GetData() const { return m_data; }

    // The setters the image codecs fill an image with.
    void SetFileName(const String& fileName) { m_fileName = fileName; }
    void SetWidth(int32_t width) { m_width = width; }
    void SetHeight(int32_t height) { m_height = height; }
    void SetFormat(int32_t format) { m_format = format; }
    // The image takes the block (made with new[]) and frees the one it held.
    void SetData(uint8_t* data);

protected:
    // The object data and the file name; a named file is decoded at once and fromFile set.
    int LoadNameAndFile(Stream& stream, bool& fromFile);
    // Width, height, the depth when one is asked for, and format, each checked before it is
    // used.
    int LoadSize(Stream& stream, int32_t* depth);
    // The pixel block for the loaded size; 2 when there is no memory for it.
    int AllocateLoadedPixels();
    // The object data, the file name and, without one, the size (with a depth when given).
    int SaveRecord(Stream& stream, const int32_t* depth);
    int SaveSize(Stream& stream, const int32_t* depth);
    // Replaces the pixel block with a new one of GetDataSize bytes (none for 0).
    int AllocatePixels();

    String m_fileName;
    int32_t m_width;
    int32_t m_height;
    int32_t m_format;
    uint8_t* m_data;
};

QYX_REGISTER_CLASS(Image)

}

#endif
