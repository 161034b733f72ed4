/*
 * Moves typed values, texts and whole object graphs to and from a byte buffer at a moving
 * position. The typed transfers end in Write and Read, which check the error state and the bounds,
 * copy the bytes and advance the position; once the state is nonzero these two refuse further
 * work. Objects travel as ids: the first meeting carries the type name and payload, later ones the
 * id alone, with the id table shared by writing and reading. ReadObject recurses through each
 * object's Load, and its outermost call decides at the end whether the graph is handed over or
 * released.
 */
#include "core/Stream.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Object.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "core/Vector4.h"

namespace Qyx
{

// A capacity of 0 allocates nothing and is no error: the first Write then grows the buffer,
// provided growthStep is positive. If the allocation fails, the length stays 0 and the state
// becomes 2, so later transfers are refused without touching the null buffer.
Stream::Stream(uint32_t capacity, int32_t growthStep)
    : m_buffer(nullptr), m_ownsBuffer(true), m_length(0), m_growthStep(growthStep), m_position(0), m_idTable(HashWholeId, 32, IdTable::GROWING_BUCKETS),
      m_state(0), m_readDepth(0), m_created(nullptr)
{
    if (capacity > 0)
    {
        m_buffer = new (std::nothrow) uint8_t[capacity];
        if (!m_buffer)
        {
            LogError("Недостаточно памяти для создания буффера потока.");
            m_state = 2;
        }
        else
        {
            m_length = capacity;
        }
    }
}

Stream::~Stream()
{
    delete m_created;
    FreeBuffer();
}

// Frees the old buffer if it was owned, then starts reading or writing at 0. A null buffer forces
// the length to 0, whatever length was passed, so the bounds checks hold.
void Stream::SetBuffer(uint8_t* buffer, uint32_t length)
{
    FreeBuffer();
    m_buffer = buffer;
    m_length = buffer ? length : 0;
    m_position = 0;
}

void Stream::BorrowBuffer(const uint8_t* buffer, uint32_t length)
{
    SetBuffer(const_cast<uint8_t*>(buffer), length);
    // Must come after SetBuffer, whose FreeBuffer call sets the flag back to true; in the other
    // order the stream would later delete bytes it does not own.
    m_ownsBuffer = false;
}

// Leaves the stream with no buffer and ownership set to true, so whichever buffer is stored next
// counts as owned unless BorrowBuffer says otherwise. The position is left alone on purpose: Grow
// relies on it surviving the swap of buffers in the middle of a Write.
void Stream::FreeBuffer()
{
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_buffer = nullptr;
    m_ownsBuffer = true;
    m_length = 0;
}

uint32_t Stream::GetSize()
{
    // This is the size of the buffer, not the amount written: a stream made with capacity 100 that
    // has taken 10 bytes answers 100, while its position is 10.
    return m_length;
}

bool Stream::HasBytesLeft(uint64_t count) const
{
    // The position is compared first because SetPosition accepts any value, and an unsigned
    // subtraction would wrap if it lay past the end. With length 100 and position 90, a count of
    // 10 passes and 11 does not. The 64-bit count leaves callers room to multiply a stored count
    // by an element size.
    return m_position <= m_length && count <= static_cast<uint64_t>(m_length - m_position);
}

uint32_t Stream::GetBytesLeft() const
{
    return m_position <= m_length ? m_length - m_position : 0;
}

// Needs needed to be greater than m_length, which Write checks before calling. Returns 1 when
// growth is switched off and 2 when memory runs out or the new length would not fit 32 bits; in
// these cases the old buffer and its contents stay as they were. Write stores the answer as the
// stream's state.
int Stream::Grow(uint64_t needed)
{
    if (m_growthStep <= 0)
    {
        LogWarning("Приращение буффера равно 0.");
        return 1;
    }
    uint64_t step = static_cast<uint64_t>(m_growthStep);
    // Rounds the shortfall up to whole steps. With length 100, step 64 and needed 230, the
    // shortfall is 130, (130 + 63) / 64 gives 3 steps, and the new length is 100 + 192 = 292.
    uint64_t steps = (needed - m_length + step - 1) / step;
    uint64_t length = static_cast<uint64_t>(m_length) + steps * step;
    uint8_t* buffer = length <= 0xFFFFFFFFu ? new (std::nothrow) uint8_t[length] : nullptr;
    if (!buffer)
    {
        LogError("Недостаточно памяти для создания буффера потока.");
        return 2;
    }
    // The copy has to precede FreeBuffer, which deletes the old bytes and sets m_length to 0.
    if (m_buffer)
        std::memcpy(buffer, m_buffer, m_length);
    FreeBuffer();
    m_buffer = buffer;
    m_length = static_cast<uint32_t>(length);
    return 0;
}

int Stream::Write(const void* data, uint32_t count)
{
    if (m_state != 0)
    {
        LogWarning("Неправильное состояние потока.");
        return m_state;
    }
    // Summed in 64 bits, so a position near the 32-bit limit plus count cannot wrap to a small
    // number and slip past the bounds check.
    uint64_t needed = static_cast<uint64_t>(m_position) + count;
    if (needed > m_length)
    {
        // All the growth steps the write needs at once: the same capacity as one step per
        // pass, without copying the buffer once per step.
        m_state = Grow(needed);
        if (m_state != 0)
        {
            LogWarning("Невозможно записать данные вследствие малого размера буффера.");
            return m_state;
        }
    }
    // A count of 0 succeeds without calling memcpy, which must not be given a null pointer even
    // for zero bytes; an empty stream has a null buffer here.
    if (count > 0)
        std::memcpy(m_buffer + m_position, data, count);
    m_position += count;
    return m_state;
}

int Stream::Read(void* data, uint32_t count)
{
    if (m_state != 0)
    {
        LogWarning("Неправильное состояние потока.");
        return m_state;
    }
    if (!m_buffer)
    {
        LogWarning("Невозможно считать данные. Буффер не существует.");
        m_state = 1;
        return 1;
    }
    // The position test guards the subtraction: at position 12 with length 10, m_length -
    // m_position would wrap to 4294967294 and let nearly any count through. A refused read copies
    // nothing and leaves the position where it was, but fails the stream for good.
    if (m_position > m_length || count > m_length - m_position)
    {
        LogWarning("Невозможно считать данные. Буффер переполнен.");
        m_state = 1;
        return 1;
    }
    if (count > 0)
        std::memcpy(data, m_buffer + m_position, count);
    m_position += count;
    return m_state;
}

// These copy the value's bytes as they lie in memory, so the stream holds the machine's own byte
// order.
int Stream::WriteByte(uint8_t value) { return Write(&value, 1); }
int Stream::ReadByte(uint8_t& value) { return Read(&value, 1); }
int Stream::WriteShort(int16_t value) { return Write(&value, 2); }
int Stream::ReadShort(int16_t& value) { return Read(&value, 2); }
int Stream::WriteInt32(int32_t value) { return Write(&value, 4); }
int Stream::ReadInt32(int32_t& value) { return Read(&value, 4); }
int Stream::WriteUInt32(uint32_t value) { return Write(&value, 4); }
int Stream::ReadUInt32(uint32_t& value) { return Read(&value, 4); }

int Stream::WriteFloat(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return WriteInt32(bits);
}

int Stream::ReadFloat(float& value)
{
    int32_t bits;
    int result = ReadInt32(bits);
    // The caller's value is replaced only after a successful read; on failure it keeps what it
    // had.
    if (result == 0)
        std::memcpy(&value, &bits, 4);
    return result;
}

int Stream::WriteDouble(double value) { return Write(&value, 8); }
int Stream::ReadDouble(double& value) { return Read(&value, 8); }

int Stream::WriteBool(bool value)
{
    uint8_t byte = value ? 1 : 0;
    return Write(&byte, 1);
}

int Stream::ReadBool(bool& value)
{
    uint8_t byte = 0;
    int result = Read(&byte, 1);
    if (result == 0)
        value = byte != 0;
    return Outcome(result);
}

int Stream::Outcome(int transfer) const
{
    // A file refuses a transfer in the wrong mode without failing the stream: the refusal
    // itself is the result then.
    return transfer != 0 ? transfer : m_state;
}

// The components are gathered into a plain array, so the stored layout is fixed here and does not
// depend on the class. They go out in one transfer, which either fits as a whole or writes
// nothing; the vector and quaternion pairs below work alike.
int Stream::WriteVector2(const Vector2& value)
{
    float data[2] = {value.x, value.y};
    return Outcome(Write(data, sizeof(data)));
}

int Stream::ReadVector2(Vector2& value)
{
    float data[2];
    int result = Read(data, sizeof(data));
    if (result == 0)
        value = Vector2(data[0], data[1]);
    return Outcome(result);
}

int Stream::WriteVector3(const Vector3& value)
{
    float data[3] = {value.x, value.y, value.z};
    return Outcome(Write(data, sizeof(data)));
}

int Stream::ReadVector3(Vector3& value)
{
    float data[3];
    int result = Read(data, sizeof(data));
    if (result == 0)
        value = Vector3(data[0], data[1], data[2]);
    return Outcome(result);
}

int Stream::WriteVector4(const Vector4& value)
{
    float data[4] = {value.x, value.y, value.z, value.w};
    return Outcome(Write(data, sizeof(data)));
}

int Stream::ReadVector4(Vector4& value)
{
    float data[4];
    int result = Read(data, sizeof(data));
    if (result == 0)
        value = Vector4(data[0], data[1], data[2], data[3]);
    return Outcome(result);
}

int Stream::WriteQuaternion(const Quaternion& value)
{
    float data[4] = {value.x, value.y, value.z, value.w};
    return Outcome(Write(data, sizeof(data)));
}

int Stream::ReadQuaternion(Quaternion& value)
{
    float data[4];
    int result = Read(data, sizeof(data));
    if (result == 0)
        value = Quaternion(data[0], data[1], data[2], data[3]);
    return Outcome(result);
}

// Stores 40 bytes: scale (12), rotation (16), translation (12). ReadTransform depends on this
// order. Each Write is called even after an earlier one failed, and FirstFailure keeps the
// earliest code.
int Stream::WriteTransform(const Transform& value)
{
    float scale[3] = {value.scale.x, value.scale.y, value.scale.z};
    float rotation[4] = {value.rotation.x, value.rotation.y, value.rotation.z, value.rotation.w};
    float translation[3] = {value.translation.x, value.translation.y, value.translation.z};
    int result = Write(scale, sizeof(scale));
    result = FirstFailure(result, Write(rotation, sizeof(rotation)));
    result = FirstFailure(result, Write(translation, sizeof(translation)));
    return Outcome(result);
}

// A failure part way leaves a mixed value: with 28 bytes left, scale and rotation are replaced,
// the translation stays old and the result is nonzero.
int Stream::ReadTransform(Transform& value)
{
    // Each part is stored as soon as it is read; the flags are never stored in a stream.
    float scale[3];
    int result = Read(scale, sizeof(scale));
    if (result != 0)
        return Outcome(result);
    value.scale = Vector3(scale[0], scale[1], scale[2]);
    // Cleared along with each part rather than once at the end, so that an early return cannot
    // leave new numbers under an old identity flag. The flags are cleared even if the numbers read
    // happen to form an identity.
    value.isIdentity = false;
    float rotation[4];
    result = Read(rotation, sizeof(rotation));
    if (result != 0)
        return Outcome(result);
    value.rotation = Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]);
    value.isIdentity = false;
    value.isRotationIdentity = false;
    float translation[3];
    result = Read(translation, sizeof(translation));
    if (result != 0)
        return Outcome(result);
    value.translation = Vector3(translation[0], translation[1], translation[2]);
    value.isIdentity = false;
    return m_state;
}

