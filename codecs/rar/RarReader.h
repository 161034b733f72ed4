#ifndef QYX_RARREADER_H
#define QYX_RARREADER_H

#include <cstdint>

#include "codecs/rar/RarCrc32.h"
#include "codecs/rar/RarEntry.h"
#include "codecs/rar/RarMemoryArchive.h"

namespace Qyx
{

// A reader of RAR 2.0 archives held in memory: lists the members and extracts one member by
// name, checking its CRC-32. Plain archives only (no volumes, no header checks, no
// decryption). The working state is process-wide: one call at a time, on one thread.

enum
{
    RarNameCapacity = 260,          // stored names are cut to 259 bytes
    RarPasswordCapacity = 255,
    RarMethodStored = 0x30,
    RarMaxUnpackedSize = 256 * 1024 * 1024
};

// The members in archive order, directories included; the count. 0 with the list untouched
// when the data is not an archive.
int32_t RarList(RarEntry** list, RarMemoryArchive* archive);

// Extracts the member whose name equals name (RarCompareNames). 1 when it was found,
// decoded and its CRC-32 matched: data is then a block of size bytes made with new
// uint8_t[] (at least one byte, so an empty member gives a valid block), which the caller
// owns: MemoryFile::SetSource takes it as it is, RarFreeData frees it otherwise. 0
// otherwise, with data null and size 0. password may be null; members are never
// decrypted, so an encrypted member fails its CRC check.
int32_t RarGet(uint8_t** data, uint32_t* size, const char* name, RarMemoryArchive* archive, const char* password);

// The same for the member at a place of RarList's listing (0 first): members whose names
// differ only in letter case or in "_" against a slash are told apart.
int32_t RarGetAt(uint8_t** data, uint32_t* size, int32_t index, RarMemoryArchive* archive, const char* password);

// Receives one wanted member of RarGetAll: its place in RarList's listing and, when it was
// extracted and matched its CRC-32, its block as RarGet gives it (the handler owns it);
// otherwise data is null and size 0.
typedef void (*RarMemberHandler)(void* context, int32_t index, uint8_t* data, uint32_t size);

// Extracts the members whose places in the listing have a non-zero wanted entry (places at
// wantedCount and beyond are not wanted) in one walk of the archive, each decoded once; a
// solid archive is decoded in one pass. Every wanted member gets the result RarGetAt would
// give it. The count of members extracted.
int32_t RarGetAll(RarMemoryArchive* archive, const char* password, const uint8_t* wanted, int32_t wantedCount,
                  RarMemberHandler handler, void* context);

// Frees a block that RarGet gave (delete[]).
void RarFreeData(uint8_t* data);

// Frees every node of a list and its name.
void RarFreeList(RarEntry* list);

// 0 when the names are equal ignoring the case of a-z and with "\", "/" and "_" all alike;
// otherwise -1 or 1 by the first differing byte. Names compare on their first 511 bytes.
int32_t RarCompareNames(const char* a, const char* b);

// True for a directory member: its flags carry all of 0xE0, or, for archives made on
// MS-DOS, OS/2 and Windows, its attributes have 0x10. On Unix hosts 0x10 is the group-write
// permission, so only the flags (or a directory mode) count there.
bool RarIsDirectory(const RarEntry* entry);

// True when a stored name stays inside the archive's top directory: not empty, no leading
// separator, no drive letter or other ":", and no component that is empty, "." or "..".
// Separators are "\" and "/".
bool RarIsSafeName(const char* name);

}

#endif
