#ifndef QYX_AUDIOEXPORTS_H
#define QYX_AUDIOEXPORTS_H

// The library's exported calls. The engine never includes this: it binds the calls by name
// (AudioLibrary.h). The library's own tests call them directly.

#include <cstdint>

#include "audio/AudioLibrary.h"

// C linkage turns off C++ name mangling, which the AUDIO_NAME_ strings rely on.
extern "C"
{

uint32_t QYX_AUDIO_CALL BASS_GetVersion();
Qyx::AudioBool QYX_AUDIO_CALL BASS_Init(int32_t device, uint32_t frequency, uint32_t flags, void* window,
                                        const void* classId);
int32_t QYX_AUDIO_CALL BASS_GetDevice();
const char* QYX_AUDIO_CALL BASS_GetDeviceDescription(int32_t device);
// Read it right after a failure: the next call that can fail replaces the code.
int32_t QYX_AUDIO_CALL BASS_ErrorGetCode();
Qyx::AudioBool QYX_AUDIO_CALL BASS_Set3DFactors(float distance, float rollOff, float doppler);
Qyx::AudioBool QYX_AUDIO_CALL BASS_Apply3D();
Qyx::AudioBool QYX_AUDIO_CALL BASS_Set3DPosition(const Qyx::AudioVector* position, const Qyx::AudioVector* velocity,
                                                 const Qyx::AudioVector* front, const Qyx::AudioVector* top);
// The flags combine: 4 | 8 = 12 makes a looping 3D stream.
uint32_t QYX_AUDIO_CALL BASS_StreamCreateFile(Qyx::AudioBool memory, const void* file, uint32_t offset,
                                              uint32_t length, uint32_t flags);
Qyx::AudioBool QYX_AUDIO_CALL BASS_StreamFree(uint32_t stream);
// AudioStream can change its looping later, but whether it is 3D is fixed at construction.
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelSetFlags(uint32_t channel, uint32_t flags);
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelSet3DAttributes(uint32_t channel, int32_t mode, float minDistance,
                                                          float maxDistance, int32_t insideAngle,
                                                          int32_t outsideAngle, int32_t outsideVolume);
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelSet3DPosition(uint32_t channel, const Qyx::AudioVector* position,
                                                        const Qyx::AudioVector* orientation,
                                                        const Qyx::AudioVector* velocity);
// Without restart, AudioStream::Play goes on from where it stopped, and reports success for a
// finished sound without starting it.
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelPlay(uint32_t channel, Qyx::AudioBool restart);
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelStop(uint32_t channel);
uint32_t QYX_AUDIO_CALL BASS_ChannelIsActive(uint32_t channel);
// The pan needs its own keep value, -101, because -1 is a valid pan.
Qyx::AudioBool QYX_AUDIO_CALL BASS_ChannelSetAttributes(uint32_t channel, int32_t frequency, int32_t volume,
                                                        int32_t pan);
Qyx::AudioBool QYX_AUDIO_CALL BASS_SetConfig(uint32_t option, uint32_t value);
Qyx::AudioBool QYX_AUDIO_CALL BASS_Free();

}

namespace QyxAudio
{

// The library is being unloaded without BASS_Free (from DllMain, under the loader lock): stops
// the output without waiting for its thread to end and frees the device.
void AbandonDevice();

}

#endif
