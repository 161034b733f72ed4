#ifndef QYX_VECTOR4BUFFER_H
#define QYX_VECTOR4BUFFER_H

#include <cstdint>

#include "core/Vector4.h"
#include "scene/Buffer.h"

namespace Qyx
{

// Skin weights, bone indices (as floats) and four-component texture coordinates.
class Vector4Buffer : public Buffer
{
    QYX_DECLARE_CLASS(Vector4Buffer)

public:
    Vector4Buffer();
    // Adopts data made with new[] (the buffer becomes its owner); with no data, allocates
    // quantity elements, zeroed.
    Vector4Buffer(int32_t quantity, Vector4* data);
    ~Vector4Buffer() override;

    int32_t GetElementSize() const override { return 16; }
    Vector4* GetElements() const { return static_cast<Vector4*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(Vector4Buffer)

}

#endif
