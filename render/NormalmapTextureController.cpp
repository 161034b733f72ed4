/*
 * Replaces the one-byte heights in a texture's image with normals computed from the differences
 * between neighbouring texels. Update checks the target, converts slice by slice into a new
 * buffer, hands that to the image and then changes the format. A missing or wrong target ends the
 * work for good, while an unsuitable image or a failed allocation leaves the done flag clear, so
 * the next update tries again. The coefficient and the alpha choice are saved; the done flag is
 * not.
 */
#include "render/NormalmapTextureController.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "core/Log.h"
#include "core/Stream.h"
#include "scene/Image.h"
#include "scene/Texture.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(NormalmapTextureController, Controller)

NormalmapTextureController::NormalmapTextureController(const String& name)
    : Controller(name), m_bumpCoefficient(DEFAULT_BUMP_COEFFICIENT), m_alpha(false), m_done(false)
{
}

void NormalmapTextureController::HeightToNormalMap(const uint8_t* source, uint8_t* destination, int32_t width,
                                                   int32_t height, float strength, bool withAlpha)
{
    const float toUnit = 0.003921569f;
    const int32_t channels = withAlpha ? 4 : 3;
    uint8_t* out = destination;
    for (int32_t r = 0; r < height; ++r)
    {
        const uint8_t* row = source + static_cast<int64_t>(r) * width;
        // The last row takes row 0 as its neighbour, and in an image one row high each texel meets
        // itself, giving dy = 0. The 64-bit product keeps the offset from overflowing on large
        // images.
        const uint8_t* nextRow = source + static_cast<int64_t>((r + 1) % height) * width;
        for (int32_t c = 0; c < width; ++c)
        {
            float h0 = row[c] * toUnit;
            float dx = strength * (h0 - row[(c + 1) % width] * toUnit);
            float dy = strength * (h0 - nextRow[c] * toUnit);
            // The normal is (dx, dy, 1) scaled to unit length; the added 1 keeps the root from
            // being zero. With strength 5, height 255, right neighbour 204 and an equal one below,
            // dx is 1, dy 0 and k about 0.707, giving bytes 217, 128, 217. Flat ground gives 128,
            // 128, 255.
            float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            out[0] = static_cast<uint8_t>(static_cast<int32_t>(dx * k * 127.0f + 128.0f));
            out[1] = static_cast<uint8_t>(static_cast<int32_t>(dy * k * 127.0f + 128.0f));
            out[2] = static_cast<uint8_t>(static_cast<int32_t>(k * 127.0f + 128.0f));
            if (withAlpha)
                out[3] = static_cast<uint8_t>(static_cast<int32_t>(h0 * 255.0f));
            out += channels;
        }
    }
}

void NormalmapTextureController::Update(double)
{
    if (m_done)
        return;
    if (!m_controlledObject || !m_controlledObject->IsOfType(Texture::TYPE))
    {
        m_done = true;
        return;
    }
    Texture* texture = static_cast<Texture*>(m_controlledObject);
    // The device copy is made from the image again at the texture's next use.
    texture->SetDirty(true);

    Image* image = texture->GetImage();
    // An image already converted no longer has the byte format, so a second controller on the same
    // image does not convert it again.
    if (!image || image->GetFormat() != IMAGE_FORMAT_BYTE)
        return;
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    // Every slice of a volume is a height map of its own; the image keeps its depth, so each
    // must be converted for its data size to stay true.
    int32_t slices = 1;
    if (image->IsOfType(VolumeImage::TYPE))
        slices = static_cast<VolumeImage*>(image)->GetDepth();
    const uint8_t* pixels = image->GetData();
    // An image without pixels has nothing to convert; it is tried again next time.
    if (!pixels || width <= 0 || height <= 0 || slices <= 0)
        return;

    // A coefficient that is no finite number has no normal map (the bytes would come from
    // float-to-integer conversions out of range): the default serves instead.
    float strength = m_bumpCoefficient;
    // Only the local copy is replaced; Save still writes the coefficient as it was set.
    if (!std::isfinite(strength))
    {
        LogWarning("Коэффициент бампа не является конечным числом, взят коэффициент [%g]. Имя[%s] ID[%d]",
                   static_cast<double>(DEFAULT_BUMP_COEFFICIENT), m_name.GetText(), m_id);
        strength = DEFAULT_BUMP_COEFFICIENT;
    }

    const int32_t channels = m_alpha ? 4 : 3;
    const int64_t sliceTexels = static_cast<int64_t>(width) * height;
    const int64_t size = sliceTexels * slices * channels;
    // Where size_t is 32 bits wide, the cast below would cut a larger size short and the buffer
    // would be too small for the loop.
    if (static_cast<uint64_t>(size) > SIZE_MAX)
        return;
    uint8_t* normals = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!normals)
        return;
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        // The source advances by one byte per texel and the destination by three or four: for 64
        // by 64 slices without alpha, slice 2 starts at byte 8192 and is written at 24576.
        HeightToNormalMap(pixels + slice * sliceTexels, normals + slice * sliceTexels * channels, width, height,
                          strength, m_alpha);
    }
    // The heights are read for the last time before this call replaces them, and the new buffer is
    // not freed here.
    image->SetData(normals);
    image->SetFormat(m_alpha ? IMAGE_FORMAT_RGBA : IMAGE_FORMAT_RGB);
    m_done = true;
}

int NormalmapTextureController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    stream.WriteFloat(m_bumpCoefficient);
    stream.WriteBool(m_alpha);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить коэффициент бампа. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int NormalmapTextureController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Same order as in Save. The stream state is checked once after both reads, and a coefficient
    // that is not finite is accepted here and dealt with in Update.
    stream.ReadFloat(m_bumpCoefficient);
    stream.ReadBool(m_alpha);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить коэффициент бампа. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

}
