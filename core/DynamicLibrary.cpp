// The loader seam for builds other than Windows: a temporary file and dlopen.
#ifndef _WIN32

#include "core/DynamicLibrary.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace Qyx
{

// mkstemp picks the name and creates the file in one step, so two processes cannot end up with the
// same one. The caller's path changes only on success.
int WriteTemporaryLibrary(const uint8_t* data, uint32_t size, String& path)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    String pattern = String(folder) + "/qyxmoduleXXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable copy that includes the
    // terminating zero.
    char* name = new char[static_cast<size_t>(pattern.GetLength()) + 1];
    std::memcpy(name, pattern.GetText(), static_cast<size_t>(pattern.GetLength()) + 1);
    int file = mkstemp(name);
    if (file < 0)
    {
        delete[] name;
        return 1;
    }
    bool ok = true;
    uint32_t done = 0;
    // One write may take fewer bytes than asked: with 10000 to store and 4096 taken, the next call
    // asks for 5904.
    while (ok && done < size)
    {
        ssize_t written = write(file, data + done, size - done);
        if (written <= 0)
            ok = false;
        else
            done += static_cast<uint32_t>(written);
    }
    // The close stands first so that it also runs after a failed write.
    ok = close(file) == 0 && ok;
    if (!ok)
    {
        unlink(name);
        delete[] name;
        return 1;
    }
    path = String(name);
    delete[] name;
    return 0;
}

bool DeleteTemporaryLibrary(const String& path)
{
    return unlink(path.GetText()) == 0;
}

LibraryHandle OpenLibrary(const String& path)
{
    return dlopen(path.GetText(), RTLD_NOW | RTLD_LOCAL);
}

bool CloseLibrary(LibraryHandle handle)
{
    return dlclose(handle) == 0;
}

ModuleSymbol FindLibrarySymbol(LibraryHandle handle, const String& name)
{
    return reinterpret_cast<ModuleSymbol>(dlsym(handle, name.GetText()));
}

}

#endif
