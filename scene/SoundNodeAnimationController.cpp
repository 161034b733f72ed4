#include "scene/SoundNodeAnimationController.h"

#include "core/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/SoundNodeAnimation.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SoundNodeAnimationController, AnimationController)

namespace
{

// The controlled sound node, or null. While the node itself is being destroyed its type is
// already no longer a sound node's, so nothing here reaches its freed channel.
SoundNode* ControlledSoundNode(Object* object)
{
    if (!object || !object->IsOfType(SoundNode::TYPE))
        return nullptr;
    return static_cast<SoundNode*>(object);
}

bool IsPlaying(uint32_t channel)
{
    return BASS_ChannelIsActive && BASS_ChannelIsActive(channel) == AUDIO_PLAYING;
}

void Play(uint32_t channel, bool restart)
{
    if (BASS_ChannelPlay)
        BASS_ChannelPlay(channel, restart ? 1 : 0);
}

void Stop(uint32_t channel)
{
    if (BASS_ChannelStop)
        BASS_ChannelStop(channel);
}

}

SoundNodeAnimationController::SoundNodeAnimationController(const String& name) : AnimationController(name)
{
}

SoundNodeAnimationController::~SoundNodeAnimationController()
{
    SoundNode* node = ControlledSoundNode(m_controlledObject);
    if (node && node->GetStream() != 0)
        Play(node->GetStream(), true);
}

bool SoundNodeAnimationController::IsPlayCued() const
{
    bool play = true;
    for (int32_t i = 0; i < m_stages.GetCount(); ++i)
    {
        const BlendStage& stage = m_stages[i];
        // Keys of another kind hold no play flag: such a stage is passed over.
        Animation* animation = stage.animation;
        if (!animation || !animation->IsOfType(SoundNodeAnimation::TYPE))
            continue;
        if (stage.keyIndex >= static_cast<uint32_t>(animation->GetKeyCount()))
            continue;
        play = static_cast<SoundNodeAnimation*>(animation)->GetSoundNodeKey(static_cast<int32_t>(stage.keyIndex))->play;
    }
    return play;
}

void SoundNodeAnimationController::Update(double dt)
{
    AnimationController::Update(dt);
    if (!m_active)
        return;
    SoundNode* node = ControlledSoundNode(m_controlledObject);
    if (!node)
        return;
    uint32_t channel = node->GetStream();
    if (IsPlayCued())
    {
        // Entering a playing stretch starts the sound over; one still playing goes on.
        if (channel != 0 && !IsPlaying(channel))
            Play(channel, true);
        node->SetEnabled(true);
        if (channel != 0)
            Play(channel, false);
    }
    else
    {
        if (channel != 0 && IsPlaying(channel))
            Stop(channel);
        node->SetEnabled(false);
        if (channel != 0)
            Stop(channel);
    }
}

}
