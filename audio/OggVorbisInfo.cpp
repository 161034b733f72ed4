#include "audio/OggVorbisInfo.h"

#include <cstring>

namespace QyxAudio
{

namespace
{

const uint8_t VORBIS_MAGIC[6] = {'v', 'o', 'r', 'b', 'i', 's'};
// Type byte and magic: the start of every Vorbis header packet.
const uint32_t HEADER_PREFIX = 7;
const uint32_t IDENTIFICATION_SIZE = 30;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
         | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsHeader(const uint8_t* packet, uint32_t size, uint8_t type)
{
    return size >= HEADER_PREFIX && packet[0] == type && std::memcmp(packet + 1, VORBIS_MAGIC, 6) == 0;
}

// The identification header must sit alone on the stream's first page (Vorbis I, 4.2.2).
OggStatus ReadIdentification(const OggPage& page, OggVorbisInfo& info)
{
    if (page.segmentCount == 0 || !IsHeader(page.body, page.bodySize, 1))
        return OGG_NOT_VORBIS;
    for (uint32_t i = 0; i + 1 < page.segmentCount; ++i)
    {
        if (page.lacing[i] != 255)
            return OGG_BAD_IDENTIFICATION; // a second packet on the page
    }
    if (page.lacing[page.segmentCount - 1] == 255 || page.bodySize < IDENTIFICATION_SIZE)
        return OGG_BAD_IDENTIFICATION;

    const uint8_t* p = page.body;
    uint32_t version = ReadU32(p + 7);
    uint32_t channels = p[11];
    uint32_t rate = ReadU32(p + 12);
    uint32_t small = p[28] & 0x0F;
    uint32_t large = p[28] >> 4;
    bool framing = (p[29] & 1) != 0;
    // Block sizes are 2^6 to 2^13 samples, the short one not above the long one.
    if (version != 0 || channels == 0 || rate == 0 || small < 6 || large > 13 || small > large || !framing)
        return OGG_BAD_IDENTIFICATION;
    info.channels = channels;
    info.sampleRate = rate;
    return OGG_OK;
}

}

OggVorbisInfo::OggVorbisInfo()
    : channels(0), sampleRate(0), sampleCount(0)
{
}

double OggVorbisInfo::Duration() const
{
    return sampleRate ? static_cast<double>(sampleCount) / sampleRate : 0.0;
}

OggStatus OggVorbisInfo::Read(const uint8_t* data, size_t size, OggVorbisInfo& info)
{
    if (!data || size == 0)
        return OGG_EMPTY;
    OggPageReader reader(data, size);
    OggPage page;
    OggStatus status = reader.Next(page);
    if (status != OGG_OK)
        return status;
    if (!(page.headerType & OggPageReader::BEGIN_OF_STREAM) || (page.headerType & OggPageReader::CONTINUED))
        return OGG_BAD_SEQUENCE;
    OggVorbisInfo found;
    status = ReadIdentification(page, found);
    if (status != OGG_OK)
        return status;

    // The rest of the file: the comment (3) and setup (5) headers must follow, the stream's
    // flags must be in order, and its last granule position gives the length. Pages of other
    // logical streams (multiplexed or chained) are only checked as pages.
    const uint32_t serial = page.serialNumber;
    bool ended = (page.headerType & OggPageReader::END_OF_STREAM) != 0;
    bool packetOpen = false;
    uint32_t packetIndex = 1;
    uint8_t prefix[HEADER_PREFIX];
    uint32_t prefixSize = 0;
    uint64_t granule = 0;
    while (!reader.AtEnd())
    {
        status = reader.Next(page);
        if (status != OGG_OK)
            return status;
        if (page.serialNumber != serial)
            continue;
        bool continued = (page.headerType & OggPageReader::CONTINUED) != 0;
        if (ended || (page.headerType & OggPageReader::BEGIN_OF_STREAM) || continued != packetOpen)
            return OGG_BAD_SEQUENCE;

        uint32_t offset = 0;
        for (uint32_t i = 0; i < page.segmentCount; ++i)
        {
            uint32_t length = page.lacing[i];
            if (packetIndex < 3 && prefixSize < HEADER_PREFIX)
            {
                uint32_t take = HEADER_PREFIX - prefixSize < length ? HEADER_PREFIX - prefixSize : length;
                std::memcpy(prefix + prefixSize, page.body + offset, take);
                prefixSize += take;
            }
            offset += length;
            packetOpen = length == 255;
            if (!packetOpen)
            {
                if (packetIndex < 3 && !IsHeader(prefix, prefixSize, packetIndex == 1 ? 3 : 5))
                    return OGG_MISSING_HEADERS;
                ++packetIndex;
                prefixSize = 0;
            }
        }
        // Granules are signed: all ones (no packet ends on the page) and other negative values
        // give no length.
        if ((page.granulePosition >> 63) == 0)
            granule = page.granulePosition;
        if (page.headerType & OggPageReader::END_OF_STREAM)
            ended = true;
    }
    if (packetIndex < 3)
        return OGG_MISSING_HEADERS;
    found.sampleCount = granule;
    info = found;
    return OGG_OK;
}

}
