#include "tests/support/AllocationFailure.h"

#include <atomic>
#include <new>

namespace
{

std::atomic<bool> s_armed(false);
std::atomic<int32_t> s_count(0);
std::atomic<int32_t> s_failIndex(-1);

bool ShouldFail()
{
    if (!s_armed.load())
        return false;
    return s_count.fetch_add(1) == s_failIndex.load();
}

}

// The program's own nothrow allocation functions: they fail on demand and otherwise take
// the throwing ones' memory, so the matching delete (and a sanitizer's bookkeeping) is the
// usual one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (ShouldFail())
        return nullptr;
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (ShouldFail())
        return nullptr;
    try
    {
        return ::operator new[](size);
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace QyxTest
{

AllocationFailure::AllocationFailure(int32_t failIndex)
{
    s_count = 0;
    s_failIndex = failIndex;
    s_armed = true;
}

AllocationFailure::~AllocationFailure()
{
    s_armed = false;
    s_failIndex = -1;
}

bool AllocationFailure::Reached() const
{
    return s_count.load() > s_failIndex.load();
}

int32_t AllocationFailure::GetCount() const
{
    return s_count.load();
}

}
