/*
 * Keeps an animation's keys as an array of owned pointers, saves and loads them as a count
 * followed by the key records, and finds the key for a time by halving the interval. Load creates
 * its records through the virtual CreateKeyframe, so a derived kind reads its own key type through
 * the same loop.
 */
#include "scene/Animation.h"

#include <new>

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Animation, Object)

Animation::Animation(const String& name) : Object(name), m_keys(1, 1)
{
}

Animation::~Animation()
{
    for (int32_t i = 0; i < m_keys.GetCount(); ++i)
        delete m_keys[i];
}

void Animation::AppendKey(Keyframe* key)
{
    // A null key is dropped, because Save and the destructor's siblings use the stored pointers
    // unchecked.
    if (key)
        m_keys.Append(key);
}

Keyframe* Animation::CreateKeyframe() const
{
    return new (std::nothrow) Keyframe();
}

int Animation::Save(Stream& stream)
{
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    int32_t count = m_keys.GetCount();
    if (stream.WriteUInt32(static_cast<uint32_t>(count)) != 0)
    {
        LogError("Невозможно сохранить количество кифреймов анимации. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_keys[i]->Save(stream) != 0)
        {
            LogError("Невозможно сохранить кифрейм анимации. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
    }
    return 0;
}

int Animation::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    uint32_t count = 0;
    stream.ReadUInt32(count);
    // Every key starts with its 8-byte time, so a count beyond that is corrupt. A shorter
    // stream fails in the key that it cuts.
    if (stream.GetState() != 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * 8))
    {
        LogError("Невозможно загрузить количество кифреймов анимации. ID[%d] Имя[%s]", m_id, m_name.GetText());
        stream.SetFailed();
        return 1;
    }
    // Loaded keys are added behind those already held, so the room needed is the sum.
    m_keys.Reserve(m_keys.GetCount() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        Keyframe* key = CreateKeyframe();
        if (!key)
        {
            LogError("Недостаточно памяти для создания кифрейма. ID[%d] Имя[%s]", m_id, m_name.GetText());
            return 2;
        }
        if (key->Load(stream) != 0)
        {
            LogError("Невозможно загрузить кифрейм анимации. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            // Not in m_keys yet, so the destructor would not free it; the keys appended earlier
            // stay and are freed there.
            delete key;
            return 1;
        }
        m_keys.Append(key);
    }
    return 0;
}

// With times 0, 0.25, 0.5, 0.75 and t = 0.6, lo moves to 1 and then 2, where it meets mid; key 3
// is later than t, so the result is 2.
uint32_t FindKeyIndex(const Array<Keyframe*>& keys, uint32_t first, uint32_t last, double t)
{
    uint32_t lo = first;
    uint32_t hi = last;
    if (keys[static_cast<int32_t>(lo)]->time > t)
        return hi;
    uint32_t mid = lo + (hi - lo) / 2;
    while (mid != lo)
    {
        if (t > keys[static_cast<int32_t>(mid)]->time)
            lo = mid;
        else
            hi = mid;
        mid = lo + (hi - lo) / 2;
    }
    // The loop's strict comparison leaves a key exactly at t in hi: t = 0.5 ends with lo 1 and hi
    // 2, and this test picks 2.
    return keys[static_cast<int32_t>(hi)]->time <= t ? hi : lo;
}

}