int Stream::Write3Int32(const int32_t values[3])
{
    int result = WriteInt32(values[0]);
    result = FirstFailure(result, WriteInt32(values[1]));
    result = FirstFailure(result, WriteInt32(values[2]));
    return Outcome(result);
}

int Stream::Read3Int32(int32_t values[3])
{
    // Read into temporaries so that values changes only when all three have arrived. Read4Int32
    // and Read4Float differ: they store each element as it comes, so with 12 bytes left three
    // elements change before the fourth fails.
    int32_t temp[3];
    int result = ReadInt32(temp[0]);
    if (result == 0)
        result = ReadInt32(temp[1]);
    if (result == 0)
        result = ReadInt32(temp[2]);
    if (result == 0)
    {
        values[0] = temp[0];
        values[1] = temp[1];
        values[2] = temp[2];
    }
    return Outcome(result);
}

int Stream::Write4Int32(const int32_t values[4])
{
    int result = 0;
    for (int i = 0; i < 4; ++i)
        result = FirstFailure(result, WriteInt32(values[i]));
    return Outcome(result);
}

int Stream::Read4Int32(int32_t values[4])
{
    int result = 0;
    for (int i = 0; i < 4 && result == 0; ++i)
        result = ReadInt32(values[i]);
    return Outcome(result);
}

