/*
 * Holds one track window and streams it as an animation link followed by mode, start, end, speed
 * and offset. Save and Load must keep that order, which differs from the order of the fields.
 */
#include "scene/AnimationFrame.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

AnimationFrame::AnimationFrame()
    : start(0.0), end(0.0), mode(ANIMATION_FRAME_LOOP), speed(1.0), offset(0.0)
{
}

AnimationFrame::~AnimationFrame()
{
}

int AnimationFrame::Save(Stream& stream)
{
    if (stream.WriteObject(animation) != 0)
    {
        LogError("Невозможно сохранить анимацию фрейма анимации.");
        return 1;
    }
    stream.WriteInt32(mode);
    stream.WriteDouble(start);
    stream.WriteDouble(end);
    stream.WriteDouble(speed);
    stream.WriteDouble(offset);
    // One check of the stream state covers the five writes above.
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные стадии блендинга анимации.");
        return 1;
    }
    return 0;
}

int AnimationFrame::Load(Stream& stream)
{
    Animation* loaded = nullptr;
    if (stream.ReadObjectOf<Animation>(loaded) != 0)
    {
        LogError("Невозможно загрузить анимацию фрейма анимации.");
        return 1;
    }
    // The link is replaced before the numbers are read, so a failed Load can leave a frame partly
    // changed. Any mode value is accepted.
    animation = loaded;
    stream.ReadInt32(mode);
    stream.ReadDouble(start);
    stream.ReadDouble(end);
    stream.ReadDouble(speed);
    stream.ReadDouble(offset);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные стадии блендинга анимации.");
        return 1;
    }
    return 0;
}

}
