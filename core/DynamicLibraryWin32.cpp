/*
 * Implements the library loader on Windows with the Win32 ANSI calls. A module's bytes go to a
 * temporary file, which is loaded by its path and searched for symbols. It can be deleted only
 * after the library is freed, since Windows keeps a loaded library's file in use.
 */
#include "core/DynamicLibrary.h"

#include <windows.h>

namespace Qyx
{

int WriteTemporaryLibrary(const uint8_t* data, uint32_t size, String& path)
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    // A result of MAX_PATH or more is the size needed, with no usable path in the buffer.
    if (length == 0 || length >= MAX_PATH)
        return 1;
    // GetTempFileName creates the file, so the name cannot be taken between the two calls.
    char name[MAX_PATH];
    if (GetTempFileNameA(folder, "qyx", 0, name) == 0)
        return 1;
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        DeleteFileA(name);
        return 1;
    }
    DWORD written = 0;
    BOOL ok = size == 0 || WriteFile(file, data, size, &written, nullptr);
    // CloseHandle stands first so that the handle is closed even after a failed write.
    ok = CloseHandle(file) && ok && written == size;
    if (!ok)
    {
        DeleteFileA(name);
        return 1;
    }
    path = String(name);
    return 0;
}

bool DeleteTemporaryLibrary(const String& path)
{
    return DeleteFileA(path.GetText()) != 0;
}

LibraryHandle OpenLibrary(const String& path)
{
    // An absolute path: the loader takes this file and searches for nothing.
    return LoadLibraryA(path.GetText());
}

bool CloseLibrary(LibraryHandle handle)
{
    return FreeLibrary(static_cast<HMODULE>(handle)) != 0;
}

ModuleSymbol FindLibrarySymbol(LibraryHandle handle, const String& name)
{
    return reinterpret_cast<ModuleSymbol>(GetProcAddress(static_cast<HMODULE>(handle), name.GetText()));
}

}
