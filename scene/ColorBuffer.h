#ifndef QYX_COLORBUFFER_H
#define QYX_COLORBUFFER_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "scene/Buffer.h"

namespace Qyx
{

// Vertex colours. Not a Vector4Buffer, although its elements have the same size.
class ColorBuffer : public Buffer
{
    QYX_DECLARE_CLASS(ColorBuffer)

public:
    ColorBuffer();
    // Adopts data made with new[] (the buffer becomes its owner); with no data, allocates
    // quantity elements, not cleared.
    ColorBuffer(int32_t quantity, ColorRGBA* data);
    ~ColorBuffer() override;

    int32_t GetElementSize() const override { return 16; }
    ColorRGBA* GetElements() const { return static_cast<ColorRGBA*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(ColorBuffer)

}

#endif
