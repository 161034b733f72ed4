#include "core/ProgramResource.h"

#include <windows.h>

namespace Qyx
{

int FindProgramResource(int32_t id, const uint8_t** data, uint32_t* size)
{
    // The program's own module; no language is named, so the loader picks the version.
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "MEDIADATA");
    if (!resource)
        return RESOURCE_MISSING;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return RESOURCE_NOT_LOADED;
    *data = static_cast<const uint8_t*>(bytes);
    *size = SizeofResource(module, resource);
    return RESOURCE_FOUND;
}

}
