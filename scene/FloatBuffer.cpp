/*
 * Storage for float elements: allocated uncleared with new[], null on failure, freed with the
 * matching delete[].
 */
#include "scene/FloatBuffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(FloatBuffer, Buffer)

FloatBuffer::FloatBuffer()
{
}

// Released here because FreeElements of this class is out of reach once ~Buffer runs.
FloatBuffer::~FloatBuffer()
{
    ReleaseDeviceCopy();
    FreeData();
}

void* FloatBuffer::AllocateElements(int32_t quantity) const
{
    return new (std::nothrow) float[static_cast<size_t>(quantity)];
}

void FloatBuffer::FreeElements(void* data) const
{
    delete[] static_cast<float*>(data);
}

}
