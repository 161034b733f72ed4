/*
 * Gives Buffer its 32-bit integer storage, with new[] and delete[] kept as a pair.
 */
#include "scene/IntBuffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(IntBuffer, Buffer)

IntBuffer::IntBuffer()
{
}

IntBuffer::IntBuffer(int32_t quantity, int32_t* data)
{
    InitializeElements(quantity, data);
}

IntBuffer::~IntBuffer()
{
    // Done here because virtual calls from the base destructor no longer reach this class's
    // FreeElements.
    ReleaseDeviceCopy();
    FreeData();
}

void* IntBuffer::AllocateElements(int32_t quantity) const
{
    return new (std::nothrow) int32_t[static_cast<size_t>(quantity)];
}

void IntBuffer::FreeElements(void* data) const
{
    delete[] static_cast<int32_t*>(data);
}

}