int Stream::Write4Float(const float values[4])
{
    int result = 0;
    for (int i = 0; i < 4; ++i)
        result = FirstFailure(result, WriteFloat(values[i]));
    return Outcome(result);
}

int Stream::Read4Float(float values[4])
{
    int result = 0;
    for (int i = 0; i < 4 && result == 0; ++i)
        result = ReadFloat(values[i]);
    return Outcome(result);
}

// Stored as a 32-bit length followed by the bytes without a terminator: a text of length 3 takes 7
// bytes, an empty one 4.
int Stream::WriteText(const String& text)
{
    int result = WriteInt32(text.GetLength());
    if (result == 0)
        result = Write(text.GetText(), static_cast<uint32_t>(text.GetLength()));
    return Outcome(result);
}

int Stream::ReadText(String& text)
{
    int32_t count = 0;
    int result = ReadInt32(count);
    if (result != 0)
        return Outcome(result);
    // Checked before allocating, so a corrupt count of, say, two billion in a small buffer fails
    // here instead of asking for that much memory. The sign test comes first because a negative
    // count would turn into a huge unsigned one.
    if (count < 0 || !HasBytesLeft(static_cast<uint64_t>(count)))
    {
        LogWarning("Невозможно считать данные. Буффер переполнен.");
        m_state = 1;
        return 1;
    }
    char* bytes = new (std::nothrow) char[static_cast<size_t>(count) + 1];
    if (!bytes)
    {
        // The text stays unread, so the stream can no longer be trusted.
        LogWarning("Недостаточно памяти для загрузки строки.");
        m_state = 2;
        return m_state;
    }
    result = Read(bytes, static_cast<uint32_t>(count));
    if (result == 0)
    {
        // The assignment below is given no length, so this terminator is what marks the end of the
        // text; it is why one byte more than count was allocated.
        bytes[count] = 0;
        text = bytes;
    }
    delete[] bytes;
    return Outcome(result);
}

