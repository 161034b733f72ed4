#ifndef QYX_SOUNDNODEANIMATION_H
#define QYX_SOUNDNODEANIMATION_H

#include "scene/Animation.h"
#include "scene/SoundNodeKeyframe.h"

namespace Qyx
{

// Keys that say where along the axis a sound plays. Holds SoundNodeKeyframe records only.
class SoundNodeAnimation : public Animation
{
    QYX_DECLARE_CLASS(SoundNodeAnimation)

public:
    explicit SoundNodeAnimation(const String& name = String());

    // The animation becomes the key's owner.
    void AppendKey(SoundNodeKeyframe* key) { Animation::AppendKey(key); }
    SoundNodeKeyframe* GetSoundNodeKey(int32_t index) const { return static_cast<SoundNodeKeyframe*>(m_keys[index]); }

protected:
    Keyframe* CreateKeyframe() const override;
};

QYX_REGISTER_CLASS(SoundNodeAnimation)

}

#endif
