#ifndef QYX_BLENDSTAGE_H
#define QYX_BLENDSTAGE_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/Animation.h"

namespace Qyx
{

class Stream;

// One mixing slot of an AnimationController: the animation it plays, its blend weight, and
// where its local time last fell among the animation's keys. A plain record; copying it
// shares the animation.
class BlendStage
{
public:
    BlendStage();
    virtual ~BlendStage();

    // Finds the keys around local time t and the fraction between them. An idle stage, or
    // one whose animation has no keys, keeps its state.
    virtual void Update(double t);
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);

    Pointer<Animation> animation;
    float weight;
    uint32_t keyIndex;
    uint32_t nextKeyIndex;
    double fraction;
};

}

#endif
