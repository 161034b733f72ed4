/*
 * Collects directories and files in memory and serialises them into one RAR archive. The Add
 * methods only queue members; ordering, compression and header layout all happen in Write. It
 * works in two passes over the same order: the first compresses and records where each result is,
 * the second emits a header followed by the data. Each header is written with a blank CRC field
 * that SealHeader fills in once the other fields are there.
 */
#include "tools/rar/RarWriter.h"

#include <algorithm>

#include "tools/rar/RarEncoder.h"

namespace QyxTools
{

namespace
{

enum
{
    HostWin32 = 2,
    UnpackVersion = 20,
    MethodStored = 0x30,
    MainSolid = 0x08,
    FileSolid = 0x10,
    // Occupies the same bits as FileDirectory, so a header carries one or the other.
    FileDictionary1M = 0x80,
    FileDirectory = 0xE0,
    BlockHasData = 0x8000,
    AttributeDirectory = 0x10,
    AttributeArchive = 0x20
};

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low half first gives little-endian order: 0x11223344 is written as 44 33 22 11.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A header's CRC field: the low half of the CRC-32 of everything after it.
void SealHeader(std::vector<uint8_t>& out, size_t start)
{
    // start must be the offset of the two reserved CRC bytes, and the header has to end at the end
    // of out. Packed data appended before this call would be counted in the checksum.
    uint32_t crc = RarWriter::Crc32(0, out.data() + start + 2, out.size() - start - 2);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

int32_t Level(int32_t level)
{
    // Out-of-range levels are clamped, 0 to 1 and 9 to 5, so Write can index its five-entry tables
    // with the result minus 1.
    return std::min(std::max(level, 1), 5);
}

}

RarWriter::RarWriter(bool solid)
    : m_solid(solid)
{
}

void RarWriter::AddDirectory(const std::string& name, uint32_t dateTime)
{
    Member member;
    member.name = name;
    member.directory = true;
    member.options.dateTime = dateTime;
    m_members.push_back(std::move(member));
}

void RarWriter::AddFile(const std::string& name, const std::vector<uint8_t>& data, const RarMemberOptions& options)
{
    // Copies the data so that both overloads share the moving one.
    AddFile(name, std::vector<uint8_t>(data), options);
}

void RarWriter::AddFile(const std::string& name, std::vector<uint8_t>&& data, const RarMemberOptions& options)
{
    Member member;
    member.name = name;
    member.data = std::move(data);
    member.directory = false;
    member.options = options;
    m_members.push_back(std::move(member));
}

uint32_t RarWriter::Crc32(uint32_t crc, const uint8_t* bytes, size_t count)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready)
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t value = i;
            for (int32_t bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            table[i] = value;
        }
        ready = true;
    }
    // Undoes the final inversion of a previous call, so passing an earlier result as crc continues
    // the checksum over more bytes. No bytes with crc 0 give 0, the value a directory's header
    // gets.
    uint32_t value = ~crc;
    for (size_t i = 0; i < count; ++i)
        value = (value >> 8) ^ table[(value ^ bytes[i]) & 0xFF];
    return ~value;
}

std::vector<uint8_t> RarWriter::Write() const
{
    // In a solid archive the members without data (directories, empty files) go first:
    // unar loses the dictionary at such a member inside the solid chain.
    std::vector<size_t> order;
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        if (!m_solid || m_members[i].directory || m_members[i].data.empty())
            order.push_back(i);
    }
    for (size_t i = 0; m_solid && i < m_members.size(); ++i)
    {
        if (!m_members[i].directory && !m_members[i].data.empty())
            order.push_back(i);
    }

    // Pack every member first; the headers need the packed sizes.
    RarEncoder encoder;
    // -1 marks a member whose bytes go out unchanged; other values index encoder.Packed(), which
    // is read after the last Encode.
    std::vector<int64_t> encoded(m_members.size(), -1);
    std::vector<bool> continues(m_members.size(), false);
    bool solidStarted = false;
    for (size_t i : order)
    {
        const Member& member = m_members[i];
        if (member.directory || member.data.empty() || (member.options.stored && !m_solid))
        {
            continues[i] = m_solid && solidStarted && !member.directory;
            continue;
        }
        RarEncodeOptions options;
        options.audioChannels = member.options.audioChannels;
        static const int32_t depth[5] = {4, 8, 16, 32, 96};
        static const uint32_t nice[5] = {16, 32, 64, 128, 258};
        // Level 3, for example, follows up to 16 chain links and settles for a match of 64 bytes;
        // its header then carries method 0x33.
        options.chainDepth = depth[Level(member.options.level) - 1];
        options.niceLength = nice[Level(member.options.level) - 1];
        options.blockSize = member.options.blockSize;
        // Without solid mode each member must decode alone, so no history may carry over. Results
        // of earlier Encode calls are still needed by the header loop after this.
        if (!m_solid)
            encoder.Reset();
        // The first compressed member has nothing to continue, so it stays without the solid flag.
        continues[i] = m_solid && solidStarted;
        encoded[i] = static_cast<int64_t>(encoder.Encode(member.data.data(), static_cast<uint32_t>(member.data.size()), options));
        solidStarted = true;
    }

    std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    size_t start = out.size();
    Put16(out, 0);
    out.push_back(0x73);
    Put16(out, m_solid ? MainSolid : 0);
    // Header size including its CRC: 2 + 1 + 2 + 2 bytes up to this field, then 6 zero bytes.
    Put16(out, 13);
    Put16(out, 0);
    Put32(out, 0);
    SealHeader(out, start);

    for (size_t i : order)
    {
        const Member& member = m_members[i];
        std::string name = member.name;
        std::replace(name.begin(), name.end(), '/', '\\');
        const std::vector<uint8_t>* packed = &member.data;
        uint32_t method = MethodStored;
        if (encoded[i] >= 0)
        {
            packed = &encoder.Packed()[static_cast<size_t>(encoded[i])];
            method = MethodStored + static_cast<uint32_t>(Level(member.options.level));
        }
        static const std::vector<uint8_t> none;
        if (member.directory)
            packed = &none;

        uint32_t flags = BlockHasData | (member.directory ? FileDirectory : FileDictionary1M);
        if (continues[i])
            flags |= FileSolid;
        start = out.size();
        Put16(out, 0);
        out.push_back(0x74);
        Put16(out, flags);
        // The fixed fields take 32 bytes, CRC included, so a 7-character name gives 39. Adding or
        // removing a field below means changing this number.
        Put16(out, static_cast<uint32_t>(32 + name.size()));
        Put32(out, static_cast<uint32_t>(packed->size()));
        Put32(out, static_cast<uint32_t>(member.data.size()));
        out.push_back(HostWin32);
        // Taken over the unpacked data, whichever method is used.
        Put32(out, Crc32(0, member.data.data(), member.data.size()));
        Put32(out, member.options.dateTime);
        out.push_back(UnpackVersion);
        out.push_back(static_cast<uint8_t>(method));
        Put16(out, static_cast<uint32_t>(name.size()));
        Put32(out, member.directory ? AttributeDirectory : AttributeArchive);
        out.insert(out.end(), name.begin(), name.end());
        // Sealed after the name, which the CRC covers, and before the packed data, which it
        // doesn't.
        SealHeader(out, start);
        out.insert(out.end(), packed->begin(), packed->end());
    }
    return out;
}

}
