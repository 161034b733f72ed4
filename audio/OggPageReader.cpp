/*
 * Steps through a block of memory page by page, handing out pointers into it rather than copies.
 * Next checks the header fields first and computes the CRC only once the whole page is known to
 * fit. The offset moves on after the last check has passed, so a failed call can be repeated with
 * the same result.
 */
#include "audio/OggPageReader.h"

#include <array>

namespace QyxAudio
{

namespace
{

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The CRC is not reflected, so the byte starts in the top eight bits and is shifted out to
        // the left. Entry 1 ends up as the polynomial itself.
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = MakeCrcTable();

// Bytes 22..25 of a page header hold its CRC.
const size_t CRC_OFFSET = 22;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
         | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const uint8_t* p)
{
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

}

// Null data counts as zero bytes whatever the size, so Next answers OGG_EMPTY.
OggPageReader::OggPageReader(const uint8_t* data, size_t size)
    : m_data(data), m_size(data ? size : 0), m_offset(0)
{
}

OggStatus OggPageReader::Next(OggPage& page)
{
    size_t left = m_size - m_offset;
    if (left == 0)
        return OGG_EMPTY;
    const uint8_t* p = m_data + m_offset;

    // Judge the capture pattern on what is there, so that a short non-Ogg block is called
    // what it is rather than truncated.
    static const uint8_t CAPTURE[4] = {'O', 'g', 'g', 'S'};
    for (size_t i = 0; i < 4 && i < left; ++i)
    {
        if (p[i] != CAPTURE[i])
            return OGG_BAD_CAPTURE;
    }
    if (left < HEADER_SIZE)
        return OGG_TRUNCATED;
    if (p[4] != 0)
        return OGG_BAD_VERSION;
    if (p[5] & ~(CONTINUED | BEGIN_OF_STREAM | END_OF_STREAM))
        return OGG_BAD_HEADER_TYPE;

    uint32_t segments = p[26];
    if (left < HEADER_SIZE + segments)
        return OGG_TRUNCATED;
    // At most 255 lacing values of at most 255 give 65025 bytes, so the sum cannot overflow. Two
    // segments of 255 and 10 make a body of 265 and a page of 27 + 2 + 265 = 294 bytes.
    uint32_t bodySize = 0;
    for (uint32_t i = 0; i < segments; ++i)
        bodySize += p[HEADER_SIZE + i];
    size_t pageSize = HEADER_SIZE + segments + bodySize;
    if (left < pageSize)
        return OGG_TRUNCATED;
    if (PageCrc(p, pageSize) != ReadU32(p + CRC_OFFSET))
        return OGG_BAD_CHECKSUM;

    // The caller's page is filled only from here on, so a failed call leaves it unchanged.
    page.headerType = p[5];
    page.granulePosition = ReadU64(p + 6);
    page.serialNumber = ReadU32(p + 14);
    page.sequenceNumber = ReadU32(p + 18);
    page.segmentCount = segments;
    page.lacing = p + HEADER_SIZE;
    page.body = p + HEADER_SIZE + segments;
    page.bodySize = bodySize;
    m_offset += pageSize;
    return OGG_OK;
}

uint32_t OggPageReader::Crc(uint32_t crc, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ CRC_TABLE[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

uint32_t OggPageReader::PageCrc(const uint8_t* page, size_t size)
{
    static const uint8_t ZERO[4] = {0, 0, 0, 0};
    // Below 26 bytes the size in the last call of this method would wrap to a huge number.
    if (size < HEADER_SIZE)
        return Crc(0, page, size);
    // The CRC runs over bytes 0 to 21, then four zeros in place of the stored checksum, then byte
    // 26 onwards, so the page needs no copy.
    uint32_t crc = Crc(0, page, CRC_OFFSET);
    crc = Crc(crc, ZERO, 4);
    return Crc(crc, page + CRC_OFFSET + 4, size - CRC_OFFSET - 4);
}

}
