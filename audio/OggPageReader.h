#ifndef QYX_OGGPAGEREADER_H
#define QYX_OGGPAGEREADER_H

#include <cstddef>
#include <cstdint>

namespace QyxAudio
{

// Why a byte block is not a well-formed Ogg stream (or what else it lacks to be Ogg Vorbis).
enum OggStatus
{
    OGG_OK = 0,
    OGG_EMPTY,              // no bytes (left)
    OGG_TRUNCATED,          // a page runs past the end of the data
    OGG_BAD_CAPTURE,        // a page does not start with "OggS"
    OGG_BAD_VERSION,        // stream structure version is not 0
    OGG_BAD_HEADER_TYPE,    // unknown flag bits
    OGG_BAD_CHECKSUM,       // page CRC mismatch
    OGG_BAD_SEQUENCE,       // BOS, EOS or continuation flags out of order for the stream
    OGG_NOT_VORBIS,         // the first packet is not a Vorbis identification header
    OGG_BAD_IDENTIFICATION, // a Vorbis identification header with impossible values
    OGG_MISSING_HEADERS     // no comment or setup header after the identification header
};

// One page, pointing into the reader's data.
struct OggPage
{
    uint8_t headerType;
    uint64_t granulePosition;
    uint32_t serialNumber;
    uint32_t sequenceNumber;
    uint32_t segmentCount;
    const uint8_t* lacing; // segmentCount lacing values
    const uint8_t* body;
    uint32_t bodySize;
};

// Walks the pages of an Ogg byte stream (RFC 3533), checking each page's framing and CRC.
// It never reads outside [data, data + size).
class OggPageReader
{
public:
    static const uint8_t CONTINUED = 0x01;
    static const uint8_t BEGIN_OF_STREAM = 0x02;
    static const uint8_t END_OF_STREAM = 0x04;
    static const uint32_t HEADER_SIZE = 27;

    OggPageReader(const uint8_t* data, size_t size);

    bool AtEnd() const { return m_offset == m_size; }
    // Reads the next page; any status but OGG_OK leaves the reader where it was.
    OggStatus Next(OggPage& page);

    // Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, initial value 0, no final xor.
    static uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size);
    // The CRC of a whole page, with its checksum field taken as zero.
    static uint32_t PageCrc(const uint8_t* page, size_t size);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset;
};

}

#endif
