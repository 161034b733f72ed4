#ifndef QYX_AUDIOLIBRARY_H
#define QYX_AUDIOLIBRARY_H

// The audio library as the engine sees it: the version 2.2 call interface that the sound
// manager binds by name from the library it writes out of the program's resources. Only types,
// constants, function-pointer types and exported names live here; the engine includes no
// library code. What each call does: audio/README.md.

#include <cstdint>

// WINAPI, spelled out so that this header needs no windows.h (on x86_64 it changes nothing).
#ifdef _WIN32
#define QYX_AUDIO_CALL __stdcall
#else
#define QYX_AUDIO_CALL
#endif

namespace Qyx
{

// Win32 BOOL: non-zero is true.
typedef int32_t AudioBool;

// A position, direction or velocity in the scene's space.
struct AudioVector
{
    float x;
    float y;
    float z;
};

const uint32_t AUDIO_VERSION = 0x20002;

// BASS_Init
const int32_t AUDIO_DEFAULT_DEVICE = -1;
const uint32_t AUDIO_INIT_3D = 4;

// BASS_StreamCreateFile and BASS_ChannelSetFlags
const uint32_t AUDIO_CHANNEL_LOOP = 4;
const uint32_t AUDIO_STREAM_3D = 8;

// BASS_SetConfig options
const uint32_t AUDIO_CONFIG_STREAM_VOLUME = 5;

// BASS_ChannelIsActive
const uint32_t AUDIO_INACTIVE = 0;
const uint32_t AUDIO_PLAYING = 1;

// Values that leave a setting as it is: frequency, volume, 3D mode, angles and outside volume
// take -1, distances any negative value, the pan -101.
const int32_t AUDIO_KEEP = -1;
const float AUDIO_KEEP_DISTANCE = -1.0f;
const int32_t AUDIO_KEEP_PAN = -101;

// BASS_ChannelSet3DAttributes modes
const int32_t AUDIO_3D_NORMAL = 0;
const int32_t AUDIO_3D_RELATIVE = 1;
const int32_t AUDIO_3D_OFF = 2;

// BASS_ErrorGetCode: the outcome of the last call that can fail.
enum AudioError
{
    AUDIO_ERROR_NONE = 0,
    AUDIO_ERROR_MEMORY = 1,    // out of memory
    AUDIO_ERROR_INIT = 2,      // no successful BASS_Init yet (or BASS_Free since)
    AUDIO_ERROR_DEVICE = 3,    // no such device
    AUDIO_ERROR_HANDLE = 4,    // not a live stream handle
    AUDIO_ERROR_PARAMETER = 5, // an argument out of its domain (null data, unknown option...)
    AUDIO_ERROR_FORMAT = 6,    // the data is not an Ogg Vorbis stream, or an output rate the device cannot play
    AUDIO_ERROR_FILE = 7,      // a file could not be opened or read
    AUDIO_ERROR_NO_3D = 8      // a 3D call on a device or channel without 3D
};

typedef uint32_t(QYX_AUDIO_CALL* AudioGetVersionFunction)();
typedef AudioBool(QYX_AUDIO_CALL* AudioInitFunction)(int32_t device, uint32_t frequency, uint32_t flags,
                                                     void* window, const void* classId);
typedef int32_t(QYX_AUDIO_CALL* AudioGetDeviceFunction)();
typedef const char*(QYX_AUDIO_CALL* AudioGetDeviceDescriptionFunction)(int32_t device);
typedef int32_t(QYX_AUDIO_CALL* AudioErrorGetCodeFunction)();
typedef AudioBool(QYX_AUDIO_CALL* AudioSet3DFactorsFunction)(float distance, float rollOff, float doppler);
typedef AudioBool(QYX_AUDIO_CALL* AudioApply3DFunction)();
typedef AudioBool(QYX_AUDIO_CALL* AudioSet3DPositionFunction)(const AudioVector* position,
                                                              const AudioVector* velocity,
                                                              const AudioVector* front, const AudioVector* top);
typedef uint32_t(QYX_AUDIO_CALL* AudioStreamCreateFileFunction)(AudioBool memory, const void* file,
                                                                uint32_t offset, uint32_t length,
                                                                uint32_t flags);
typedef AudioBool(QYX_AUDIO_CALL* AudioStreamFreeFunction)(uint32_t stream);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelSetFlagsFunction)(uint32_t channel, uint32_t flags);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelSet3DAttributesFunction)(uint32_t channel, int32_t mode,
                                                                       float minDistance, float maxDistance,
                                                                       int32_t insideAngle, int32_t outsideAngle,
                                                                       int32_t outsideVolume);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelSet3DPositionFunction)(uint32_t channel, const AudioVector* position,
                                                                     const AudioVector* orientation,
                                                                     const AudioVector* velocity);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelPlayFunction)(uint32_t channel, AudioBool restart);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelStopFunction)(uint32_t channel);
