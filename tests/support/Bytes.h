#ifndef QYX_TEST_BYTES_H
#define QYX_TEST_BYTES_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace QyxTest
{

// Little-endian byte builder for hand-written records; Self adds the records of its tests and
// gets every call back as itself, so that calls chain.
template <class Self>
struct ByteBuilder
{
    Self& U8(uint8_t v)
    {
        data.push_back(v);
        return Me();
    }
    Self& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return Me();
    }
    Self& F32(float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(bits);
    }
    Self& Text(const char* s)
    {
        I32(static_cast<int32_t>(std::strlen(s)));
        data.insert(data.end(), s, s + std::strlen(s));
        return Me();
    }
    // The link that introduces an object: id, type name, then the Object data of an object
    // with this name and no controllers.
    Self& NewObject(int32_t id, const char* type, const char* name) { return I32(id).Text(type).Text(name).I32(0); }

    std::vector<uint8_t> data;

private:
    Self& Me() { return static_cast<Self&>(*this); }
};

// The scene graph's records.
struct Bytes : ByteBuilder<Bytes>
{
    // The node record after the Object data: parent link, a transform, bound kind, flag.
    Bytes& NodeRecord(int32_t parent, const float transform[10], int32_t boundKind = 0, bool updateBound = true)
    {
        I32(parent);
        for (int i = 0; i < 10; ++i)
            F32(transform[i]);
        return I32(boundKind).U8(updateBound ? 1 : 0);
    }
};

}

#endif
