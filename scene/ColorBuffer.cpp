#include "scene/ColorBuffer.h"

#include <new>

namespace Qyx
{

QYX_IMPLEMENT_CLASS(ColorBuffer, Buffer)

// The stream record and the device upload take the elements as one packed block.
static_assert(sizeof(ColorRGBA) == 16, "packed elements");

ColorBuffer::ColorBuffer()
{
}

ColorBuffer::ColorBuffer(int32_t quantity, ColorRGBA* data)
{
    InitializeElements(quantity, data);
}

ColorBuffer::~ColorBuffer()
{
    ReleaseDeviceCopy();
    FreeData();
}

void* ColorBuffer::AllocateElements(int32_t quantity) const
{
    // The element's constructor leaves it unset.
    return new (std::nothrow) ColorRGBA[static_cast<size_t>(quantity)];
}

void ColorBuffer::FreeElements(void* data) const
{
    delete[] static_cast<ColorRGBA*>(data);
}

}
