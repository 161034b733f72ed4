/*
 * Supplies the Win32 calls that carry the audio library from the program's resources to a loaded
 * module: find the bytes, create a temporary file, write it, load it, look up functions, unload
 * and delete. The functions keep no state; the caller holds the path and the library handle
 * between calls.
 */
#include "core/SoundLibraryPlatform.h"

#include <windows.h>

namespace Qyx
{

namespace
{

const int32_t SOUND_LIBRARY_RESOURCE_ID = 108;
const char* const SOUND_LIBRARY_RESOURCE_TYPE = "BASS";

int FindResourceBytes(const uint8_t** data, uint32_t* size)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(SOUND_LIBRARY_RESOURCE_ID), SOUND_LIBRARY_RESOURCE_TYPE);
    if (!resource)
        return SOUND_RESOURCE_MISSING;
    *size = SizeofResource(module, resource);
    // An empty resource counts as found and leaves data unset, so the caller must look at the size
    // first.
    if (*size == 0)
        return SOUND_RESOURCE_FOUND;
    HGLOBAL loaded = LoadResource(module, resource);
    // The bytes belong to the program's module and need no release.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return SOUND_RESOURCE_NOT_LOADED;
    *data = static_cast<const uint8_t*>(bytes);
    return SOUND_RESOURCE_FOUND;
}

bool CreateTemporaryFile(char* path)
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    // 0 means failure; a length of MAX_PATH or more means the folder did not fit the buffer.
    if (length == 0 || length >= MAX_PATH)
        return false;
    // Unique number 0: the system picks the number and creates the file, so the name cannot
    // be taken by anyone else before it is written.
    return GetTempFileNameA(folder, "bas", 0, path) != 0;
}

bool WriteWholeFile(const char* path, const uint8_t* data, uint32_t size)
{
    // Share mode 0 keeps others out while the file is open for writing.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, size, &written, nullptr);
    // Closed before the results are combined, so a failed write does not leak the handle or block
    // deleting the file.
    BOOL closed = CloseHandle(file);
    return ok && closed && written == size;
}

void* LoadLibraryFile(const char* path)
{
    // An absolute path: the loader takes this file and searches nowhere else.
    return LoadLibraryA(path);
}

void* FindLibrarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadLibraryFile(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

bool DeleteLibraryFile(const char* path)
{
    return DeleteFileA(path) != 0;
}

// The order must follow the struct's members; their types all differ, so a swap does not compile.
const SoundLibraryPlatform SYSTEM_PLATFORM = {
    &FindResourceBytes, &CreateTemporaryFile, &WriteWholeFile, &LoadLibraryFile,
    &FindLibrarySymbol, &UnloadLibraryFile, &DeleteLibraryFile,
};

}

const SoundLibraryPlatform& GetSystemSoundLibraryPlatform()
{
    return SYSTEM_PLATFORM;
}

}
