#include "codecs/rar/RarReader.h"

#include <cstring>
#include <new>

#include "codecs/rar/RarUnpack.h"

namespace Qyx
{

namespace
{

const uint8_t RarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

enum
{
    MainHeaderSize = 13,
    FileHeaderSize = 32,
    BlockFile = 0x74,
    BlockEnd = 0x77,
    MainSolid = 0x08,
    FileEncrypted = 0x04,
    FileSolid = 0x10,
    FileDirectoryMask = 0xE0,
    BlockHasData = 0x8000,
    // One bit of packed data yields at most one match of 260 bytes.
    MaxBytesPerPackedByte = 8 * 260
};

// The fields of the file block the walk stands on.
struct RarFileHeader
{
    uint32_t start;
    uint64_t next;
    uint8_t type;
    uint16_t flags;
    uint16_t headerSize;
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint8_t hostOs;
    uint32_t crc;
    uint32_t dateTime;
    uint8_t unpackVersion;
    uint8_t method;
    uint16_t nameSize;
    uint32_t attributes;
    uint32_t dataOffset;
    bool dataInside;        // the packed data lies inside the archive
    char name[RarNameCapacity];
};

struct RarMainHeader
{
    uint8_t type;
    uint16_t flags;
    uint16_t headerSize;
};

// The reader's working state, one set for the process.
RarMemoryArchive* s_archive = nullptr;
RarFileHeader s_file;
RarMainHeader s_main;
char s_wantedName[RarNameCapacity];
// The wanted member's place in the listing, or -1 when it is wanted by name.
int32_t s_wantedIndex = -1;
char s_password[RarPasswordCapacity];
RarUnpack s_unpack;

uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t Get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16)
         | (static_cast<uint32_t>(at[3]) << 24);
}

// Copies count bytes at the offset and moves past them; 0 and nothing moved when the
// archive holds fewer.
uint32_t ReadBytes(void* to, uint32_t count)
{
    if (count == 0 || s_archive->offset > s_archive->size || s_archive->size - s_archive->offset < count)
        return 0;
    std::memcpy(to, s_archive->data + s_archive->offset, count);
    s_archive->offset += count;
    return count;
}

bool ArchiveTest()
{
    s_archive->offset = 0;
    if (!s_archive->data || s_archive->size < sizeof(RarMarker))
        return false;
    uint8_t marker[sizeof(RarMarker)];
    ReadBytes(marker, sizeof(marker));
    if (std::memcmp(marker, RarMarker, sizeof(RarMarker)) != 0)
        return false;
    uint8_t header[MainHeaderSize];
    if (ReadBytes(header, MainHeaderSize) != MainHeaderSize)
        return false;
    s_main.type = header[2];
    s_main.flags = Get16(header + 3);
    s_main.headerSize = Get16(header + 5);
    uint32_t next = sizeof(RarMarker) + static_cast<uint32_t>(s_main.headerSize);
    s_archive->offset = next < s_archive->size ? next : s_archive->size;
    return true;
}