// Kept out of the header because the ReadLinkOf template there sees Object and TypeRecord only as
// forward declarations. The object must not be null.
bool Stream::IsObjectOfType(Object* object, const TypeRecord& type)
{
    return object->IsOfType(type);
}

// At depth 0 ReadObject has already finished and handed the object over, so its own clean-up can
// no longer act and the release happens here. At a greater depth the failed state set here makes
// the outermost ReadObject release everything it created.
void Stream::Refuse(Object* object)
{
    SetFailed();
    // Inside a graph the object goes with the failed read; an outermost one is nobody's,
    // and no later link may name what goes with it.
    if (m_readDepth == 0 && object->GetReferences() == 0)
    {
        m_idTable.RemoveAll();
        ReleaseObjectGraph(object);
    }
}

// The stream's state is left untouched, so reading goes on. Inside a graph the object stays in the
// list of created ones, and HandOver releases it at the end if the root cannot reach it. The
// warning comes first because it reads the object that may be released below.
void Stream::Ignore(Object* object, const TypeRecord& expected)
{
    LogWarning("Ссылка на объект неверного класса загружена как пустая. RTTI[%s] ID[%d] Ожидался[%s]",
               object->GetType()->GetName().GetText(), object->GetId(), expected.GetName().GetText());
    if (m_readDepth == 0 && object->GetReferences() == 0)
    {
        m_idTable.RemoveAll();
        ReleaseObjectGraph(object);
    }
}

