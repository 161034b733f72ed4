#ifndef QYX_POINTER_H
#define QYX_POINTER_H

#include <cstddef>

namespace Qyx
{

// Smart pointer over a RefCounted object; holds one reference while it is not null.
template <typename T>
class Pointer
{
public:
    Pointer() : m_object(nullptr) {}
    Pointer(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddReference();
    }
    Pointer(const Pointer& other) : Pointer(other.m_object) {}
    ~Pointer()
    {
        if (m_object)
            m_object->Release();
    }

    // The new object gains its reference before the old one is released, so
    // "p = p->child" cannot destroy what it is about to hold.
    Pointer& operator=(T* object)
    {
        if (m_object == object)
            return *this;
        if (object)
            object->AddReference();
        T* old = m_object;
        m_object = object;
        if (old)
            old->Release();
        return *this;
    }
    Pointer& operator=(const Pointer& other) { return *this = other.m_object; }

    // Lets go of the object without releasing its reference.
    T* Detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }

    bool operator==(const Pointer& other) const { return m_object == other.m_object; }
    bool operator!=(const Pointer& other) const { return m_object != other.m_object; }
    bool operator==(T* object) const { return m_object == object; }
    bool operator!=(T* object) const { return m_object != object; }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_object != nullptr; }

private:
    T* m_object;
};

}

#endif
