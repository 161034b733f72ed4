#include "scene/Vector4Buffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Vector4Buffer, Buffer)

// The stream record and the device upload take the elements as one packed block.
static_assert(sizeof(Vector4) == 16, "packed elements");

Vector4Buffer::Vector4Buffer()
{
}

Vector4Buffer::Vector4Buffer(int32_t quantity, Vector4* data)
{
    InitializeElements(quantity, data);
}

Vector4Buffer::~Vector4Buffer()
{
    ReleaseDeviceCopy();
    FreeData();
}

void* Vector4Buffer::AllocateElements(int32_t quantity) const
{
    // The element's constructor zeroes it.
    return new (std::nothrow) Vector4[static_cast<size_t>(quantity)];
}

void Vector4Buffer::FreeElements(void* data) const
{
    delete[] static_cast<Vector4*>(data);
}

}