// Null is written as the id -1. For two objects A and B that link to each other, the stream
// receives A's id, type name and payload, inside that payload B's id, type name and payload, and
// inside B's only A's id.
int Stream::WriteObject(Object* object)
{
    if (!object)
        return WriteInt32(-1);
    int32_t id = object->GetId();
    LogInfo("Write ID[%d]", id);
    if (m_idTable.Find(id))
        return WriteInt32(id);
    int written = WriteInt32(id);
    if (written != 0)
        return Outcome(written);
    // Inserted before Save, so a link back to this object from within its own payload finds the id
    // and writes it alone; otherwise a cycle would recurse without end.
    m_idTable.Insert(id, object);
    written = WriteText(object->GetType()->GetName());
    if (written != 0)
        return written;
    int result = object->Save(*this);
    // A Save that answers 0 after a failed transfer must not clear that failure.
    if (m_state == 0)
        m_state = result;
    LogInfo("RTTI[%s] ID[%d] Name[%s] Pointer[%d]", object->GetType()->GetName().GetText(), id,
            object->GetName().GetText(), static_cast<int32_t>(m_position));
    return m_state;
}

// Mirrors WriteObject: -1 gives null, a known id gives the object already in the table, and any
// other id is followed by a type name and payload. Nested links come back here through Load, and
// only the outermost call sets up and settles the list of created objects.
int Stream::ReadObject(Object*& out)
{
    bool outermost = m_readDepth == 0;
    if (outermost)
    {
        delete m_created;
        m_created = new Array<Pointer<Object>>(16, 16);
    }
    ++m_readDepth;

    int result;
    int32_t id = 0;
    int idRead = ReadInt32(id);
    if (idRead != 0)
    {
        result = Outcome(idRead);
    }
    else if (m_readDepth > MAX_READ_DEPTH)
    {
        LogError("Невозможно загрузить объект: слишком глубокая вложенность. ID[%d]", id);
        m_state = m_state ? m_state : 1;
        result = m_state;
    }
    else
    {
        LogInfo("Read ID[%d]", id);
        Object** known = id == -1 ? nullptr : m_idTable.Find(id);
        if (id == -1)
        {
            out = nullptr;
            result = m_state;
        }
        else if (known)
        {
            // No reference is taken and nothing joins the created list, since the object came from
            // an earlier link.
            out = *known;
            result = m_state;
        }
        else
        {
            String typeName;
            result = ReadText(typeName);
            if (result == 0)
            {
                CreateFunction* create = GetFactoryTable().Find(typeName);
                if (!create)
                {
                    LogError("Невозможно найти функцию создания объекта. RTTI[%s] ID[%d]", typeName.GetText(), id);
                    out = nullptr;
                    m_state = 1;
                    result = 1;
                }
                else if ((*create)(&out) != 0 || !out)
                {
                    LogError("Невозможно создать объект. RTTI[%s] ID[%d]", typeName.GetText(), id);
                    out = nullptr;
                    m_state = 1;
                    result = 1;
                }
                else
                {
                    // Doubling keeps the bookkeeping of a large graph linear.
                    if (m_created->GetCount() == m_created->GetCapacity())
                        m_created->Reserve(2 * m_created->GetCapacity());
                    m_created->Append(Pointer<Object>(out));
                    // Registered before loading, so links back to it inside its payload resolve.
                    m_idTable.Insert(id, out);
                    int loaded = out->Load(*this);
                    // An earlier failure keeps its code; otherwise Load's answer becomes the
                    // state, so a failing Load stops the whole graph even if all its transfers
                    // succeeded.
                    if (m_state == 0)
                        m_state = loaded;
                    LogInfo("RTTI[%s] ID[%d] Name[%s] Pointer[%d]", typeName.GetText(), out->GetId(),
                            out->GetName().GetText(), static_cast<int32_t>(m_position));
                    result = m_state;
                }
            }
        }
    }

    --m_readDepth;
    if (outermost)
    {
        Array<Pointer<Object>>* created = m_created;
        // The list is taken off the member before the objects' hooks run in HandOver, so a new
        // outermost read begun from one would make its own list instead of deleting this one.
        m_created = nullptr;
        if (result != 0)
        {
            // Nothing of a failed graph is handed out: the ids go, and the objects with them.
            m_idTable.RemoveAll();
            out = nullptr;
            ReleaseCreated(*created);
        }
        else
        {
            HandOver(*created, out);
        }
        delete created;
    }
    return result;
}

