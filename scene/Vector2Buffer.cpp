#include "scene/Vector2Buffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Vector2Buffer, Buffer)

// The stream record and the device upload take the elements as one packed block.
static_assert(sizeof(Vector2) == 8, "packed elements");

Vector2Buffer::Vector2Buffer()
{
}

Vector2Buffer::Vector2Buffer(int32_t quantity, Vector2* data)
{
    InitializeElements(quantity, data);
}

Vector2Buffer::~Vector2Buffer()
{
    ReleaseDeviceCopy();
    FreeData();
}

void* Vector2Buffer::AllocateElements(int32_t quantity) const
{
    // The element's constructor zeroes it.
    return new (std::nothrow) Vector2[static_cast<size_t>(quantity)];
}

void Vector2Buffer::FreeElements(void* data) const
{
    delete[] static_cast<Vector2*>(data);
}

}
