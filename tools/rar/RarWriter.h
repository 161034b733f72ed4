#ifndef QYXTOOLS_RARWRITER_H
#define QYXTOOLS_RARWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QyxTools
{

struct RarMemberOptions
{
    RarMemberOptions() : stored(false), level(3), audioChannels(0), blockSize(256 * 1024), dateTime(DefaultDateTime) {}

    // DOS date and time of 2024-01-01 12:00:00.
    static const uint32_t DefaultDateTime = (44u << 25) | (1u << 21) | (1u << 16) | (12u << 11);

    bool stored;            // method 0x30 (in a solid archive every file is compressed)
    int32_t level;          // 1 to 5: methods 0x31 to 0x35, deeper match search
    int32_t audioChannels;  // 0: LZ; 1 to 4: audio (multimedia) compression
    uint32_t blockSize;     // input bytes per set of tables
    uint32_t dateTime;
};

// Builds RAR 2.0 archives in memory: stored and compressed members, audio members,
// directories and solid archives. Names may use "/" or "\" between folders; the archive
// stores "\". Members are written in the order given, except that a solid archive lists its
// directories and empty files before the members with data.
class RarWriter
{
public:
    explicit RarWriter(bool solid = false);

    void AddDirectory(const std::string& name, uint32_t dateTime = RarMemberOptions::DefaultDateTime);
    void AddFile(const std::string& name, const std::vector<uint8_t>& data,
                 const RarMemberOptions& options = RarMemberOptions());
    void AddFile(const std::string& name, std::vector<uint8_t>&& data,
                 const RarMemberOptions& options = RarMemberOptions());

    // The whole archive.
    std::vector<uint8_t> Write() const;

    static uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count);

private:
    struct Member
    {
        std::string name;
        std::vector<uint8_t> data;
        bool directory;
        RarMemberOptions options;
    };

    bool m_solid;
    std::vector<Member> m_members;
};

}

#endif
