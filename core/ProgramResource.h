#ifndef QYX_PROGRAMRESOURCE_H
#define QYX_PROGRAMRESOURCE_H

#include <cstdint>

namespace Qyx
{

// The program's own resources of type "MEDIADATA", looked up by numeric id without naming a
// language. The bytes are read-only and stay valid while the program runs.
enum ProgramResourceResult
{
    RESOURCE_FOUND = 0,
    RESOURCE_MISSING = 1,
    RESOURCE_NOT_LOADED = 2
};

int FindProgramResource(int32_t id, const uint8_t** data, uint32_t* size);

#ifndef _WIN32
// Builds without resources keep a table that stands in for them; tests fill it. The block
// is borrowed, not copied.
void SetProgramResource(int32_t id, const uint8_t* data, uint32_t size);
void RemoveProgramResource(int32_t id);
#endif

}

#endif
