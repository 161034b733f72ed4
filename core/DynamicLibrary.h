#ifndef QYX_DYNAMICLIBRARY_H
#define QYX_DYNAMICLIBRARY_H

#include <cstdint>

#include "core/Module.h"
#include "core/String.h"

namespace Qyx
{

// The operating system's library loader, for dynamic modules. A library that lives in the
// virtual file system is written to a fresh temporary file of its own first and loaded from
// that absolute path, so the loader never searches the current folder or the search path.

typedef void* LibraryHandle;

// Writes the bytes to a new uniquely named temporary file; its absolute path goes to path.
// 0 on success; on failure nothing is left behind.
int WriteTemporaryLibrary(const uint8_t* data, uint32_t size, String& path);
bool DeleteTemporaryLibrary(const String& path);

// Null when the loader refuses the file.
LibraryHandle OpenLibrary(const String& path);
bool CloseLibrary(LibraryHandle handle);
// Null when the library exports no such name.
ModuleSymbol FindLibrarySymbol(LibraryHandle handle, const String& name);

}

#endif
