#include "scene/Vector3Buffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Vector3Buffer, Buffer)

// The stream record and the device upload take the elements as one packed block.
static_assert(sizeof(Vector3) == 12, "packed elements");

Vector3Buffer::Vector3Buffer()
{
}

Vector3Buffer::Vector3Buffer(int32_t quantity, Vector3* data)
{
    InitializeElements(quantity, data);
}

Vector3Buffer::~Vector3Buffer()
{
    ReleaseDeviceCopy();
    FreeData();
}

void* Vector3Buffer::AllocateElements(int32_t quantity) const
{
    // The element's constructor zeroes it.
    return new (std::nothrow) Vector3[static_cast<size_t>(quantity)];
}

void Vector3Buffer::FreeElements(void* data) const
{
    delete[] static_cast<Vector3*>(data);
}

}