// Moves to the next file block; false when the walk ends. The offset is then back at the
// block just read.
bool NextFileBlock()
{
    for (;;)
    {
        uint32_t start = s_archive->offset;
        uint8_t header[FileHeaderSize];
        if (ReadBytes(header, FileHeaderSize) != FileHeaderSize)
            return false;
        uint8_t type = header[2];
        uint16_t flags = Get16(header + 3);
        uint16_t headerSize = Get16(header + 5);
        if (headerSize < 7)
        {
            s_archive->offset = start;
            return false;
        }
        uint64_t next = static_cast<uint64_t>(start) + headerSize;
        if (flags & BlockHasData)
            next += Get32(header + 7);
        if (type == BlockEnd)
        {
            s_archive->offset = start;
            return false;
        }
        if (type != BlockFile)
        {
            if (next > s_archive->size)
            {
                s_archive->offset = start;
                return false;
            }
            s_archive->offset = static_cast<uint32_t>(next);
            continue;
        }

        // A file header that does not fit the archive leaves nothing to trust after it.
        uint16_t nameSize = Get16(header + 26);
        if (headerSize < FileHeaderSize || static_cast<uint64_t>(start) + headerSize > s_archive->size)
        {
            s_archive->offset = start;
            return false;
        }
        // A name that runs past its header: this member is unusable, the next one is not.
        if (nameSize > headerSize - FileHeaderSize)
        {
            if (next > s_archive->size)
            {
                s_archive->offset = start;
                return false;
            }
            s_archive->offset = static_cast<uint32_t>(next);
            continue;
        }

        s_file.start = start;
        s_file.next = next;
        s_file.type = type;
        s_file.flags = flags;
        s_file.headerSize = headerSize;
        s_file.packedSize = Get32(header + 7);
        s_file.unpackedSize = Get32(header + 11);
        s_file.hostOs = header[15];
        s_file.crc = Get32(header + 16);
        s_file.dateTime = Get32(header + 20);
        s_file.unpackVersion = header[24];
        s_file.method = header[25];
        s_file.attributes = Get32(header + 28);
        s_file.nameSize = nameSize < RarNameCapacity - 1 ? nameSize : RarNameCapacity - 1;
        std::memcpy(s_file.name, s_archive->data + start + FileHeaderSize, s_file.nameSize);
        s_file.name[s_file.nameSize] = 0;
        s_archive->offset = start + FileHeaderSize + s_file.nameSize;
        s_file.dataOffset = start + headerSize;
        s_file.dataInside = next <= s_archive->size
                         && static_cast<uint64_t>(s_file.dataOffset) + s_file.packedSize <= s_archive->size;
        return true;
    }
}

// The offset after the current file block (the archive's end when the block claims more).
void MoveToNextBlock()
{
    s_archive->offset = s_file.next <= s_archive->size ? static_cast<uint32_t>(s_file.next) : s_archive->size;
}

bool FileIsDirectory(uint16_t flags, uint8_t hostOs, uint32_t attributes)
{
    if ((flags & FileDirectoryMask) == FileDirectoryMask)
        return true;
    if (hostOs <= 2)
        return (attributes & 0x10) != 0;
    if (hostOs == 3)
        return (attributes & 0xF000) == 0x4000;
    return false;
}

// An unpacked size the packed data cannot hold is refused before anything is allocated.
bool PlausibleSize()
{
    if (s_file.unpackedSize > RarMaxUnpackedSize)
        return false;
    uint64_t bound = static_cast<uint64_t>(s_file.packedSize);
    if (s_file.method != RarMethodStored)
        bound = bound * MaxBytesPerPackedByte + 64;
    return s_file.unpackedSize <= bound;
}

void ClearPassword()
{
    std::memset(s_password, 0, sizeof(s_password));
}

// Decodes the current member. With output null it only feeds the dictionary of a solid
// archive.
bool DecodeMember(uint8_t* output, uint32_t& produced)
{
    produced = 0;
    if (s_file.unpackVersion < 13 || s_file.unpackVersion > 20)
        return false;
    // A member without data (a directory, an empty file) leaves the dictionary as it is.
    if (s_file.packedSize == 0 && s_file.unpackedSize == 0)
        return true;
    if (!s_file.dataInside || !PlausibleSize())
        return false;
    const uint8_t* data = s_archive->data + s_file.dataOffset;
    if (s_file.method == RarMethodStored)
    {
        if (output)
        {
            uint32_t count = s_file.unpackedSize < s_file.packedSize ? s_file.unpackedSize : s_file.packedSize;
            std::memcpy(output, data, count);
            // A short stored member never shows stale memory.
            std::memset(output + count, 0, s_file.unpackedSize - count);
            produced = count;
        }
        return true;
    }
    bool continuation = (s_file.flags & FileSolid) != 0;
    bool solid = (s_main.flags & MainSolid) != 0;
    return s_unpack.Unpack(data, s_file.packedSize, s_file.unpackedSize, continuation, solid, output, produced);
}

