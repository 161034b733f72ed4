#include "scene/Buffer.h"

#include <new>

#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Buffer, Object)

namespace
{
// GetDataSize answers an int32, so no buffer may hold more bytes than that.
const uint64_t MAX_DATA_SIZE = 0x7FFFFFFFu;
}

Buffer::Buffer()
    : Object(String()), m_data(nullptr), m_quantity(0)
{
}

Buffer::~Buffer()
{
    // The kinds free their elements in their own destructors; this only catches a device
    // copy that is still bound.
    ReleaseDeviceCopy();
}

int32_t Buffer::GetDataSize() const
{
    return m_quantity * GetElementSize();
}

void Buffer::InitializeElements(int32_t quantity, void* data)
{
    if (data)
    {
        m_data = data;
        m_quantity = quantity > 0 ? quantity : 0;
        return;
    }
    if (quantity == 0)
        return;
    uint64_t size = static_cast<uint64_t>(quantity < 0 ? 0 : quantity) * static_cast<uint64_t>(GetElementSize());
    void* elements = quantity > 0 && size <= MAX_DATA_SIZE ? AllocateElements(quantity) : nullptr;
    if (!elements)
    {
        LogError("Недостаточно памяти для создания массива данных буффера. ID[%d].", m_id);
        return;
    }
    m_data = elements;
    m_quantity = quantity;
}

void Buffer::ReleaseDeviceCopy()
{
    Renderer* owner = GetOwner();
    if (owner)
        owner->ReleaseBuffer(this);
}

void Buffer::FreeData()
{
    if (m_data)
        FreeElements(m_data);
    m_data = nullptr;
    m_quantity = 0;
}

int Buffer::Save(Stream& stream)
{
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteInt32(m_quantity) != 0)
    {
        LogError("Невозможно сохранить количество данных буффера. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    int32_t size = GetDataSize();
    if (size > 0 && stream.Write(m_data, static_cast<uint32_t>(size)) != 0)
    {
        LogError("Невозможно сохранить данные буффера. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int Buffer::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    int32_t quantity = 0;
    if (stream.ReadInt32(quantity) != 0 || quantity < 0)
    {
        LogError("Невозможно загрузить количество данных буффера. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // The stored quantity is checked against the bytes that follow before anything is
    // allocated from it.
    uint64_t size = static_cast<uint64_t>(quantity) * static_cast<uint64_t>(GetElementSize());
    if (size > MAX_DATA_SIZE || !stream.HasBytesLeft(size))
    {
        LogError("Невозможно загрузить данные буффера. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    void* elements = nullptr;
    if (quantity != 0)
    {
        elements = AllocateElements(quantity);
        if (!elements)
        {
            LogError("Недостаточно памяти для создания буффера. ID[%d] Имя[%s]", m_id, m_name.GetText());
            return 2;
        }
        if (stream.Read(elements, static_cast<uint32_t>(size)) != 0)
        {
            FreeElements(elements);
            LogError("Невозможно загрузить данные буффера. ID[%d] Имя[%s]", m_id, m_name.GetText());
            return 1;
        }
    }
    // A device copy of the old data has the old size: it goes, and the next use makes one
    // from the new data.
    ReleaseDeviceCopy();
    FreeData();
    m_data = elements;
    m_quantity = quantity;
    SetDirty(true);
    return 0;
}

}
