#ifndef QYX_FLOATBUFFER_H
#define QYX_FLOATBUFFER_H

#include <cstdint>

#include "scene/Buffer.h"

namespace Qyx
{

// Point sizes and one-component texture coordinates; made by the factory and by loading only.
class FloatBuffer : public Buffer
{
    QYX_DECLARE_CLASS(FloatBuffer)

public:
    FloatBuffer();
    ~FloatBuffer() override;

    int32_t GetElementSize() const override { return 4; }
    float* GetElements() const { return static_cast<float*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(FloatBuffer)

}

#endif
