#ifndef QYX_RARENTRY_H
#define QYX_RARENTRY_H

#include <cstdint>

namespace Qyx
{

// One archive member as listed by RarList, in archive order.
struct RarEntry
{
    char* name;             // stored name, NUL-terminated, at most 259 bytes
    uint16_t nameSize;      // length as kept
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint8_t hostOs;
    uint32_t crc;
    uint32_t dateTime;      // DOS date and time
    uint8_t unpackVersion;
    uint8_t method;         // 0x30 stored
    uint32_t attributes;
    uint16_t flags;         // the file block's flags; directories have all of 0xE0
    RarEntry* next;
};

}

#endif