enum MemberResult
{
    MemberExtracted,
    MemberFailed,           // this member only
    MemberBreaksArchive     // no later member of a solid archive can be decoded
};

// The member the walk stands on. wanted: extracted into a new block, which *output then
// holds until the caller takes it; otherwise decoded only when the archive is solid.
MemberResult DecodeCurrent(bool wanted, uint8_t** output, uint32_t* produced)
{
    bool solid = (s_main.flags & MainSolid) != 0;
    if (!wanted)
    {
        if (!solid)
            return MemberExtracted;
        uint32_t count = 0;
        return DecodeMember(nullptr, count) ? MemberExtracted : MemberBreaksArchive;
    }
    MemberResult broken = solid ? MemberBreaksArchive : MemberFailed;
    if (!s_file.dataInside || !PlausibleSize())
        return broken;
    // Every byte is written before the block is used: the decoder fills it whole or fails.
    *output = new (std::nothrow) uint8_t[s_file.unpackedSize > 0 ? s_file.unpackedSize : 1];
    if (!*output)
        return broken;
    *produced = 0;
    uint32_t count = 0;
    if (!DecodeMember(*output, count))
        return broken;
    *produced = count;
    if (RarCrc32(0, *output, s_file.unpackedSize) != s_file.crc)
        return MemberFailed;
    return MemberExtracted;
}

int32_t Extract(uint8_t** output, uint32_t* produced)
{
    if (!ArchiveTest() || !s_unpack.Allocate())
        return 0;
    for (int32_t index = 0; NextFileBlock(); ++index)
    {
        bool found = s_wantedIndex >= 0 ? index == s_wantedIndex : RarCompareNames(s_wantedName, s_file.name) == 0;
        MemberResult result = DecodeCurrent(found, output, produced);
        if (found)
            return result == MemberExtracted ? 1 : 0;
        if (result != MemberExtracted)
            return 0;
        MoveToNextBlock();
    }
    return 0;
}

}

int32_t RarList(RarEntry** list, RarMemoryArchive* archive)
{
    if (!list || !archive)
        return 0;
    s_archive = archive;
    if (!ArchiveTest())
    {
        s_archive = nullptr;
        return 0;
    }
    *list = nullptr;
    RarEntry** tail = list;
    int32_t count = 0;
    while (NextFileBlock())
    {
        RarEntry* entry = new (std::nothrow) RarEntry;
        char* name = new (std::nothrow) char[s_file.nameSize + 1];
        if (!entry || !name)
        {
            delete entry;
            delete[] name;
            break;
        }
        std::memcpy(name, s_file.name, s_file.nameSize + 1);
        entry->name = name;
        entry->nameSize = s_file.nameSize;
        entry->packedSize = s_file.packedSize;
        entry->unpackedSize = s_file.unpackedSize;
        entry->hostOs = s_file.hostOs;
        entry->crc = s_file.crc;
        entry->dateTime = s_file.dateTime;
        entry->unpackVersion = s_file.unpackVersion;
        entry->method = s_file.method;
        entry->attributes = s_file.attributes;
        entry->flags = s_file.flags;
        entry->next = nullptr;
        *tail = entry;
        tail = &entry->next;
        ++count;
        MoveToNextBlock();
    }
    ClearPassword();
    s_archive = nullptr;
    return count;
}

namespace
{

// False when the password does not fit its buffer.
bool TakePassword(const char* password)
{
    ClearPassword();
    if (password)
    {
        size_t passwordLength = std::strlen(password);
        if (passwordLength >= sizeof(s_password))
            return false;
        std::memcpy(s_password, password, passwordLength);
    }
    return true;
}

// Extraction of the member chosen by s_wantedName or s_wantedIndex.
int32_t GetWanted(uint8_t** data, uint32_t* size, RarMemoryArchive* archive, const char* password)
{
    if (!TakePassword(password))
        return 0;

    s_archive = archive;
    uint8_t* output = nullptr;
    uint32_t produced = 0;
    int32_t result = Extract(&output, &produced);

    ClearPassword();
    s_unpack.Free();
    s_archive = nullptr;
    s_wantedIndex = -1;
    if (result != 1)
    {
        delete[] output;
        return 0;
    }
    *data = output;
    *size = produced;
    return 1;
}

}

