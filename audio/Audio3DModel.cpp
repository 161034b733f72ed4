#include "audio/Audio3DModel.h"

#include <cmath>

using Qyx::AudioVector;

namespace QyxAudio
{

const float Audio3DModel::SPEED_OF_SOUND = 343.3f;

namespace
{

const float PI = 3.14159265358979f;
const float MIN_PITCH = 0.25f;
const float MAX_PITCH = 4.0f;

AudioVector Sub(const AudioVector& a, const AudioVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const AudioVector& a, const AudioVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

AudioVector Cross(const AudioVector& a, const AudioVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const AudioVector& a)
{
    return std::sqrt(Dot(a, a));
}

// The unit vector, or null for a vector too short (or not finite) to have a direction.
bool Normalize(const AudioVector& a, AudioVector& unit)
{
    float length = Length(a);
    if (!(length > 1e-20f) || !std::isfinite(length))
        return false;
    unit = {a.x / length, a.y / length, a.z / length};
    return true;
}

// The listener's frame, made orthonormal; front +z and top +y when the vectors say nothing.
void Frame(const AudioListener& listener, AudioVector& right, AudioVector& up, AudioVector& front)
{
    if (!Normalize(listener.front, front))
        front = {0.0f, 0.0f, 1.0f};
    AudioVector top;
    if (!Normalize(listener.top, top) || !Normalize(Cross(top, front), right))
    {
        // A top along the front: any right angle to the front will do.
        AudioVector other = std::fabs(front.y) < 0.9f ? AudioVector{0.0f, 1.0f, 0.0f} : AudioVector{1.0f, 0.0f, 0.0f};
        Normalize(Cross(other, front), right);
    }
    up = Cross(front, right);
}

float ConeGain(const Audio3DAttributes& attributes, const AudioVector& orientation, const AudioVector& toListener)
{
    AudioVector axis;
    AudioVector direction;
    if (!Normalize(orientation, axis) || !Normalize(toListener, direction))
        return 1.0f;
    float inside = static_cast<float>(attributes.insideAngle) * 0.5f;
    float outside = static_cast<float>(attributes.outsideAngle) * 0.5f;
    if (outside < inside)
        outside = inside;
    float cosine = Dot(axis, direction);
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    float angle = std::acos(cosine) * 180.0f / PI;
    float outsideGain = static_cast<float>(attributes.outsideVolume) / 100.0f;
    if (angle <= inside)
        return 1.0f;
    if (angle >= outside)
        return outsideGain;
    float t = (angle - inside) / (outside - inside);
    return 1.0f + (outsideGain - 1.0f) * t;
}

}

float Audio3DModel::DistanceGain(float distance, float minDistance, float maxDistance, float rollOff)
{
    if (!(distance > minDistance))
        return 1.0f;
    // No minimum distance: nothing is near enough to be heard but what sits on the listener.
    if (!(minDistance > 0.0f))
        return 0.0f;
    // Past the maximum distance the gain stays as it is there.
    float farthest = maxDistance > minDistance ? maxDistance : minDistance;
    if (distance > farthest)
        distance = farthest;
    return std::pow(minDistance / distance, rollOff);
}

Audio3DEffect Audio3DModel::Compute(const AudioListener& listener, const Audio3DFactors& factors,
                                    const Audio3DAttributes& attributes, const Audio3DPlacement& placement)
{
    Audio3DEffect effect = {1.0f, 0.0f, 1.0f};
    if (attributes.mode == Qyx::AUDIO_3D_OFF)
        return effect;

    // The channel in the listener's frame: x right, y up, z ahead.
    AudioVector right, up, front;
    Frame(listener, right, up, front);
    AudioVector local;
    AudioVector localVelocity;
    if (attributes.mode == Qyx::AUDIO_3D_RELATIVE)
    {
        local = placement.position;
        localVelocity = placement.velocity;
    }
    else
    {
        AudioVector offset = Sub(placement.position, listener.position);
        local = {Dot(offset, right), Dot(offset, up), Dot(offset, front)};
        // The listener's own motion counts on its side of the formula, below.
        localVelocity = {Dot(placement.velocity, right), Dot(placement.velocity, up), Dot(placement.velocity, front)};
    }

    float distance = Length(local);
    effect.gain = DistanceGain(distance, attributes.minDistance, attributes.maxDistance, factors.rollOff);

    AudioVector direction;
    if (Normalize(local, direction))
    {
        effect.pan = direction.x;
        // The cone looks from the channel towards the listener, in the scene's space.
        AudioVector orientation = placement.orientation;
        if (attributes.mode != Qyx::AUDIO_3D_RELATIVE)
            orientation = {Dot(orientation, right), Dot(orientation, up), Dot(orientation, front)};
        effect.gain *= ConeGain(attributes, orientation, {-local.x, -local.y, -local.z});

        // Speeds along the line from the listener to the channel, in metres per second.
        float metres = factors.distance;
        float sourceSpeed = Dot(localVelocity, direction) * metres * factors.doppler;
        float listenerSpeed = 0.0f;
        if (attributes.mode != Qyx::AUDIO_3D_RELATIVE)
        {
            AudioVector listenerVelocity = {Dot(listener.velocity, right), Dot(listener.velocity, up),
                                            Dot(listener.velocity, front)};
            listenerSpeed = Dot(listenerVelocity, direction) * metres * factors.doppler;
        }
        // A speed at or past the speed of sound has no meaning here: keep just below it.
        const float c = SPEED_OF_SOUND;
        const float limit = c * 0.99f;
        sourceSpeed = sourceSpeed > limit ? limit : (sourceSpeed < -limit ? -limit : sourceSpeed);
        listenerSpeed = listenerSpeed > limit ? limit : (listenerSpeed < -limit ? -limit : listenerSpeed);
        float pitch = (c + listenerSpeed) / (c + sourceSpeed);
        if (std::isfinite(pitch))
            effect.pitch = pitch < MIN_PITCH ? MIN_PITCH : (pitch > MAX_PITCH ? MAX_PITCH : pitch);
    }
    if (!std::isfinite(effect.gain))
        effect.gain = 0.0f;
    return effect;
}

}
