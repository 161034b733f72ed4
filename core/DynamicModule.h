#ifndef QYX_DYNAMICMODULE_H
#define QYX_DYNAMICMODULE_H

#include "core/DynamicLibrary.h"
#include "core/Module.h"

namespace Qyx
{

// A module whose functions come from a library loaded by the operating system. The library
// is a file of the virtual file system, copied to a temporary file for the loader; the copy
// is deleted when the library is unloaded.
class DynamicModule : public Module
{
public:
    explicit DynamicModule(const String& name = String());
    ~DynamicModule() override;

    int GetSymbol(ModuleSymbol* out, const String& name) override;

    LibraryHandle GetHandle() const { return m_handle; }
    // The temporary file the library was loaded from; empty while nothing is loaded.
    const String& GetLibraryPath() const { return m_libraryPath; }

private:
    friend int LoadDynamicModule(DynamicModule** out, const String& name);
    friend int UnloadDynamicModule(DynamicModule* module);

    LibraryHandle m_handle;
    String m_libraryPath;
};

// Loads name + ".dll" from the virtual file system. 0, 1 (the loader refused it), 2 (out of
// memory) or 3 (null out, no such file).
int LoadDynamicModule(DynamicModule** out, const String& name);
// Frees the library and deletes its temporary file. 0, or 1 when the loader refuses.
int UnloadDynamicModule(DynamicModule* module);
int GetDynamicSymbol(ModuleSymbol* out, DynamicModule* module, const String& name);

}

#endif
