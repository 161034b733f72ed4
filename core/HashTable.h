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

// Hash of the other integer-keyed tables (the renderer's resource table, the program's
// resource blocks): bytes 1 to 3, the lowest byte never counts.
uint32_t HashId(const int32_t& key);

// Hash of the object stream's id table: every bit of the key counts, and the mix is drawn at
// random once per process, so neither consecutive ids nor ids a file picks to collide can
// gather in one chain.
uint32_t HashWholeId(const int32_t& key);

// Chained hash table. Chains keep the order of insertion; a key that is present is never
// inserted twice. By default the bucket count is fixed; a growing table doubles it whenever
// the entries outnumber the buckets (entries then change buckets, and First and Next visit
// them in another order: for tables whose order nobody sees).
template <typename K, typename V>
class HashTable
{
public:
    typedef uint32_t (*HashFunction)(const K& key);

    enum Growth
    {
        FIXED_BUCKETS,
        GROWING_BUCKETS
    };

    explicit HashTable(HashFunction hash, int32_t bucketCount = 32, Growth growth = FIXED_BUCKETS)
        : m_hash(hash), m_bucketCount(bucketCount), m_firstBucketCount(bucketCount), m_growth(growth), m_count(0),
          m_cursor(nullptr)
    {
        m_buckets = MakeBuckets(bucketCount);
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
        if (m_growth == GROWING_BUCKETS && m_count > m_bucketCount && m_bucketCount <= MAX_BUCKETS / 2)
            Rehash(m_bucketCount * 2);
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

    // A growing table also goes back to its first bucket count.
    void RemoveAll()
    {
        for (int32_t i = 0; i < m_bucketCount; ++i)
        {
            DestroyChain(m_buckets[i]);
            m_buckets[i] = nullptr;
        }
        m_count = 0;
        m_cursor = nullptr;
        if (m_bucketCount != m_firstBucketCount)
        {
            delete[] m_buckets;
            m_buckets = nullptr;
            m_buckets = MakeBuckets(m_firstBucketCount);
            m_bucketCount = m_firstBucketCount;
        }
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

    // Far more buckets than a 32-bit count of entries can use.
    static const int32_t MAX_BUCKETS = 1 << 30;

    static Node** MakeBuckets(int32_t count)
    {
        Node** buckets = new Node*[static_cast<size_t>(count)];
        for (int32_t i = 0; i < count; ++i)
            buckets[i] = nullptr;
        return buckets;
    }

    int32_t Bucket(const K& key) const
    {
        return static_cast<int32_t>(m_hash(key) % static_cast<uint32_t>(m_bucketCount));
    }

    // Moves every node into bucketCount new buckets, each hashed once.
    void Rehash(int32_t bucketCount)
    {
        Node** buckets = MakeBuckets(bucketCount);
        Node*** tails = new Node**[static_cast<size_t>(bucketCount)];
        for (int32_t i = 0; i < bucketCount; ++i)
            tails[i] = &buckets[i];
        for (int32_t i = 0; i < m_bucketCount; ++i)
        {
            Node* node = m_buckets[i];
            while (node)
            {
                Node* next = node->next;
                int32_t bucket = static_cast<int32_t>(m_hash(node->key) % static_cast<uint32_t>(bucketCount));
                node->next = nullptr;
                *tails[bucket] = node;
                tails[bucket] = &node->next;
                node = next;
            }
        }
        delete[] tails;
        delete[] m_buckets;
        m_buckets = buckets;
        m_bucketCount = bucketCount;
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
    int32_t m_firstBucketCount;
    Growth m_growth;
    Node** m_buckets;
    int32_t m_count;
    Node* m_cursor;
};

}

#endif