void Stream::ReleaseCreated(Array<Pointer<Object>>& created)
{
    // Links among them (a child naming its parent's ancestor as its target) would keep them
    // alive: every link goes first.
    LinkVisitor dropped(true);
    for (int32_t i = 0; i < created.GetCount(); ++i)
        created[i]->VisitLinks(dropped);
    // Until this point the list holds a reference to each object, so none is destroyed while the
    // loop above is still dropping links.
    created.RemoveAll();
}

void Stream::ForgetIds(const std::unordered_set<const Object*>& objects)
{
    // No later link of this span may name an object that is about to go.
    std::vector<int32_t> keys;
    for (Object** value = m_idTable.First(); value; value = m_idTable.Next())
    {
        if (objects.count(*value))
            keys.push_back(*m_idTable.GetCursorKey());
    }
    // Removal waits until the walk is over, because First and Next keep their cursor in the same
    // table.
    for (int32_t key : keys)
        m_idTable.Remove(key);
}

void Stream::HandOver(Array<Pointer<Object>>& created, Object* root)
{
    // The list is empty when the outermost link was null or already known; such a root was not
    // created by this read, and it may be null.
    if (created.GetCount() == 0)
        return;
    // Kept alive through the walks below, then handed over without being destroyed, as
    // nobody holds it yet.
    Pointer<Object> keep = root;
    // Runs once the whole graph has loaded, so a hook can rely on its linked objects being
    // complete. Objects the root cannot reach get the call too, as they are sorted out only
    // afterwards.
    for (int32_t i = 0; i < created.GetCount(); ++i)
        created[i]->OnGraphLoaded();
    {
        // What the root cannot reach (a link of the wrong class left out, an object only
        // named by a parent link) belongs to nobody: it is taken apart and released.
        std::unordered_set<const Object*> reached;
        LinkVisitor walk(false);
        walk.Visit(root);
        // The walk's list grows while it is read: visiting an object's links appends to it, and
        // GetCount is asked again on each pass. The set lets each object be expanded once, so a
        // cycle ends: if A links to B and B back to A, a second A is skipped.
        for (int32_t i = 0; i < walk.GetCount(); ++i)
        {
            Object* object = walk.Get(i);
            if (reached.insert(object).second)
                object->VisitLinks(walk);
        }
        LinkVisitor dropped(true);
        std::unordered_set<const Object*> gone;
        for (int32_t i = 0; i < created.GetCount(); ++i)
        {
            if (!reached.count(created[i].Get()))
            {
                created[i]->VisitLinks(dropped);
                gone.insert(created[i].Get());
            }
        }
        // The ids go before RemoveAll releases the objects, since the table holds plain pointers
        // that would otherwise dangle.
        if (!gone.empty())
            ForgetIds(gone);
        created.RemoveAll();
    }
    // Gives up the reference held by keep without destroying the root. A root that nothing links
    // to reaches the caller with a count of 0, which is the case Refuse and Ignore test for.
    keep.Detach()->DropReference();
}

}
