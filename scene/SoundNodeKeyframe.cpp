/*
 * Keeps one play flag behind the base key's data and reads it back in the same order; both
 * directions return 1 at the first failure and 0 on success.
 */
#include "scene/SoundNodeKeyframe.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

SoundNodeKeyframe::SoundNodeKeyframe() : play(true)
{
}

SoundNodeKeyframe::~SoundNodeKeyframe()
{
}

int SoundNodeKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return 1;
    }
    stream.WriteBool(play);
    // WriteBool's outcome is judged by the stream state, so this check has to follow the write.
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные кифрейма.");
        return 1;
    }
    return 0;
}

int SoundNodeKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return 1;
    }
    stream.ReadBool(play);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные кифрейма.");
        return 1;
    }
    return 0;
}

}
