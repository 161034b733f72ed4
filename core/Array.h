#ifndef QYX_ARRAY_H
#define QYX_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace Qyx
{

// Growable array. Every slot of the buffer, used or not, holds a constructed element, so an
// array of Pointers keeps unused slots null. A full array with a growth step of 0 drops
// further appends silently; any other step is the least it grows by, and it at least doubles,
// so that n appends copy fewer than 2n elements whatever step its owner chose.
template <typename T>
class Array
{
public:
    Array(int32_t capacity, int32_t growBy)
        : m_items(nullptr), m_count(0), m_capacity(0), m_growBy(growBy)
    {
        if (capacity > 0)
        {
            m_items = Make(capacity);
            m_capacity = capacity;
        }
    }

    ~Array()
    {
        Destroy(m_items, m_capacity);
    }

    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    void Append(const T& element)
    {
        if (m_count == m_capacity)
        {
            if (m_growBy <= 0)
                return;
            int32_t capacity = NextCapacity();
            if (capacity == m_capacity)
                return;
            // The element may be one of this array's own: copied before its buffer goes.
            T copy(element);
            T* items = Make(capacity);
            for (int32_t i = 0; i < m_count; ++i)
                items[i] = m_items[i];
            Destroy(m_items, m_capacity);
            m_items = items;
            m_capacity = capacity;
            m_items[m_count] = copy;
            ++m_count;
            return;
        }
        m_items[m_count] = element;
        ++m_count;
    }

    // Room for capacity elements in one allocation (a load that knows its count); the growth
    // step stays as it is for the appends after.
    void Reserve(int32_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* items = Make(capacity);
        for (int32_t i = 0; i < m_count; ++i)
            items[i] = m_items[i];
        Destroy(m_items, m_capacity);
        m_items = items;
        m_capacity = capacity;
    }

    // Appends only when no element is the same object or value.
    void AddUnique(const T& element)
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (m_items[i] == element)
                return;
        }
        Append(element);
    }

    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= m_count)
            return;
        for (int32_t i = index; i + 1 < m_count; ++i)
            m_items[i] = m_items[i + 1];
        --m_count;
        m_items[m_count] = T();
    }

    void RemoveAll()
    {
        for (int32_t i = 0; i < m_count; ++i)
            m_items[i] = T();
        m_count = 0;
    }

    // Exchanges the contents of two arrays, growth steps included, without copying elements.
    void Swap(Array& other)
    {
        T* items = m_items;
        m_items = other.m_items;
        other.m_items = items;
        int32_t value = m_count;
        m_count = other.m_count;
        other.m_count = value;
        value = m_capacity;
        m_capacity = other.m_capacity;
        other.m_capacity = value;
        value = m_growBy;
        m_growBy = other.m_growBy;
        other.m_growBy = value;
    }

    T& operator[](int32_t index) { return m_items[index]; }
    const T& operator[](int32_t index) const { return m_items[index]; }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowBy() const { return m_growBy; }

private:
    int32_t NextCapacity() const
    {
        int64_t step = m_growBy > m_capacity ? m_growBy : m_capacity;
        int64_t capacity = static_cast<int64_t>(m_capacity) + step;
        return capacity < INT32_MAX ? static_cast<int32_t>(capacity) : INT32_MAX;
    }

    static T* Make(int32_t capacity)
    {
        T* items = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(capacity)));
        for (int32_t i = 0; i < capacity; ++i)
            new (&items[i]) T();
        return items;
    }

    static void Destroy(T* items, int32_t capacity)
    {
        if (!items)
            return;
        for (int32_t i = 0; i < capacity; ++i)
            items[i].~T();
        ::operator delete(items);
    }

    T* m_items;
    int32_t m_count;
    int32_t m_capacity;
    int32_t m_growBy;
};

}

#endif
