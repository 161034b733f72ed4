// rar_fuzz: the RAR 2.0 reader on mutated archives. Lists the members and extracts each
// one (a few at most, so one input stays quick); the name helpers see every listed name.

#include <cstddef>
#include <cstdint>

#include "codecs/rar/RarReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    Qyx::RarMemoryArchive archive = {data, static_cast<uint32_t>(size), 0};
    Qyx::RarEntry* list = nullptr;
    Qyx::RarList(&list, &archive);
    int32_t extracted = 0;
    for (Qyx::RarEntry* entry = list; entry && extracted < 8; entry = entry->next)
    {
        Qyx::RarIsSafeName(entry->name);
        Qyx::RarIsDirectory(entry);
        Qyx::RarCompareNames(entry->name, list->name);
        uint8_t* member = nullptr;
        uint32_t memberSize = 0;
        if (Qyx::RarGet(&member, &memberSize, entry->name, &archive, "") == 1)
        {
            // Touch every byte: the block must really hold memberSize bytes.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < memberSize; ++i)
                sum = static_cast<uint8_t>(sum + member[i]);
            Qyx::RarFreeData(member);
        }
        ++extracted;
    }
    Qyx::RarFreeList(list);
    return 0;
}
