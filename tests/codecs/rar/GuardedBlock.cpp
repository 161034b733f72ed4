/*
 * Maps whole pages for a block of bytes, takes all access away from the page behind them, and
 * places the block so that its last byte lies directly before that page. Both constructors go
 * through Map, which sets the fields, and the destructor gives the whole mapping back. If the
 * mapping or its protection fails, the program aborts, so a constructed block has its guard.
 */
#include "tests/codecs/rar/GuardedBlock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace QyxRarTest
{

namespace
{

size_t PageSize()
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Without its guard a test would claim what it does not check.
[[noreturn]] void Fail()
{
    std::fputs("GuardedBlock: no memory with a guard page could be mapped\n", stderr);
    std::abort();
}

}

GuardedBlock::GuardedBlock(size_t size)
    : m_base(nullptr), m_mapped(0), m_data(nullptr), m_size(0)
{
    Map(size);
}

GuardedBlock::GuardedBlock(const std::vector<uint8_t>& bytes)
    : m_base(nullptr), m_mapped(0), m_data(nullptr), m_size(0)
{
    Map(bytes.size());
    // The data pointer of an empty vector may be null, which memcpy does not accept even for 0
    // bytes.
    if (!bytes.empty())
        std::memcpy(m_data, bytes.data(), bytes.size());
}

void GuardedBlock::Map(size_t size)
{
    // The data pages, then the guard page; the block ends where the guard begins.
    size_t page = PageSize();
    // Rounds up to whole pages: with pages of 4096 bytes, 5000 gives 8192, and 0 gives 0, so an
    // empty block maps the guard page alone.
    size_t dataPages = (size + page - 1) / page * page;
    m_mapped = dataPages + page;
#ifdef _WIN32
    void* base = VirtualAlloc(nullptr, m_mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    if (!base || !VirtualProtect(static_cast<uint8_t*>(base) + dataPages, page, PAGE_NOACCESS, &old))
        Fail();
#else
    void* base = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED || mprotect(static_cast<uint8_t*>(base) + dataPages, page, PROT_NONE) != 0)
        Fail();
#endif
    m_base = static_cast<uint8_t*>(base);
    m_size = size;
    // 5000 bytes in 8192 start at offset 3192, so the start follows from the size and has no fixed
    // alignment.
    m_data = m_base + dataPages - size;
}

GuardedBlock::~GuardedBlock()
{
#ifdef _WIN32
    VirtualFree(m_base, 0, MEM_RELEASE);
#else
    munmap(m_base, m_mapped);
#endif
}

}
