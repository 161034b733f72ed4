#ifndef QYX_STREAM_H
#define QYX_STREAM_H

#include <cstdint>
#include <unordered_set>

#include "core/Array.h"
#include "core/HashTable.h"
#include "core/Pointer.h"
#include "core/String.h"

namespace Qyx
{

class Object;
class Transform;
class Vector2;
class Vector3;
class Vector4;
class Quaternion;

// Links of the object graph being written or read: stream id -> object (no reference). Its
// buckets grow with the ids and are hashed on the whole id, so that every link costs about one
// comparison in a graph of any size.
typedef HashTable<int32_t, Object*> IdTable;

// A growable byte buffer with a position, a sticky error state and the id table that turns
// object links into ids. Every typed transfer goes through the virtual Write and Read, so a
// file that overrides them serves all of them.
class Stream
{
public:
    Stream(uint32_t capacity, int32_t growthStep);
    virtual ~Stream();

    virtual uint32_t GetSize();
    virtual int Write(const void* data, uint32_t count);
    virtual int Read(void* data, uint32_t count);

    int WriteByte(uint8_t value);
    int ReadByte(uint8_t& value);
    int WriteShort(int16_t value);
    int ReadShort(int16_t& value);
    int WriteInt32(int32_t value);
    int ReadInt32(int32_t& value);
    int WriteUInt32(uint32_t value);
    int ReadUInt32(uint32_t& value);
    int WriteFloat(float value);
    int ReadFloat(float& value);
    int WriteDouble(double value);
    int ReadDouble(double& value);
    int WriteBool(bool value);
    int ReadBool(bool& value);

    int WriteVector2(const Vector2& value);
    int ReadVector2(Vector2& value);
    int WriteVector3(const Vector3& value);
    int ReadVector3(Vector3& value);
    int WriteVector4(const Vector4& value);
    int ReadVector4(Vector4& value);
    int WriteQuaternion(const Quaternion& value);
    int ReadQuaternion(Quaternion& value);
    int WriteTransform(const Transform& value);
    int ReadTransform(Transform& value);
    int Write3Int32(const int32_t values[3]);
    int Read3Int32(int32_t values[3]);
    int Write4Int32(const int32_t values[4]);
    int Read4Int32(int32_t values[4]);
    // Four 32-bit words, one transfer each (colours and the like).
    int Write4Float(const float values[4]);
    int Read4Float(float values[4]);

    int WriteText(const String& text);
    int ReadText(String& text);

    int WriteObject(Object* object);
    int ReadObject(Object*& out);

    // Reads a link and checks that the object is of the given class (or null).
    template <typename T>
    int ReadObjectOf(T*& out)
    {
        return ReadLinkOf(out, false);
    }

    // Reads a link whose user checks the class anyway (a buffer, a texture): an object of
    // another class loads as null with one WARNING, and the stream goes on.
    template <typename T>
    int ReadObjectOrNull(T*& out)
    {
        return ReadLinkOf(out, true);
    }

    int GetState() const { return m_state; }
    // Records a failure found by a caller (a corrupt count, a link of the wrong class).
    void SetFailed() { if (m_state == 0) m_state = 1; }

    uint32_t GetPosition() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetLength() const { return m_length; }

    // True when at least count bytes are left to read; callers check stored counts with it
    // before allocating.
    bool HasBytesLeft(uint64_t count) const;
    uint32_t GetBytesLeft() const;

    IdTable& GetIdTable() { return m_idTable; }

    // How deeply object links may nest while reading.
    static const int32_t MAX_READ_DEPTH = 512;

protected:
    static bool IsObjectOfType(Object* object, const class TypeRecord& type);
    // The result of a typed transfer whose part came back with transfer: the refusal of a
    // file (which leaves the state alone) or else the error state.
    int Outcome(int transfer) const;
    static int FirstFailure(int earlier, int later) { return earlier != 0 ? earlier : later; }
    // Fails the stream over a link of the wrong class; a whole graph that nobody holds yet
    // goes with it.
    void Refuse(Object* object);
    // Logs a link of the wrong class that is loaded as null; an outermost one is released.
    void Ignore(Object* object, const class TypeRecord& expected);
    // The end of an outermost read: the objects of a failed graph are all released; of a
    // loaded one, those the root cannot reach.
    void ReleaseCreated(Array<Pointer<Object>>& created);
    void HandOver(Array<Pointer<Object>>& created, Object* root);
    // Removes every id that names one of objects.
    void ForgetIds(const std::unordered_set<const Object*>& objects);
    // Grows the buffer by whole growth steps until it holds needed bytes.
    int Grow(uint64_t needed);
    // Replaces the buffer with one the stream then owns (a file read at open).
    void SetBuffer(uint8_t* buffer, uint32_t length);
    // Reads straight from bytes that stay their owner's: the stream never writes or frees them
    // (a memory file open for reading).
    void BorrowBuffer(const uint8_t* buffer, uint32_t length);
    void FreeBuffer();

    uint8_t* m_buffer;
    bool m_ownsBuffer;
    uint32_t m_length;
    int32_t m_growthStep;
    uint32_t m_position;
    IdTable m_idTable;
    int32_t m_state;

private:
    // A link of class T; one of another class refuses the read, or with wrongClassAsNull
    // loads as null with a WARNING.
    template <typename T>
    int ReadLinkOf(T*& out, bool wrongClassAsNull)
    {
        Object* object = nullptr;
        out = nullptr;
        int result = ReadObject(object);
        if (result != 0)
            return result;
        if (object && !IsObjectOfType(object, T::TYPE))
        {
            if (!wrongClassAsNull)
            {
                Refuse(object);
                return 1;
            }
            Ignore(object, T::TYPE);
            return 0;
        }
        out = static_cast<T*>(object);
        return 0;
    }

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int32_t m_readDepth;
    // Every object created while the outermost link is read, kept alive until it is done:
    // after a failure they are released together instead of leaking.
    Array<Pointer<Object>>* m_created;
};

}

#endif
