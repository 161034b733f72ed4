#ifndef QYX_REFCOUNTED_H
#define QYX_REFCOUNTED_H

#include <cstdint>

namespace Qyx
{

// Intrusive reference count; the last release destroys the object.
class RefCounted
{
public:
    RefCounted() : m_references(0) {}
    virtual ~RefCounted();

    void AddReference() { ++m_references; }
    void Release();
    // Gives up a reference without destroying the object at 0: hands an object to an owner
    // that will take its first reference later (the object stream's loaded graph).
    void DropReference() { --m_references; }
    int32_t GetReferences() const { return m_references; }

private:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    int32_t m_references;
};

}

#endif
