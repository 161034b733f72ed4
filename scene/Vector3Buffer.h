#ifndef QYX_VECTOR3BUFFER_H
#define QYX_VECTOR3BUFFER_H

#include <cstdint>

#include "core/Vector3.h"
#include "scene/Buffer.h"

namespace Qyx
{

// Positions, normals, tangents and three-component texture coordinates.
class Vector3Buffer : public Buffer
{
    QYX_DECLARE_CLASS(Vector3Buffer)

public:
    Vector3Buffer();
    // Adopts data made with new[] (the buffer becomes its owner); with no data, allocates
    // quantity elements, zeroed.
    Vector3Buffer(int32_t quantity, Vector3* data);
    ~Vector3Buffer() override;

    int32_t GetElementSize() const override { return 12; }
    Vector3* GetElements() const { return static_cast<Vector3*>(m_data); }

private:
    void* AllocateElements(int32_t quantity) const override;
    void FreeElements(void* data) const override;
};

QYX_REGISTER_CLASS(Vector3Buffer)

}

#endif
