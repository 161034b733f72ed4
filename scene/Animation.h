#ifndef QYX_ANIMATION_H
#define QYX_ANIMATION_H

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "scene/Keyframe.h"

namespace Qyx
{

// A named, shareable list of keys on a normalised time axis from 0 to 1. The animation knows
// nothing of seconds or repetition; an AnimationController maps its clock onto the axis.
// Key times are expected ascending in [0, 1); nothing sorts them. The kinds differ only in
// the key record they hold and load.
class Animation : public Object
{
    QYX_DECLARE_CLASS(Animation)

public:
    explicit Animation(const String& name = String());
    // Deletes every key.
    ~Animation() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    int32_t GetKeyCount() const { return m_keys.GetCount(); }
    Keyframe* GetKey(int32_t index) const { return m_keys[index]; }
    const Array<Keyframe*>& GetKeys() const { return m_keys; }

protected:
    // The animation becomes the key's owner. The kinds expose it for their own record only.
    void AppendKey(Keyframe* key);
    // A new key of the kind's record, or null when memory runs out.
    virtual Keyframe* CreateKeyframe() const;

    Array<Keyframe*> m_keys;
};

QYX_REGISTER_CLASS(Animation)

// The key interval that holds t among keys[first..last]: the last key whose time is at or
// before t, or last when t lies before keys[first] (the interval that wraps round from the
// last key to the first). Both indices must name keys.
uint32_t FindKeyIndex(const Array<Keyframe*>& keys, uint32_t first, uint32_t last, double t);

}

#endif