typedef uint32_t(QYX_AUDIO_CALL* AudioChannelIsActiveFunction)(uint32_t channel);
typedef AudioBool(QYX_AUDIO_CALL* AudioChannelSetAttributesFunction)(uint32_t channel, int32_t frequency,
                                                                     int32_t volume, int32_t pan);
typedef AudioBool(QYX_AUDIO_CALL* AudioSetConfigFunction)(uint32_t option, uint32_t value);
typedef AudioBool(QYX_AUDIO_CALL* AudioFreeFunction)();

// Exported names, for GetProcAddress.
const char* const AUDIO_NAME_GET_VERSION = "BASS_GetVersion";
const char* const AUDIO_NAME_INIT = "BASS_Init";
const char* const AUDIO_NAME_GET_DEVICE = "BASS_GetDevice";
const char* const AUDIO_NAME_GET_DEVICE_DESCRIPTION = "BASS_GetDeviceDescription";
const char* const AUDIO_NAME_ERROR_GET_CODE = "BASS_ErrorGetCode";
const char* const AUDIO_NAME_SET_3D_FACTORS = "BASS_Set3DFactors";
const char* const AUDIO_NAME_APPLY_3D = "BASS_Apply3D";
const char* const AUDIO_NAME_SET_3D_POSITION = "BASS_Set3DPosition";
const char* const AUDIO_NAME_STREAM_CREATE_FILE = "BASS_StreamCreateFile";
const char* const AUDIO_NAME_STREAM_FREE = "BASS_StreamFree";
const char* const AUDIO_NAME_CHANNEL_SET_FLAGS = "BASS_ChannelSetFlags";
const char* const AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES = "BASS_ChannelSet3DAttributes";
const char* const AUDIO_NAME_CHANNEL_SET_3D_POSITION = "BASS_ChannelSet3DPosition";
const char* const AUDIO_NAME_CHANNEL_PLAY = "BASS_ChannelPlay";
const char* const AUDIO_NAME_CHANNEL_STOP = "BASS_ChannelStop";
const char* const AUDIO_NAME_CHANNEL_IS_ACTIVE = "BASS_ChannelIsActive";
const char* const AUDIO_NAME_CHANNEL_SET_ATTRIBUTES = "BASS_ChannelSetAttributes";
const char* const AUDIO_NAME_SET_CONFIG = "BASS_SetConfig";
const char* const AUDIO_NAME_FREE = "BASS_Free";

// Every exported name, in the order above.
const int32_t AUDIO_FUNCTION_COUNT = 19;
const char* const AUDIO_FUNCTION_NAMES[AUDIO_FUNCTION_COUNT] = {
    AUDIO_NAME_GET_VERSION,
    AUDIO_NAME_INIT,
    AUDIO_NAME_GET_DEVICE,
    AUDIO_NAME_GET_DEVICE_DESCRIPTION,
    AUDIO_NAME_ERROR_GET_CODE,
    AUDIO_NAME_SET_3D_FACTORS,
    AUDIO_NAME_APPLY_3D,
    AUDIO_NAME_SET_3D_POSITION,
    AUDIO_NAME_STREAM_CREATE_FILE,
    AUDIO_NAME_STREAM_FREE,
    AUDIO_NAME_CHANNEL_SET_FLAGS,
    AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES,
    AUDIO_NAME_CHANNEL_SET_3D_POSITION,
    AUDIO_NAME_CHANNEL_PLAY,
    AUDIO_NAME_CHANNEL_STOP,
    AUDIO_NAME_CHANNEL_IS_ACTIVE,
    AUDIO_NAME_CHANNEL_SET_ATTRIBUTES,
    AUDIO_NAME_SET_CONFIG,
    AUDIO_NAME_FREE,
};

}

#endif
