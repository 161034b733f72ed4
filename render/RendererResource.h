#ifndef QYX_RENDERERRESOURCE_H
#define QYX_RENDERERRESOURCE_H

#include <cstdint>

#include "core/Pointer.h"

namespace Qyx
{

class Renderer;

// The binding between an engine object and the device object a renderer made for it: the
// dirty flag, a counted reference to that renderer and an opaque handle. The record never
// frees the device object; its owner renderer does.
class RendererResource
{
public:
    // Room for one device interface pointer.
    static constexpr int32_t HANDLE_SIZE = static_cast<int32_t>(sizeof(void*));

    RendererResource();
    virtual ~RendererResource();

    // Copies the first length bytes of the handle (zeroes past the handle's size).
    void GetHandle(int32_t length, void* destination) const;
    void* GetHandle() const { return m_handle; }

    // The owner becomes the global renderer, then length bytes of source become the handle.
    void Bind(int32_t length, const void* source);
    // The same with an explicit owner: a renderer binds what it made to itself.
    void BindTo(Renderer* owner, int32_t length, const void* source);

    // Drops the owner, zeroes the handle and marks the record dirty.
    void Clear();

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    Renderer* GetOwner() const { return m_owner; }
    bool IsBound() const { return m_owner != nullptr; }

private:
    RendererResource(const RendererResource&) = delete;
    RendererResource& operator=(const RendererResource&) = delete;

    bool m_dirty;
    Pointer<Renderer> m_owner;
    void* m_handle;
};

}

#endif
