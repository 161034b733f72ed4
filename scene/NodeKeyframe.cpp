/*
 * Stores and restores a node's transform behind the base keyframe data; Save and Load use the same
 * field order, so one reads back what the other wrote.
 */
#include "scene/NodeKeyframe.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

// Zero offset and unit scale neither move nor resize; the rotation starts as Quaternion's own
// constructor leaves it.
NodeKeyframe::NodeKeyframe() : translation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f)
{
}

NodeKeyframe::~NodeKeyframe()
{
}

int NodeKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return 1;
    }
    // The fields as one group, with one test of the stream at the end.
    stream.WriteVector3(translation);
    stream.WriteQuaternion(rotation);
    stream.WriteVector3(scale);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные кифрейма.");
        return 1;
    }
    return 0;
}

int NodeKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return 1;
    }
    // The stream is tested only after all three reads, so a result of 1 can leave the fields
    // partly overwritten.
    stream.ReadVector3(translation);
    stream.ReadQuaternion(rotation);
    stream.ReadVector3(scale);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные кифрейма.");
        return 1;
    }
    return 0;
}

}
