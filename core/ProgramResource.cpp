// The stand-in for the program's resources in builds other than Windows.
#ifndef _WIN32

#include "core/ProgramResource.h"

#include "core/HashTable.h"

namespace Qyx
{

namespace
{

struct ResourceBlock
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

HashTable<int32_t, ResourceBlock>& Resources()
{
    // Built on the first call, so the table is ready even for callers that run during static
    // initialisation.
    static HashTable<int32_t, ResourceBlock> resources(HashId, 32);
    return resources;
}

}

int FindProgramResource(int32_t id, const uint8_t** data, uint32_t* size)
{
    ResourceBlock* block = Resources().Find(id);
    if (!block)
        return RESOURCE_MISSING;
    // An id registered with null data ends here rather than as missing; data and size stay
    // untouched.
    if (!block->data)
        return RESOURCE_NOT_LOADED;
    *data = block->data;
    *size = block->size;
    return RESOURCE_FOUND;
}

void SetProgramResource(int32_t id, const uint8_t* data, uint32_t size)
{
    // The old block goes first, so an id set twice has one entry, the newer.
    Resources().Remove(id);
    Resources().Insert(id, ResourceBlock{data, size});
}

void RemoveProgramResource(int32_t id)
{
    Resources().Remove(id);
}

}

#endif
