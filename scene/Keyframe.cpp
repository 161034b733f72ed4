/*
 * Streams a key's time, taking success from the stream's state, and answers object searches with
 * nothing unless a derived key overrides them.
 */
#include "scene/Keyframe.h"

#include "core/Stream.h"

namespace Qyx
{

Keyframe::Keyframe() : time(0.0)
{
}

Keyframe::~Keyframe()
{
}

int Keyframe::Save(Stream& stream)
{
    stream.WriteDouble(time);
    return stream.GetState();
}

int Keyframe::Load(Stream& stream)
{
    stream.ReadDouble(time);
    return stream.GetState();
}

Object* Keyframe::FindObjectByName(const String&)
{
    return nullptr;
}

void Keyframe::CollectObjectsOfType(const TypeRecord*, ObjectArray&)
{
}

}
