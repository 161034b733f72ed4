// The stand-in for builds other than Windows. There is no audio library to carry, so the
// "resource" is a short marker; it goes through a real temporary file like the library would,
// and "loading" that file yields a built-in library that plays nothing. The engine then starts
// and runs exactly as on a machine with a silent sound device.
#ifndef _WIN32

#include "core/SoundLibraryPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "audio/AudioLibrary.h"

namespace Qyx
{

namespace
{

const char SILENT_LIBRARY_IMAGE[] = "Qyx silent audio library";
const uint32_t SILENT_LIBRARY_SIZE = sizeof(SILENT_LIBRARY_IMAGE);

uint32_t s_nextStream = 1;
bool s_started = false;

uint32_t SilentGetVersion() { return AUDIO_VERSION; }
AudioBool SilentInit(int32_t, uint32_t, uint32_t, void*, const void*) { s_started = true; return 1; }
int32_t SilentGetDevice() { return s_started ? 1 : -1; }
const char* SilentGetDeviceDescription(int32_t device) { return device == 1 ? "Silent" : nullptr; }
int32_t SilentErrorGetCode() { return AUDIO_ERROR_NONE; }
AudioBool SilentSet3DFactors(float, float, float) { return 1; }
AudioBool SilentApply3D() { return 1; }
AudioBool SilentSet3DPosition(const AudioVector*, const AudioVector*, const AudioVector*, const AudioVector*)
{
    return 1;
}
uint32_t SilentStreamCreateFile(AudioBool, const void* file, uint32_t, uint32_t, uint32_t)
{
    return file ? s_nextStream++ : 0;
}
AudioBool SilentStreamFree(uint32_t) { return 1; }
AudioBool SilentChannelSetFlags(uint32_t, uint32_t) { return 1; }
AudioBool SilentChannelSet3DAttributes(uint32_t, int32_t, float, float, int32_t, int32_t, int32_t) { return 1; }
AudioBool SilentChannelSet3DPosition(uint32_t, const AudioVector*, const AudioVector*, const AudioVector*)
{
    return 1;
}
AudioBool SilentChannelPlay(uint32_t, AudioBool) { return 1; }
AudioBool SilentChannelStop(uint32_t) { return 1; }
// A silent stream has nothing to play, so it is never active.
uint32_t SilentChannelIsActive(uint32_t) { return AUDIO_INACTIVE; }
AudioBool SilentChannelSetAttributes(uint32_t, int32_t, int32_t, int32_t) { return 1; }
AudioBool SilentSetConfig(uint32_t, uint32_t) { return 1; }
AudioBool SilentFree() { s_started = false; return 1; }

struct SilentSymbol
{
    const char* name;
    void* function;
};

// The explicit type makes a stand-in whose signature drifts from the library's a compile error.
template <typename F>
void* Symbol(F function)
{
    return reinterpret_cast<void*>(function);
}

const SilentSymbol* SilentSymbols()
{
    static const SilentSymbol symbols[] = {
        {AUDIO_NAME_GET_VERSION, Symbol<AudioGetVersionFunction>(&SilentGetVersion)},
        {AUDIO_NAME_INIT, Symbol<AudioInitFunction>(&SilentInit)},
        {AUDIO_NAME_GET_DEVICE, Symbol<AudioGetDeviceFunction>(&SilentGetDevice)},
        {AUDIO_NAME_GET_DEVICE_DESCRIPTION, Symbol<AudioGetDeviceDescriptionFunction>(&SilentGetDeviceDescription)},
        {AUDIO_NAME_ERROR_GET_CODE, Symbol<AudioErrorGetCodeFunction>(&SilentErrorGetCode)},
        {AUDIO_NAME_SET_3D_FACTORS, Symbol<AudioSet3DFactorsFunction>(&SilentSet3DFactors)},
        {AUDIO_NAME_APPLY_3D, Symbol<AudioApply3DFunction>(&SilentApply3D)},
        {AUDIO_NAME_SET_3D_POSITION, Symbol<AudioSet3DPositionFunction>(&SilentSet3DPosition)},
        {AUDIO_NAME_STREAM_CREATE_FILE, Symbol<AudioStreamCreateFileFunction>(&SilentStreamCreateFile)},
        {AUDIO_NAME_STREAM_FREE, Symbol<AudioStreamFreeFunction>(&SilentStreamFree)},
        {AUDIO_NAME_CHANNEL_SET_FLAGS, Symbol<AudioChannelSetFlagsFunction>(&SilentChannelSetFlags)},
        {AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES, Symbol<AudioChannelSet3DAttributesFunction>(&SilentChannelSet3DAttributes)},
        {AUDIO_NAME_CHANNEL_SET_3D_POSITION, Symbol<AudioChannelSet3DPositionFunction>(&SilentChannelSet3DPosition)},
        {AUDIO_NAME_CHANNEL_PLAY, Symbol<AudioChannelPlayFunction>(&SilentChannelPlay)},
        {AUDIO_NAME_CHANNEL_STOP, Symbol<AudioChannelStopFunction>(&SilentChannelStop)},
        {AUDIO_NAME_CHANNEL_IS_ACTIVE, Symbol<AudioChannelIsActiveFunction>(&SilentChannelIsActive)},
        {AUDIO_NAME_CHANNEL_SET_ATTRIBUTES, Symbol<AudioChannelSetAttributesFunction>(&SilentChannelSetAttributes)},
        {AUDIO_NAME_SET_CONFIG, Symbol<AudioSetConfigFunction>(&SilentSetConfig)},
        {AUDIO_NAME_FREE, Symbol<AudioFreeFunction>(&SilentFree)},
        {nullptr, nullptr},
    };
    return symbols;
}

// The one "loaded" library; its address is the handle.
int s_silentLibrary = 0;

int FindMarker(const uint8_t** data, uint32_t* size)
{
    *data = reinterpret_cast<const uint8_t*>(SILENT_LIBRARY_IMAGE);
    *size = SILENT_LIBRARY_SIZE;
    return SOUND_RESOURCE_FOUND;
}

bool CreateTemporaryFile(char* path)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    int length = std::snprintf(path, SOUND_LIBRARY_PATH_SIZE, "%s/basXXXXXX", folder);
    if (length < 0 || static_cast<uint32_t>(length) >= SOUND_LIBRARY_PATH_SIZE)
        return false;
    int file = mkstemp(path);
    if (file < 0)
        return false;
    close(file);
    return true;
}

bool WriteWholeFile(const char* path, const uint8_t* data, uint32_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Only the marker loads: anything else is not a library this stand-in can run.
void* LoadMarker(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    char bytes[SILENT_LIBRARY_SIZE + 1];
    size_t read = std::fread(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
    if (read != SILENT_LIBRARY_SIZE || std::memcmp(bytes, SILENT_LIBRARY_IMAGE, SILENT_LIBRARY_SIZE) != 0)
        return nullptr;
    return &s_silentLibrary;
}

void* FindSilentSymbol(void* library, const char* name)
{
    if (library != &s_silentLibrary)
        return nullptr;
    for (const SilentSymbol* symbol = SilentSymbols(); symbol->name; ++symbol)
    {
        if (std::strcmp(symbol->name, name) == 0)
            return symbol->function;
    }
    return nullptr;
}

void UnloadMarker(void*)
{
    s_started = false;
}

bool DeleteWholeFile(const char* path)
{
    return unlink(path) == 0;
}

const SoundLibraryPlatform SYSTEM_PLATFORM = {
    &FindMarker, &CreateTemporaryFile, &WriteWholeFile, &LoadMarker, &FindSilentSymbol, &UnloadMarker,
    &DeleteWholeFile,
};

}

const SoundLibraryPlatform& GetSystemSoundLibraryPlatform()
{
    return SYSTEM_PLATFORM;
}

}

#endif
