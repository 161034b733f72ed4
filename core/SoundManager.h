#ifndef QYX_SOUNDMANAGER_H
#define QYX_SOUNDMANAGER_H

#include <cstdint>

#include "audio/AudioLibrary.h"
#include "core/EngineFunctions.h"

namespace Qyx
{

struct SoundLibraryPlatform;

// Brings the audio library in from the program's resources at engine start: writes it to a
// temporary file, loads it, binds its functions by name, checks its version and opens the
// default device for 3D sound. At engine stop the library is freed and unloaded and the file
// deleted.
class SoundManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    // The library's global stream volume, in percent; above 100 counts as 100. The library's
    // answer (false while no library is bound).
    static AudioBool SetSoundVolume(uint32_t percent);

    static bool IsLibraryLoaded();
    // The temporary file the library was loaded from, "" while none.
    static const char* GetTemporaryFileName();

    // Tests put their own operating-system calls in place of the system's; null restores the
    // system's. Takes effect at the next Initialize.
    static void SetPlatform(const SoundLibraryPlatform* platform);
};

// The library's functions, null while the library is not loaded. Sound nodes, the sound
// controller, the renderer's listener and the application call them directly.
extern AudioGetVersionFunction BASS_GetVersion;
extern AudioInitFunction BASS_Init;
extern AudioGetDeviceFunction BASS_GetDevice;
extern AudioGetDeviceDescriptionFunction BASS_GetDeviceDescription;
extern AudioErrorGetCodeFunction BASS_ErrorGetCode;
extern AudioSet3DFactorsFunction BASS_Set3DFactors;
extern AudioApply3DFunction BASS_Apply3D;
extern AudioSet3DPositionFunction BASS_Set3DPosition;
extern AudioStreamCreateFileFunction BASS_StreamCreateFile;
extern AudioStreamFreeFunction BASS_StreamFree;
extern AudioChannelSetFlagsFunction BASS_ChannelSetFlags;
extern AudioChannelSet3DAttributesFunction BASS_ChannelSet3DAttributes;
extern AudioChannelSet3DPositionFunction BASS_ChannelSet3DPosition;
extern AudioChannelPlayFunction BASS_ChannelPlay;
extern AudioChannelStopFunction BASS_ChannelStop;
extern AudioChannelIsActiveFunction BASS_ChannelIsActive;
extern AudioChannelSetAttributesFunction BASS_ChannelSetAttributes;
extern AudioSetConfigFunction BASS_SetConfig;
extern AudioFreeFunction BASS_Free;

namespace
{
[[maybe_unused]] const bool g_registeredSoundManager =
    SoundManager::RegisterInitialize() && SoundManager::RegisterTerminate();
}

}

#endif
