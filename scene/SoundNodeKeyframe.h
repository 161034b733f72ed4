#ifndef QYX_SOUNDNODEKEYFRAME_H
#define QYX_SOUNDNODEKEYFRAME_H

#include "scene/Keyframe.h"

namespace Qyx
{

// Whether a sound plays from this key time until the next key.
class SoundNodeKeyframe : public Keyframe
{
public:
    SoundNodeKeyframe();
    ~SoundNodeKeyframe() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    bool play;
};

}

#endif
