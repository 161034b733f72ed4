// The stand-in for builds other than Windows. There is no library file to carry, so the
// "resource" is a short marker; it goes through a real temporary file like the library would,
// and "loading" that file yields the audio library linked into the program: the same decoder,
// mixer and 3D model as the Windows library, on its "No sound output" device. The engine then
// starts and runs exactly as on a Windows machine without a sound device.
#ifndef _WIN32

#include "core/SoundLibraryPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "audio/AudioExports.h"

namespace Qyx
{

namespace
{

const char BUILT_IN_LIBRARY_IMAGE[] = "Qyx built-in audio library";
const uint32_t BUILT_IN_LIBRARY_SIZE = sizeof(BUILT_IN_LIBRARY_IMAGE);

struct BuiltInSymbol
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

const BuiltInSymbol* BuiltInSymbols()
{
    static const BuiltInSymbol symbols[] = {
        {AUDIO_NAME_GET_VERSION, Symbol<AudioGetVersionFunction>(&::BASS_GetVersion)},
        {AUDIO_NAME_INIT, Symbol<AudioInitFunction>(&::BASS_Init)},
        {AUDIO_NAME_GET_DEVICE, Symbol<AudioGetDeviceFunction>(&::BASS_GetDevice)},
        {AUDIO_NAME_GET_DEVICE_DESCRIPTION, Symbol<AudioGetDeviceDescriptionFunction>(&::BASS_GetDeviceDescription)},
        {AUDIO_NAME_ERROR_GET_CODE, Symbol<AudioErrorGetCodeFunction>(&::BASS_ErrorGetCode)},
        {AUDIO_NAME_SET_3D_FACTORS, Symbol<AudioSet3DFactorsFunction>(&::BASS_Set3DFactors)},
        {AUDIO_NAME_APPLY_3D, Symbol<AudioApply3DFunction>(&::BASS_Apply3D)},
        {AUDIO_NAME_SET_3D_POSITION, Symbol<AudioSet3DPositionFunction>(&::BASS_Set3DPosition)},
        {AUDIO_NAME_STREAM_CREATE_FILE, Symbol<AudioStreamCreateFileFunction>(&::BASS_StreamCreateFile)},
        {AUDIO_NAME_STREAM_FREE, Symbol<AudioStreamFreeFunction>(&::BASS_StreamFree)},
        {AUDIO_NAME_CHANNEL_SET_FLAGS, Symbol<AudioChannelSetFlagsFunction>(&::BASS_ChannelSetFlags)},
        {AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES, Symbol<AudioChannelSet3DAttributesFunction>(&::BASS_ChannelSet3DAttributes)},
        {AUDIO_NAME_CHANNEL_SET_3D_POSITION, Symbol<AudioChannelSet3DPositionFunction>(&::BASS_ChannelSet3DPosition)},
        {AUDIO_NAME_CHANNEL_PLAY, Symbol<AudioChannelPlayFunction>(&::BASS_ChannelPlay)},
        {AUDIO_NAME_CHANNEL_STOP, Symbol<AudioChannelStopFunction>(&::BASS_ChannelStop)},
        {AUDIO_NAME_CHANNEL_IS_ACTIVE, Symbol<AudioChannelIsActiveFunction>(&::BASS_ChannelIsActive)},
        {AUDIO_NAME_CHANNEL_SET_ATTRIBUTES, Symbol<AudioChannelSetAttributesFunction>(&::BASS_ChannelSetAttributes)},
        {AUDIO_NAME_SET_CONFIG, Symbol<AudioSetConfigFunction>(&::BASS_SetConfig)},
        {AUDIO_NAME_FREE, Symbol<AudioFreeFunction>(&::BASS_Free)},
        {nullptr, nullptr},
    };
    return symbols;
}

// The one "loaded" library; its address is the handle.
int s_builtInLibrary = 0;

int FindMarker(const uint8_t** data, uint32_t* size)
{
    *data = reinterpret_cast<const uint8_t*>(BUILT_IN_LIBRARY_IMAGE);
    *size = BUILT_IN_LIBRARY_SIZE;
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
    char bytes[BUILT_IN_LIBRARY_SIZE + 1];
    size_t read = std::fread(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
    if (read != BUILT_IN_LIBRARY_SIZE || std::memcmp(bytes, BUILT_IN_LIBRARY_IMAGE, BUILT_IN_LIBRARY_SIZE) != 0)
        return nullptr;
    return &s_builtInLibrary;
}

void* FindBuiltInSymbol(void* library, const char* name)
{
    if (library != &s_builtInLibrary)
        return nullptr;
    for (const BuiltInSymbol* symbol = BuiltInSymbols(); symbol->name; ++symbol)
    {
        if (std::strcmp(symbol->name, name) == 0)
            return symbol->function;
    }
    return nullptr;
}

void UnloadMarker(void*)
{
}

bool DeleteWholeFile(const char* path)
{
    return unlink(path) == 0;
}

const SoundLibraryPlatform SYSTEM_PLATFORM = {
    &FindMarker, &CreateTemporaryFile, &WriteWholeFile, &LoadMarker, &FindBuiltInSymbol, &UnloadMarker,
    &DeleteWholeFile,
};

}

const SoundLibraryPlatform& GetSystemSoundLibraryPlatform()
{
    return SYSTEM_PLATFORM;
}

}

#endif
