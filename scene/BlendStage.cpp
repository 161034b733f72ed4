/*
 * Places a local time between two keys of the stage's animation. Update stores both key indices
 * and the fraction between them for later use. Only the animation link and the weight are
 * streamed, as the next Update works out the rest.
 */
#include "scene/BlendStage.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

BlendStage::BlendStage() : weight(1.0f), keyIndex(0), nextKeyIndex(0), fraction(0.0)
{
}

BlendStage::~BlendStage()
{
}

void BlendStage::Update(double t)
{
    if (!animation || animation->GetKeyCount() == 0)
        return;
    const Array<Keyframe*>& keys = animation->GetKeys();
    // At least one key exists here, so count - 1 cannot wrap and the modulo below never divides by
    // zero.
    uint32_t count = static_cast<uint32_t>(keys.GetCount());
    uint32_t i = FindKeyIndex(keys, 0, count - 1, t);
    keyIndex = i;
    nextKeyIndex = (i + 1) % count;
    double time = keys[static_cast<int32_t>(i)]->time;
    // From the last key the interval wraps round to the first key of the next pass.
    double span = keys[static_cast<int32_t>(nextKeyIndex)]->time - time;
    if (span < 0.0)
        span += 1.0;
    // A single key is its own successor, which gives a span of 0 and must not reach the division.
    if (span == 0.0)
    {
        fraction = 0.0;
        return;
    }
    // With keys at 0.2 and 0.8 the wrapping span is 0.4: t = 0.9 gives 0.1 / 0.4 = 0.25, and t =
    // 0.1 gives (-0.7 + 1) / 0.4 = 0.75.
    double d = t - time;
    if (d < 0.0)
        d += 1.0;
    fraction = d / span;
}

int BlendStage::Save(Stream& stream)
{
    if (stream.WriteObject(animation) != 0)
    {
        LogError("Невозможно сохранить анимацию стадии блендинга анимации.");
        return 1;
    }
    stream.WriteFloat(weight);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные стадии блендинга анимации.");
        return 1;
    }
    return 0;
}

int BlendStage::Load(Stream& stream)
{
    Animation* loaded = nullptr;
    if (stream.ReadObjectOf<Animation>(loaded) != 0)
    {
        LogError("Невозможно загрузить анимацию стадии блендинга анимации.");
        return 1;
    }
    animation = loaded;
    stream.ReadFloat(weight);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные стадии блендинга анимации.");
        return 1;
    }
    return 0;
}

}
