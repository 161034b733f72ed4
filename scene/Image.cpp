/*
 * Owns one picture's pixel block and stores or restores the picture in a scene stream. Width,
 * height and format decide the block: GetDataSize turns them into bytes and AllocatePixels
 * replaces the block to match, so those fields have to be set first. A scene record takes one of
 * two paths: with a file name, a codec decodes the picture through the setters; without one,
 * LoadSize checks the stored numbers and a block with undefined contents is allocated.
 */
#include "scene/Image.h"

#include <new>

#include "codecs/ImageCodec.h"
#include "core/CodecManager.h"
#include "core/File.h"
#include "core/FileManager.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Image, Object)

namespace
{

// GetDataSize of the stream's int-sized world: no pixel block may be larger.
const int64_t MAX_DATA_SIZE = 0x7FFFFFFF;

// bytesPerPixel x width x height [x depth], or -1 when a factor is negative or the product
// passes MAX_DATA_SIZE. Each partial product stays below 2^62, so nothing wraps.
int64_t PixelBytes(int32_t bytesPerPixel, int32_t width, int32_t height, int32_t depth)
{
    if (width < 0 || height < 0 || depth < 0)
        return -1;
    int64_t size = bytesPerPixel;
    const int32_t factors[3] = {width, height, depth};
    for (int32_t factor : factors)
    {
        size *= factor;
        // Tested after each factor, not once at the end: 4 bytes x 2000000000 wide already exceeds
        // the limit and gives -1, even if the height is 0.
        if (size > MAX_DATA_SIZE)
            return -1;
    }
    return size;
}

}

Image::Image()
    : Object(String()), m_width(0), m_height(0), m_format(0), m_data(nullptr)
{
}