int32_t RarGet(uint8_t** data, uint32_t* size, const char* name, RarMemoryArchive* archive, const char* password)
{
    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    if (!name || !archive)
        return 0;
    size_t nameLength = std::strlen(name);
    if (nameLength >= sizeof(s_wantedName))
        return 0;
    std::memcpy(s_wantedName, name, nameLength + 1);
    s_wantedIndex = -1;
    return GetWanted(data, size, archive, password);
}

int32_t RarGetAt(uint8_t** data, uint32_t* size, int32_t index, RarMemoryArchive* archive, const char* password)
{
    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    if (index < 0 || !archive)
        return 0;
    s_wantedName[0] = 0;
    s_wantedIndex = index;
    return GetWanted(data, size, archive, password);
}

int32_t RarGetAll(RarMemoryArchive* archive, const char* password, const uint8_t* wanted, int32_t wantedCount,
                  RarMemberHandler handler, void* context)
{
    if (!archive || !handler)
        return 0;
    int32_t extracted = 0;
    s_archive = archive;
    if (TakePassword(password) && ArchiveTest() && s_unpack.Allocate())
    {
        bool solid = (s_main.flags & MainSolid) != 0;
        bool broken = false;
        for (int32_t index = 0; NextFileBlock(); ++index)
        {
            bool isWanted = wanted && index < wantedCount && wanted[index] != 0;
            if (broken && !isWanted)
            {
                MoveToNextBlock();
                continue;
            }
            // As RarGetAt would: a member of an archive that is not solid never continues
            // the one before it.
            if (!solid)
                s_unpack.Reset();
            uint8_t* output = nullptr;
            uint32_t produced = 0;
            MemberResult result = broken ? MemberBreaksArchive : DecodeCurrent(isWanted, &output, &produced);
            if (result == MemberBreaksArchive)
                broken = true;
            if (isWanted)
            {
                if (result == MemberExtracted)
                {
                    handler(context, index, output, produced);
                    ++extracted;
                }
                else
                {
                    delete[] output;
                    handler(context, index, nullptr, 0);
                }
            }
            MoveToNextBlock();
        }
    }
    ClearPassword();
    s_unpack.Free();
    s_archive = nullptr;
    return extracted;
}

void RarFreeData(uint8_t* data)
{
    delete[] data;
}

void RarFreeList(RarEntry* list)
{
    while (list)
    {
        RarEntry* next = list->next;
        delete[] list->name;
        delete list;
        list = next;
    }
}

int32_t RarCompareNames(const char* a, const char* b)
{
    auto fold = [](unsigned char c) -> unsigned char
    {
        if (c == '\\' || c == '/')
            return '_';
        if (c >= 'a' && c <= 'z')
            return static_cast<unsigned char>(c - 'a' + 'A');
        return c;
    };
    for (int32_t i = 0; i < 511; ++i)
    {
        unsigned char x = fold(static_cast<unsigned char>(a[i]));
        unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

bool RarIsDirectory(const RarEntry* entry)
{
    return entry && FileIsDirectory(entry->flags, entry->hostOs, entry->attributes);
}

bool RarIsSafeName(const char* name)
{
    if (!name || name[0] == 0)
        return false;
    const char* component = name;
    for (const char* at = name;; ++at)
    {
        char c = *at;
        if (c == ':')
            return false;
        if (c == '\\' || c == '/' || c == 0)
        {
            size_t length = static_cast<size_t>(at - component);
            if (length == 0)
                return false;
            if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.')))
                return false;
            if (c == 0)
                return true;
            component = at + 1;
        }
    }
}

}
