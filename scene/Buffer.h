#ifndef QYX_BUFFER_H
#define QYX_BUFFER_H

#include <cstdint>

#include "core/Object.h"
#include "render/RendererResource.h"

namespace Qyx
{

// Per-vertex or per-index data: an engine object that is also a device resource. The kinds
// differ only in their element type; every kind streams the same record (the object data,
// the quantity, the elements in one block).
class Buffer : public Object, public RendererResource
{
    QYX_DECLARE_CLASS(Buffer)

public:
    Buffer();
    ~Buffer() override;

    // Bytes of element data: quantity times the element size.
    virtual int32_t GetDataSize() const;
    virtual int32_t GetQuantity() const { return m_quantity; }
    virtual void* GetData() const { return m_data; }
    virtual int32_t GetElementSize() const = 0;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

protected:
    // Adopts data, or allocates quantity elements when data is null; the constructors of the
    // kinds call it.
    void InitializeElements(int32_t quantity, void* data);
    // The device copy goes before the data it was made from.
    void ReleaseDeviceCopy();
    void FreeData();

    // Each kind allocates (zeroed or not, as the kind asks) and frees its own element type.
    virtual void* AllocateElements(int32_t quantity) const = 0;
    virtual void FreeElements(void* data) const = 0;

    void* m_data;
    int32_t m_quantity;
};

QYX_REGISTER_CLASS(Buffer)

}

#endif
