#ifndef QYXRARTEST_RARTESTSUPPORT_H
#define QYXRARTEST_RARTESTSUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codecs/rar/RarMemoryArchive.h"
#include "tests/codecs/rar/GuardedBlock.h"

namespace QyxRarTest
{

typedef std::vector<uint8_t> Bytes;

// An archive for the reader, copied into memory that ends at a guard page.
class GuardedArchive : private GuardedBlock, public Qyx::RarMemoryArchive
{
public:
    explicit GuardedArchive(const Bytes& archive)
        : GuardedBlock(archive), Qyx::RarMemoryArchive{Data(), static_cast<uint32_t>(Size()), 0}
    {
    }
};

// One file block written field by field, so a test can set any of them to anything.
struct RawMember
{
    RawMember();

    std::string name;
    uint16_t flags;             // 0x8000 (data follows) is not implied
    uint8_t hostOs;
    uint32_t attributes;
    uint8_t unpackVersion;
    uint8_t method;
    Bytes packed;
    uint32_t unpackedSize;
    uint32_t crc;
    uint32_t dateTime;
    int32_t nameSize;           // -1: the name's length
    int64_t packedSize;         // -1: the packed bytes' length
    int32_t headerSize;         // -1: 32 + the name's length + extra
    Bytes extra;                // header bytes after the name
};

// Marker, main header with mainFlags, then the members.
Bytes BuildRawArchive(const std::vector<RawMember>& members, uint16_t mainFlags = 0);

// A stored (method 0x30) member holding data, with its CRC.
RawMember StoredMember(const std::string& name, const Bytes& data);
// A packed member (method 0x33) with the given packed bytes for the unpacked data.
RawMember PackedMember(const std::string& name, const Bytes& packed, const Bytes& unpacked);

// Writes a RAR 2.0 bit stream by hand with plain, fixed-length codes: every main symbol
// 9 bits (or 10), every distance slot 6, every repeat-length slot 5 (the code of a symbol
// is its number), so a test can put each symbol kind exactly where it wants it.
class RarStreamBuilder
{
public:
    RarStreamBuilder();

    void Put(uint32_t value, uint32_t count);
    // The LZ tables described above (previous lengths forgotten).
    void PlainTables(uint32_t mainBits = 9);
    // Tables whose matches take the most bits the format allows next to short literals:
    // literals 9 bits, the other main symbols 15, distance slots 15, repeat-length slots 5
    // (canonical codes: literals first, then the others in symbol order).
    void LongMatchTables();
    void Literal(uint8_t byte);
    // Symbols 270 and up: length and distance as they will be copied.
    void Match(uint32_t length, uint32_t distance);
    // Symbol 256: the last match again.
    void LastMatch();
    // Symbols 257 to 260: the k-th last distance (1 = the latest) with a copy length.
    void Repeat(uint32_t k, uint32_t length);
    // Symbols 261 to 268: length 2 at a distance of 1 to 256.
    void Short(uint32_t distance);
    // Symbol 269, then PlainTables.
    void NewTables(uint32_t mainBits = 9);
    // Goes on from a solid member before: its output and the main code length in force.
    void Continue(const Bytes& history, uint32_t mainBits);
    Bytes Finish();

    // What a decoder must make of the symbols so far.
    const Bytes& Expected() const { return m_expected; }

private:
    void Copy(uint32_t length, uint32_t distance);
    void Tables(uint32_t literalBits, uint32_t mainBits, uint32_t distanceBits);
    void PutMain(uint32_t symbol);

    Bytes m_bytes;
    Bytes m_expected;
    uint32_t m_lastLength;
    uint32_t m_literalBits;
    uint32_t m_mainBits;
    uint32_t m_distanceBits;
    uint32_t m_accumulator;
    uint32_t m_pending;
    std::vector<uint32_t> m_distances;  // the decoder's ring of last distances
};

// Test data.
Bytes MakeText(size_t size, uint32_t seed);
Bytes MakeBinary(size_t size, uint32_t seed);
Bytes MakeRandom(size_t size, uint32_t seed);
// Interleaved little-endian samples: channels x bytesPerSample byte channels.
Bytes MakeAudio(size_t frames, int32_t channels, int32_t bytesPerSample, uint32_t seed);

uint32_t Crc(const Bytes& data);

// Reader shortcuts over an archive held in a vector (read as a GuardedArchive).
int32_t ReadMember(const Bytes& archive, const std::string& name, Bytes& out);
std::vector<std::string> ListNames(const Bytes& archive);

// One member's packed data through the decompressor alone, its input and its output (exactly
// unpackedSize bytes) each ending at a guard page. True when it decoded to unpackedSize bytes.
bool UnpackGuarded(const Bytes& packed, uint32_t unpackedSize, Bytes& out);

// unar as an outside oracle (host build only).
bool UnarAvailable();
std::string UnarMissingMessage();
// Extracts the member with lsar's index; false when unar fails.
bool UnarExtract(const std::string& archivePath, int32_t index, Bytes& out);
// Extracts every member of an archive of plain names (no folders) in one run: name -> bytes.
bool UnarExtractAll(const std::string& archivePath, std::map<std::string, Bytes>& out);

std::string WriteTempArchive(const std::string& tag, const Bytes& archive);

}

#endif