Image::Image(const String& name, int32_t format, int32_t width, int32_t height)
    : Object(name), m_width(width), m_height(height), m_format(format), m_data(nullptr)
{
    // A failure can only be logged here, and the image keeps its size with a null block. Virtual
    // calls made during construction stop at this class, so AllocatePixels uses Image::GetDataSize
    // even for a derived object.
    if (AllocatePixels() != 0)
        LogError("Недостаточно памяти для создания изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
}

Image::Image(File* file, const String& name)
    : Object(name), m_width(0), m_height(0), m_format(0), m_data(nullptr)
{
    if (file)
    {
        m_fileName = file->GetName();
        if (name.GetLength() == 0)
            SetName(m_fileName);
    }
    // Runs with a null file too: LoadFromFile then warns and answers 3, which is dropped here,
    // leaving a 0 x 0 image.
    LoadFromFile(file);
}

Image::~Image()
{
    delete[] m_data;
}

int32_t Image::GetBytesPerPixel(int32_t format)
{
    switch (format)
    {
    case IMAGE_FORMAT_RGB:
        return 3;
    case IMAGE_FORMAT_RGBA:
        return 4;
    case IMAGE_FORMAT_BYTE:
        return 1;
    default:
        return 0;
    }
}

bool Image::IsKnownFormat(int32_t format)
{
    // Relies on the enum values running from 0 to 4 without a gap; a new format has to extend that
    // run, and GetBytesPerPixel as well if it has pixels.
    return format >= IMAGE_FORMAT_RGB && format <= IMAGE_FORMAT_DEPTH_TARGET;
}

int64_t Image::GetDataSize() const
{
    int64_t size = PixelBytes(GetBytesPerPixel(m_format), m_width, m_height, 1);
    // A refused size (-1) becomes 0, so callers can't tell it from a picture without pixels.
    return size > 0 ? size : 0;
}

void Image::SetData(uint8_t* data)
{
    // Handing back the block already held must not free it, or m_data would point at released
    // memory.
    if (data != m_data)
        delete[] m_data;
    m_data = data;
}

int Image::AllocatePixels()
{
    // The old block goes before the new one is requested, so the two never take memory together.
    // Clearing m_data keeps the early return for 0 bytes from leaving a dangling pointer.
    delete[] m_data;
    m_data = nullptr;
    int64_t size = GetDataSize();
    if (size == 0)
        return 0;
    m_data = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    return m_data ? 0 : 2;
}

int Image::LoadFromFile(File* file)
{
    if (!file)
    {
        LogWarning("Указатель на файл равен 0 при загрузке изображения [%s].", m_name.GetText());
        return 3;
    }
    Codec* codec = CodecManager::FindCodecForFile(file, CODEC_IMAGE);
    if (!codec)
    {
        LogWarning("Не найден кодек для файла при загрузке изображения [%s].", m_name.GetText());
        return 3;
    }
    // The codec manager hands out only image codecs for CODEC_IMAGE.
    if (static_cast<ImageCodec*>(codec)->Load(file, this) != 0)
    {
        LogError("Неудачна загрузка изображения [%s].", m_name.GetText());
        return 1;
    }
    return 0;
}

int Image::Save(Stream& stream)
{
    return SaveRecord(stream, nullptr);
}

int Image::SaveRecord(Stream& stream, const int32_t* depth)
{
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteText(m_fileName) != 0)
    {
        LogError("Невозможно сохранить имя файла изображения. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // A named file is decoded again on loading; only pictures made at run time need a size.
    if (m_fileName.GetLength() != 0)
        return 0;
    return SaveSize(stream, depth);
}

int Image::SaveSize(Stream& stream, const int32_t* depth)
{
    if (stream.WriteInt32(m_width) != 0)
    {
        LogError("Невозможно сохранить ширину изображения. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // The depth goes between height and format and is skipped when the pointer is null; LoadSize
    // reads in this same order.
    if (stream.WriteInt32(m_height) != 0 || (depth && stream.WriteInt32(*depth) != 0))
    {
        LogError("Невозможно сохранить высоту изображения. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteInt32(m_format) != 0)
    {
        LogError("Невозможно сохранить формат изображения. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int Image::Load(Stream& stream)
{
    bool fromFile = false;
    int result = LoadNameAndFile(stream, fromFile);
    // A named record ends at the file name, so reading on for a size would consume whatever
    // follows it.
    if (result != 0 || fromFile)
        return result;
    result = LoadSize(stream, nullptr);
    if (result == 0)
        result = AllocateLoadedPixels();
    if (result == 0)
        LogInfo("Изображение [%s] загружено.", m_name.GetText());
    return result;
}

int Image::AllocateLoadedPixels()
{
    if (AllocatePixels() != 0)
    {
        LogError("Недостаточно памяти для создания изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 2;
    }
    return 0;
}

int Image::LoadNameAndFile(Stream& stream, bool& fromFile)
{
    fromFile = false;
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    if (stream.ReadText(m_fileName) != 0)
    {
        LogError("Невозможно загрузить имя файла изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    if (m_fileName.GetLength() == 0)
        return 0;
    fromFile = true;
    if (LoadFromFile(FileManager::FindFile(m_fileName)) != 0)
    {
        LogError("Невозможно загрузить изображение из файла. ID[%d] Имя[%s] Файл[%s]", m_id, m_name.GetText(),
                 m_fileName.GetText());
        return 1;
    }
    LogInfo("Изображение [%s] загружено.", m_name.GetText());
    return 0;
}

int Image::LoadSize(Stream& stream, int32_t* depth)
{
    // Stored sizes are outside data: each is checked before anything is sized from it.
    int32_t width = 0;
    if (stream.ReadInt32(width) != 0 || width < 0)
    {
        LogError("Невозможно загрузить ширину изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        // The read itself may have worked, so a rejected value has to mark the stream failed
        // explicitly.
        stream.SetFailed();
        return 1;
    }
    int32_t height = 0;
    int32_t slices = 1;
    if (stream.ReadInt32(height) != 0 || height < 0 || (depth && (stream.ReadInt32(slices) != 0 || slices < 0)))
    {
        LogError("Невозможно загрузить высоту изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    int32_t format = 0;
    // Has to precede the size check: GetBytesPerPixel gives 0 for an unknown format, and a product
    // of 0 would let any non-negative size pass.
    if (stream.ReadInt32(format) != 0 || !IsKnownFormat(format))
    {
        LogError("Невозможно загрузить формат изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // RGBA at 30000 x 30000 would need 3600000000 bytes, above 2147483647, so it is refused here.
    if (PixelBytes(GetBytesPerPixel(format), width, height, slices) < 0)
    {
        LogError("Невозможно загрузить высоту изображения. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // Written only after every check, so a refused record leaves the former size and format
    // untouched. The block keeps its old length until AllocatePixels runs.
    m_width = width;
    m_height = height;
    m_format = format;
    if (depth)
        *depth = slices;
    return 0;
}

}
