#ifndef QYX_TESTS_SUPPORT_ALLOCATIONFAILURE_H
#define QYX_TESTS_SUPPORT_ALLOCATIONFAILURE_H

#include <cstdint>

namespace QyxTest
{

// While one of these lives, the engine's nothrow allocations (new (std::nothrow), scalar and
// array) are counted from 0 and the one numbered failIndex answers null. Walking failIndex
// up from 0 until Reached() is false tries every allocation of an operation in turn.
class AllocationFailure
{
public:
    explicit AllocationFailure(int32_t failIndex);
    ~AllocationFailure();

    // Whether the allocation to fail was asked for.
    bool Reached() const;
    // The nothrow allocations asked for so far.
    int32_t GetCount() const;

private:
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}

#endif
