/*
 * Collects the library's compressed output in a growing memory block through libjpeg's three
 * destination callbacks. Once Install has set them, the library calls InitDestination at the
 * start, EmptyOutputBuffer whenever the block is full and TermDestination at the end, which
 * records the final size. The caller then reads data and size and must call Free, after a failure
 * too.
 */
#include "codecs/JpegMemoryDestination.h"

#include <cstring>
#include <new>

namespace Qyx
{

namespace
{

JpegMemoryDestination* DestinationOf(j_compress_ptr info)
{
    // Valid only while library is the first member of the struct, since dest points at that
    // member.
    return reinterpret_cast<JpegMemoryDestination*>(info->dest);
}

// Gives the library a block of twice the size, the bytes so far kept; no memory (or a file
// too large for a stream) leaves by the library's error exit with the old block intact.
bool Grow(j_compress_ptr info, JpegMemoryDestination* destination)
{
    uint32_t used = destination->capacity - static_cast<uint32_t>(destination->library.free_in_buffer);
    uint32_t capacity = destination->capacity == 0 ? JpegMemoryDestination::FIRST_CAPACITY
                                                   : destination->capacity;
    if (destination->capacity != 0)
    {
        // Compared with half the maximum so that doubling cannot overflow. A block already at the
        // maximum cannot grow and ends in the error exit.
        if (capacity > JpegMemoryDestination::MAX_SIZE / 2)
            capacity = JpegMemoryDestination::MAX_SIZE;
        else
            capacity *= 2;
        if (capacity <= destination->capacity)
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    }
    uint8_t* data = new (std::nothrow) uint8_t[capacity];
    if (!data)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    if (used > 0)
        std::memcpy(data, destination->data, used);
    delete[] destination->data;
    destination->data = data;
    destination->capacity = capacity;
    destination->library.next_output_byte = data + used;
    destination->library.free_in_buffer = capacity - used;
    return true;
}

void InitDestination(j_compress_ptr info)
{
    JpegMemoryDestination* destination = DestinationOf(info);
    if (!destination->data)
        Grow(info, destination);
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    // The library calls this with the whole block full.
    JpegMemoryDestination* destination = DestinationOf(info);
    // libjpeg need not update this counter before the call; with a stale value Grow would compute
    // too small a used count and lose bytes.
    destination->library.free_in_buffer = 0;
    Grow(info, destination);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    JpegMemoryDestination* destination = DestinationOf(info);
    destination->size = destination->capacity - static_cast<uint32_t>(destination->library.free_in_buffer);
}

}

// Overwrites data without freeing it, so a block from an earlier run must be released with Free
// first.
void JpegMemoryDestination::Install(j_compress_ptr info)
{
    library.init_destination = InitDestination;
    library.empty_output_buffer = EmptyOutputBuffer;
    library.term_destination = TermDestination;
    library.next_output_byte = nullptr;
    library.free_in_buffer = 0;
    data = nullptr;
    capacity = 0;
    size = 0;
    info->dest = &library;
}

void JpegMemoryDestination::Free()
{
    delete[] data;
    data = nullptr;
    capacity = 0;
    size = 0;
}

}
