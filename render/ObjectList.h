#ifndef QYX_OBJECTLIST_H
#define QYX_OBJECTLIST_H

#include <cstdint>
#include <unordered_set>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Pointer.h"

namespace Qyx
{

class Stream;

// The nodes a render-to-texture step draws. Not an engine object: it serves as a second base
// or a member, and its stream form sits inside its owner's record (a count, then links).
// Each element holds one reference.
class ObjectList
{
public:
    ObjectList();
    virtual ~ObjectList();

    // Appends and takes a reference unless the same pointer is there; null counts too.
    void AddUnique(Object* object);
    void RemoveAll();
    // CullAndDraw with the global renderer on every node, in list order.
    void DrawAll();

    int Save(Stream& stream);
    // Appends what it reads to what is there.
    int Load(Stream& stream);

    int32_t GetObjectCount() const { return m_objects.GetCount(); }
    Object* GetObjectAt(int32_t index) const;
    // The listed objects, for the holder's VisitLinks.
    void VisitObjects(LinkVisitor& visitor);

protected:
    Array<Pointer<Object>> m_objects;
    // The same objects as a hashed set, so that a long list read from a stream is not
    // searched once per element.
    std::unordered_set<const Object*> m_members;

private:
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
};

}

#endif
