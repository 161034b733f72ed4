#ifndef QYX_INTBUFFER_H
#define QYX_INTBUFFER_H

#include <cstdint>

#include "scene/Buffer.h"

namespace Qyx
{

// Vertex indices.
class IntBuffer : public Buffer
{
    QYX_DECLARE_CLASS(IntBuffer)

public:
    IntBuffer();
    // Adopts data made with new[] (the buffer becomes its owner); with no data, allocates
    // quantity elements, not cleared.
    IntBuffer(int32_t quantity, int32_t* data);
    ~IntBuffer() override;

    int32_t GetElementSize() const override { return 4; }
    int32_t* GetElements() const { return static_cast<int32_t*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(IntBuffer)

}

#endif
