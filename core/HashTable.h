#ifndef QYX_HASHTABLE_H
#define QYX_HASHTABLE_H

#include <cstddef>
#include <cstdint>

#include "core/String.h"

namespace Qyx
{

// Hash of every String-keyed table: the bytes from the last down to the second, two bits
// apart and OR-ed, so the first byte never counts.
uint32_t HashString(const String& key);

// Hash of the integer-keyed tables (the object stream's ID table, the renderer's resource
// table): bytes 1 to 3, the lowest byte never counts.
uint32_t HashId(const int32_t& key);

// Chained hash table with a fixed number of buckets and no rehashing. Chains keep the order
// of insertion; a key that is present is never inserted twice.
template <typename K, typename V>
class HashTable
{
public:
    typedef uint32_t (*HashFunction)(const K& key);

    explicit HashTable(HashFunction hash, int32_t bucketCount = 32)
        : m_hash(hash), m_bucketCount(bucketCount), m_count(0), m_cursor(nullptr)
    {
        m_buckets = new Node*[static_cast<size_t>(bucketCount)];
        for (int32_t i = 0; i < bucketCount; ++i)
            m_buckets[i] = nullptr;
    }

    ~HashTable()
    {
        RemoveAll();
        delete[] m_buckets;
    }

    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    V* Find(const K& key)
    {
        for (Node* node = m_buckets[Bucket(key)]; node; node = node->next)
        {
            if (node->key == key)
                return &node->value;
        }
        return nullptr;
    }

    bool Insert(const K& key, const V& value)
    {
        Node** link = &m_buckets[Bucket(key)];
        while (*link)
        {
            if ((*link)->key == key)
                return false;
            link = &(*link)->next;
        }
        *link = new Node(key, value);
        ++m_count;
        return true;
    }

    void Remove(const K& key)
    {
        Node** link = &m_buckets[Bucket(key)];
        while (*link)
        {
            Node* node = *link;
            if (node->key == key)
            {
                *link = node->next;
                node->next = nullptr;
                if (m_cursor == node)
                    m_cursor = nullptr;
                delete node;
                --m_count;
                return;
            }
            link = &node->next;
        }
    }

    void RemoveAll()
    {
        for (int32_t i = 0; i < m_bucketCount; ++i)
        {
            DestroyChain(m_buckets[i]);
            m_buckets[i] = nullptr;
        }
        m_count = 0;
        m_cursor = nullptr;
    }

    V* First()
    {
        m_cursor = nullptr;
        if (m_count == 0)
            return nullptr;
        return NextFromBucket(0);
    }

    V* Next()
    {
        if (!m_cursor)
            return nullptr;
        if (m_cursor->next)
        {
            m_cursor = m_cursor->next;
            return &m_cursor->value;
        }
        return NextFromBucket(Bucket(m_cursor->key) + 1);
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetBucketCount() const { return m_bucketCount; }
    // The key of the entry that First or Next returned last.
    const K* GetCursorKey() const { return m_cursor ? &m_cursor->key : nullptr; }

private:
    struct Node
    {
        Node(const K& k, const V& v) : key(k), value(v), next(nullptr) {}
        K key;
        V value;
        Node* next;
    };

    // The tail goes first, as if each node destroyed its successor before itself, but
    // without recursion: a long chain must not exhaust the stack.
    static void DestroyChain(Node* head)
    {
        Node* reversed = nullptr;
        while (head)
        {
            Node* next = head->next;
            head->next = reversed;
            reversed = head;
            head = next;
        }
        while (reversed)
        {
            Node* next = reversed->next;
            delete reversed;
            reversed = next;
        }
    }

    int32_t Bucket(const K& key) const
    {
        return static_cast<int32_t>(m_hash(key) % static_cast<uint32_t>(m_bucketCount));
    }

    V* NextFromBucket(int32_t bucket)
    {
        for (int32_t i = bucket; i < m_bucketCount; ++i)
        {
            if (m_buckets[i])
            {
                m_cursor = m_buckets[i];
                return &m_cursor->value;
            }
        }
        m_cursor = nullptr;
        return nullptr;
    }

    HashFunction m_hash;
    int32_t m_bucketCount;
    Node** m_buckets;
    int32_t m_count;
    Node* m_cursor;
};

}

#endif
