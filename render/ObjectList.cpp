/*
 * Keeps an ordered list of objects without duplicates, draws the nodes among them and stores the
 * list as a count followed by links. The array holds the references and the order, and the hashed
 * set answers whether a pointer is already present. Both must change together, or AddUnique would
 * refuse absent objects or append present ones.
 */
#include "render/ObjectList.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace Qyx
{

namespace
{

// A link takes at least its four-byte id.
const uint32_t MIN_LINK_SIZE = 4;

}

ObjectList::ObjectList() : m_objects(1, 1)
{
}

ObjectList::~ObjectList()
{
    RemoveAll();
}

void ObjectList::AddUnique(Object* object)
{
    // insert reports false in second for a pointer already in the set: adding A, B, A leaves A, B.
    if (m_members.insert(object).second)
        m_objects.Append(Pointer<Object>(object));
}

void ObjectList::RemoveAll()
{
    m_objects.RemoveAll();
    m_members.clear();
}

Object* ObjectList::GetObjectAt(int32_t index) const
{
    // An index outside the list gives null, so an empty list gives null for every index.
    if (index < 0 || index >= m_objects.GetCount())
        return nullptr;
    return m_objects[index];
}

void ObjectList::DrawAll()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return;
    for (int32_t i = 0; i < m_objects.GetCount(); ++i)
    {
        // AddUnique takes any object; only nodes can draw.
        Object* object = m_objects[i];
        if (object && object->IsOfType(Node::TYPE))
            static_cast<Node*>(object)->CullAndDraw(*renderer);
    }
}

int ObjectList::Save(Stream& stream)
{
    if (stream.WriteInt32(m_objects.GetCount()) != 0)
    {
        LogError("Невозможно сохранить количество объектов.");
        return 1;
    }
    for (int32_t i = 0; i < m_objects.GetCount(); ++i)
    {
        if (stream.WriteObject(m_objects[i]) != 0)
        {
            LogError("Невозможно сохранить объект [%d].", i);
            return 1;
        }
    }
    return 0;
}

int ObjectList::Load(Stream& stream)
{
    // The size check on this count multiplies in 64 bits: 0x40000000 links of 4 bytes would wrap
    // to 0 in 32 bits and pass.
    int32_t count = 0;
    if (stream.ReadInt32(count) != 0)
    {
        LogError("Невозможно загрузить количество объектов.");
        return 1;
    }
    // A count that cannot be stored or read is corrupt data, not a list.
    if (count < 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * MIN_LINK_SIZE))
    {
        stream.SetFailed();
        LogError("Невозможно загрузить количество объектов.");
        return 1;
    }
    // Room for the whole list at once: growing by one element a link is quadratic.
    m_objects.Reserve(m_objects.GetCount() + count);
    for (int32_t i = 0; i < count; ++i)
    {
        Node* node = nullptr;
        if (stream.ReadObjectOf<Node>(node) != 0)
        {
            LogError("Невозможно загрузить объект [%d].", i);
            // Links appended before the failure stay in the list.
            return 1;
        }
        // Repeated links are dropped, so the list may grow by less than count.
        AddUnique(node);
    }
    return 0;
}

void ObjectList::VisitObjects(LinkVisitor& visitor)
{
    // The set holds plain pointers without references. Once a dropping visitor has released the
    // links, they could dangle, so the set is emptied as well.
    visitor.Links(m_objects);
    if (visitor.IsDropping())
        m_members.clear();
}

}
