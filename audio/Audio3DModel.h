#ifndef QYX_AUDIO3DMODEL_H
#define QYX_AUDIO3DMODEL_H

#include "audio/AudioLibrary.h"

namespace QyxAudio
{

// The listener: BASS_Set3DPosition.
struct AudioListener
{
    Qyx::AudioVector position;
    Qyx::AudioVector velocity;
    Qyx::AudioVector front;
    Qyx::AudioVector top;
};

// BASS_Set3DFactors.
struct Audio3DFactors
{
    float distance; // metres per unit of the scene's space
    float rollOff;  // 1 = the real world's roll-off
    float doppler;  // 1 = the real world's Doppler shift
};

// How a 3D channel is heard: BASS_ChannelSet3DAttributes.
struct Audio3DAttributes
{
    int32_t mode;
    float minDistance;
    float maxDistance;
    int32_t insideAngle;   // degrees, 0-360
    int32_t outsideAngle;  // degrees, 0-360
    int32_t outsideVolume; // 0-100
};

// Where a 3D channel is: BASS_ChannelSet3DPosition.
struct Audio3DPlacement
{
    Qyx::AudioVector position;
    Qyx::AudioVector orientation;
    Qyx::AudioVector velocity;
};

// What the model makes of a 3D channel: a gain, a pan from -1 (left) to 1 (right) and a
// pitch factor.
struct Audio3DEffect
{
    float gain;
    float pan;
    float pitch;
};

// The model of DirectSound 3D (the one this interface was made for):
// - distance: inverse-distance roll-off. Nearer than the minimum distance the channel is at
//   full volume; farther, the gain is (minimum / distance) ^ roll-off factor, that is 6 dB
//   less per doubling of the distance at roll-off 1; past the maximum distance it stays as
//   it is there.
// - cone: inside half the inner angle full volume, outside half the outer angle the outside
//   volume, linear in between; only for a channel with an orientation.
// - direction: the pan is the sine of the azimuth, the right-hand part of the unit direction
//   to the channel in the listener's frame (right = top x front, the scene's left-handed
//   space); a channel at the listener is in the middle.
// - Doppler: f' = f (c + D vl) / (c + D vs), with c = 343.3 m/s, D the Doppler factor and
//   vl, vs the listener's and the channel's speed along the line from the listener to the
//   channel, in metres per second through the distance factor.
// Mode 1 (relative) takes the channel's position and velocity in the listener's frame;
// mode 2 (off) plays the channel as it is.
class Audio3DModel
{
public:
    static Audio3DEffect Compute(const AudioListener& listener, const Audio3DFactors& factors,
                                 const Audio3DAttributes& attributes, const Audio3DPlacement& placement);

    // The gain at a distance, for whoever checks the curve.
    static float DistanceGain(float distance, float minDistance, float maxDistance, float rollOff);

    static const float SPEED_OF_SOUND;
};

}

#endif
