#ifndef QYX_NODEKEYFRAME_H
#define QYX_NODEKEYFRAME_H

#include "core/Quaternion.h"
#include "core/Vector3.h"
#include "scene/Keyframe.h"

namespace Qyx
{

// The local translation, rotation and scale of a node at one key time.
class NodeKeyframe : public Keyframe
{
public:
    NodeKeyframe();
    ~NodeKeyframe() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    Vector3 translation;
    Quaternion rotation;
    Vector3 scale;
};

}

#endif
