#ifndef QYXRARTEST_GUARDEDBLOCK_H
#define QYXRARTEST_GUARDEDBLOCK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QyxRarTest
{

// A block of memory whose last byte touches a page that faults when it is read or written, so
// that a decoder that steps one byte past its input or its output ends the test program at
// once, whatever the sanitizers see of the access (they check an unaligned word load only in
// part, and the Windows build has none).
class GuardedBlock
{
public:
    explicit GuardedBlock(size_t size);
    // A copy of bytes.
    explicit GuardedBlock(const std::vector<uint8_t>& bytes);
    ~GuardedBlock();

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    void Map(size_t size);

    uint8_t* m_base;
    size_t m_mapped;
    uint8_t* m_data;
    size_t m_size;
};

}

#endif
