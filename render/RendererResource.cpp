/*
 * Keeps a device handle as raw bytes beside a counted reference to its renderer: binding sets
 * both, clearing empties both, and neither frees the device object.
 */
#include "render/RendererResource.h"

#include <cstring>

#include "render/Renderer.h"

namespace Qyx
{

RendererResource::RendererResource()
    : m_dirty(true), m_handle(nullptr)
{
}

RendererResource::~RendererResource()
{
    Clear();
}

void RendererResource::GetHandle(int32_t length, void* destination) const
{
    if (!destination || length <= 0)
        return;
    size_t count = static_cast<size_t>(length);
    // With 8-byte pointers, a length of 12 copies 8 bytes and zeroes the last 4.
    size_t copied = count < sizeof(m_handle) ? count : sizeof(m_handle);
    std::memcpy(destination, &m_handle, copied);
    if (count > copied)
        std::memset(static_cast<uint8_t*>(destination) + copied, 0, count - copied);
}

void RendererResource::Bind(int32_t length, const void* source)
{
    // While GlobalRenderer is null the handle is still stored, yet IsBound reports false.
    BindTo(GlobalRenderer, length, source);
}

void RendererResource::BindTo(Renderer* owner, int32_t length, const void* source)
{
    m_owner = owner;
    void* handle = nullptr;
    if (source && length > 0)
    {
        size_t count = static_cast<size_t>(length);
        // A shorter source leaves the remaining bytes zero from the initialisation above.
        std::memcpy(&handle, source, count < sizeof(handle) ? count : sizeof(handle));
    }
    // The dirty flag stays as it was.
    m_handle = handle;
}

void RendererResource::Clear()
{
    // The handle goes first: dropping the owner may destroy the renderer, and nothing of this
    // record may be needed afterwards.
    m_handle = nullptr;
    m_dirty = true;
    m_owner = nullptr;
}

}
