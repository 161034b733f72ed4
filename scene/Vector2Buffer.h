#ifndef QYX_VECTOR2BUFFER_H
#define QYX_VECTOR2BUFFER_H

#include <cstdint>

#include "core/Vector2.h"
#include "scene/Buffer.h"

namespace Qyx
{

// Texture coordinates.
class Vector2Buffer : public Buffer
{
    QYX_DECLARE_CLASS(Vector2Buffer)

public:
    Vector2Buffer();
    // Adopts data made with new[] (the buffer becomes its owner); with no data, allocates
    // quantity elements, zeroed.
    Vector2Buffer(int32_t quantity, Vector2* data);
    ~Vector2Buffer() override;

    int32_t GetElementSize() const override { return 8; }
    Vector2* GetElements() const { return static_cast<Vector2*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(Vector2Buffer)

}

#endif
