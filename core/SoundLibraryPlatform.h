#ifndef QYX_SOUNDLIBRARYPLATFORM_H
#define QYX_SOUNDLIBRARYPLATFORM_H

#include <cstdint>

namespace Qyx
{

// Room for a temporary file's path, as the system's MAX_PATH.
const uint32_t SOUND_LIBRARY_PATH_SIZE = 260;

enum SoundResourceResult
{
    SOUND_RESOURCE_FOUND = 0,
    SOUND_RESOURCE_MISSING = 1,
    SOUND_RESOURCE_NOT_LOADED = 2
};

// What the sound manager asks of the operating system to bring the audio library in from the
// program's resources. The system's own is the default; tests put their own in its place.
struct SoundLibraryPlatform
{
    // The library's bytes among the program's resources (type "BASS", id 108); the size is
    // given also for an empty resource. A SoundResourceResult.
    int (*findResource)(const uint8_t** data, uint32_t* size);
    // A new uniquely named file in the temporary folder, name prefix "bas"; its path (at most
    // SOUND_LIBRARY_PATH_SIZE bytes with the terminator) goes to path. False on failure.
    bool (*createTemporaryFile)(char* path);
    // Writes every byte to the file, replacing what it held. False on failure, a short
    // write included.
    bool (*writeFile)(const char* path, const uint8_t* data, uint32_t size);
    // Null when the file cannot be loaded.
    void* (*loadLibrary)(const char* path);
    // Null when the library exports no such name.
    void* (*findSymbol)(void* library, const char* name);
    void (*unloadLibrary)(void* library);
    bool (*deleteFile)(const char* path);
};

// The system's: the Win32 resource, temporary-file and loader calls on Windows; elsewhere a
// stand-in whose library is the audio library linked into the program, on its "No sound
// output" device, so that the engine starts and plays as on Windows, silently.
const SoundLibraryPlatform& GetSystemSoundLibraryPlatform();

}

#endif
