#ifndef QYX_SOUNDNODEANIMATIONCONTROLLER_H
#define QYX_SOUNDNODEANIMATIONCONTROLLER_H

#include "scene/AnimationController.h"

namespace Qyx
{

// Cues the controlled SoundNode from a track of SoundNodeAnimation keys: where the current key
// says play, a channel that is not playing starts again from its beginning and the node is
// enabled; where it says stop, the channel stops and the node is disabled.
class SoundNodeAnimationController : public AnimationController
{
    QYX_DECLARE_CLASS(SoundNodeAnimationController)

public:
    explicit SoundNodeAnimationController(const String& name = String());
    // A node that still has its channel hears it again from the beginning.
    ~SoundNodeAnimationController() override;

    void Update(double dt) override;

    // The play flag of the current keys: the last stage that holds a sound animation with a
    // key at its index decides; with none, true.
    bool IsPlayCued() const;
};

QYX_REGISTER_CLASS(SoundNodeAnimationController)

}

#endif
