/*
 * Builds RAR archives and RAR 2.0 bit streams for the tests, along with data to fill them, and
 * runs the results through the reader, the bare decompressor or unar. A stream builder writes bits
 * and at the same time keeps the output a decoder should give; PackedMember takes both, and
 * BuildRawArchive turns members into an archive's bytes. ReadMember and UnpackGuarded decode from
 * memory, while the unar functions need the archive on disk, where WriteTempArchive puts it.
 * Tables must be written, or taken over with Continue, before the first symbol, and Finish closes
 * the stream.
 */
#include "tests/codecs/rar/RarTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "codecs/rar/RarReader.h"
#include "codecs/rar/RarUnpack.h"
#include "tests/codecs/rar/GuardedBlock.h"
#include "tests/support/TestSupport.h"

namespace QyxRarTest
{

namespace
{

// Writes the low byte first, whatever the host's byte order, and drops bits above the sixteenth:
// 0x12345 becomes 45 23.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Fills in the header checksum: the low 16 bits of the CRC over everything from the third header
// byte to the end of out. It must run once the header is complete and before packed data follows
// it, or the CRC would cover bytes outside the header.
void Seal(Bytes& out, size_t start)
{
    uint32_t crc = Qyx::RarCrc32(0, out.data() + start + 2, static_cast<uint32_t>(out.size() - start - 2));
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

// The format's fixed tables, built the same way the format defines them.
struct Slots
{
    // A base is the smallest value of its slot, and the bits say how many extra bits pick a value
    // above it. Together the slots cover length values 0 to 255, distances less one of 0 to
    // 0xFFFFF, and short distances less one of 0 to 255.
    uint32_t lengthBase[28], lengthBits[28], distanceBase[48], distanceBits[48], shortBase[8], shortBits[8];

    Slots()
    {
        const uint32_t shortCounts[8] = {2, 2, 3, 4, 5, 6, 6, 6};
        uint32_t base = 0;
        for (int32_t i = 0; i < 28; ++i)
        {
            // Eight slots without extra bits, then four slots for each width from 1 to 5. Slot 12
            // has 2 bits and base 16, so it stands for 16 to 19.
            lengthBits[i] = i < 8 ? 0 : static_cast<uint32_t>((i - 8) / 4 + 1);
            lengthBase[i] = base;
            base += 1u << lengthBits[i];
        }
        base = 0;
        for (int32_t i = 0; i < 48; ++i)
        {
            // Four slots without extra bits, then two for each width from 1 to 15, and 16 bits
            // from slot 34 on, whose base is 0x20000.
            distanceBits[i] = i < 4 ? 0 : (i < 34 ? static_cast<uint32_t>((i - 4) / 2 + 1) : 16);
            distanceBase[i] = base;
            base += 1u << distanceBits[i];
        }
        base = 0;
        for (int32_t i = 0; i < 8; ++i)
        {
            shortBits[i] = shortCounts[i];
            shortBase[i] = base;
            base += 1u << shortBits[i];
        }
    }

    // Searches down from the last slot for the first base not above value. The first base is 0, so
    // the loop ends there at the latest. Among the length slots 11 gives slot 9 (base 10), which
    // leaves 1 for the extra bit.
    static uint32_t Find(const uint32_t* bases, int32_t count, uint32_t value)
    {
        int32_t slot = count - 1;
        while (bases[slot] > value)
            --slot;
        return static_cast<uint32_t>(slot);
    }
};

const Slots& FixedSlots()
{
    static Slots slots;
    return slots;
}

}

// The defaults describe a packed member; the three sizes of -1 make BuildRawArchive work out the
// real ones. A test that assigns flags anew has to include 0x8000 itself.
RawMember::RawMember()
    : flags(0x8080), hostOs(2), attributes(0x20), unpackVersion(20), method(0x33), unpackedSize(0), crc(0),
      dateTime(0x58210000), nameSize(-1), packedSize(-1), headerSize(-1)
{
}

Bytes BuildRawArchive(const std::vector<RawMember>& members, uint16_t mainFlags)
{
    Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    size_t start = out.size();
    // Room for the checksum, which Seal writes once the fields after it are known.
    Put16(out, 0);
    out.push_back(0x73);
    Put16(out, mainFlags);
    // The main header's own size: checksum 2, type 1, flags 2, size 2 and six reserved bytes.
    Put16(out, 13);
    Put16(out, 0);
    Put32(out, 0);
    Seal(out, start);
    for (const RawMember& member : members)
    {
        start = out.size();
        // An overridden size changes the field alone. The name, extra and packed bytes are still
        // written in full, so header and contents can be made to disagree.
        uint32_t nameSize = member.nameSize >= 0 ? static_cast<uint32_t>(member.nameSize)
                                                 : static_cast<uint32_t>(member.name.size());
        // The 32 is the fixed part, from the checksum through the attributes, with the name and
        // extra bytes after it.
        uint32_t headerSize = member.headerSize >= 0
                                  ? static_cast<uint32_t>(member.headerSize)
                                  : static_cast<uint32_t>(32 + member.name.size() + member.extra.size());
        Put16(out, 0);
        out.push_back(0x74);
        Put16(out, member.flags);
        Put16(out, headerSize);
        Put32(out, member.packedSize >= 0 ? static_cast<uint32_t>(member.packedSize)
                                          : static_cast<uint32_t>(member.packed.size()));
        Put32(out, member.unpackedSize);
        out.push_back(member.hostOs);
        Put32(out, member.crc);
        Put32(out, member.dateTime);
        out.push_back(member.unpackVersion);
        out.push_back(member.method);
        Put16(out, nameSize);
        Put32(out, member.attributes);
        out.insert(out.end(), member.name.begin(), member.name.end());
        out.insert(out.end(), member.extra.begin(), member.extra.end());
        // Sealing after the overrides gives even a header with false sizes a matching checksum, so
        // that the checksum is not what gives it away.
        Seal(out, start);
        out.insert(out.end(), member.packed.begin(), member.packed.end());
    }
    return out;
}

RawMember StoredMember(const std::string& name, const Bytes& data)
{
    RawMember member;
    member.name = name;
    member.method = 0x30;
    member.packed = data;
    member.unpackedSize = static_cast<uint32_t>(data.size());
    // The CRC is that of the unpacked data, which for a stored member are the same bytes.
    member.crc = Crc(data);
    return member;
}

RawMember PackedMember(const std::string& name, const Bytes& packed, const Bytes& unpacked)
{
    RawMember member;
    member.name = name;
    member.packed = packed;
    member.unpackedSize = static_cast<uint32_t>(unpacked.size());
    member.crc = Crc(unpacked);
    return member;
}

// Four zeros stand in for distances not sent yet, so Repeat can look back up to four places from
// the start. The code widths match PlainTables' defaults, but no table bits are written here.
RarStreamBuilder::RarStreamBuilder()
    : m_lastLength(0), m_literalBits(9), m_mainBits(9), m_distanceBits(6), m_accumulator(0), m_pending(0),
      m_distances(4, 0)
{
}

// Plays the decoder's part for every match symbol: remembers distance and length, then appends the
// copied bytes. A repeated distance is pushed again as the newest.
void RarStreamBuilder::Copy(uint32_t length, uint32_t distance)
{
    m_distances.push_back(distance);
    m_lastLength = length;
    for (uint32_t i = 0; i < length; ++i)
    {
        // The size is read afresh for each byte, so a copy can run into its own output: length 7
        // at distance 3 after "abc" adds "abcabca". A distance of 0 or one reaching before the
        // start gives zeros.
        uint8_t byte = distance >= 1 && distance <= m_expected.size() ? m_expected[m_expected.size() - distance] : 0;
        m_expected.push_back(byte);
    }
}

// Appends the low count bits of value, highest first, and moves each full byte to the output.
// Put(5, 5) writes 00101; a count of 0 writes nothing, as slots without extra bits need.
void RarStreamBuilder::Put(uint32_t value, uint32_t count)
{
    for (uint32_t i = count; i-- > 0;)
    {
        m_accumulator = (m_accumulator << 1) | ((value >> i) & 1);
        if (++m_pending == 8)
        {
            m_bytes.push_back(static_cast<uint8_t>(m_accumulator));
            m_accumulator = 0;
            m_pending = 0;
        }
    }
}

// Writes the code lengths and keeps the same widths for the symbols that follow, so that writer
// and decoder stay in step. The literals must leave code space for the 42 other main symbols: 9
// bits take half of it, 8 would take it all.
void RarStreamBuilder::Tables(uint32_t literalBits, uint32_t mainBits, uint32_t distanceBits)
{
    m_literalBits = literalBits;
    m_mainBits = mainBits;
    m_distanceBits = distanceBits;
    Put(0, 2);
    // Bit-length code: the sixteen plain lengths as 4-bit codes, no repeat codes.
    for (int32_t i = 0; i < 19; ++i)
        Put(i < 16 ? 4 : 0, 4);
    // Sixteen codes of 4 bits make each length's code its own number, so a length is written as a
    // plain 4-bit value. The 298 main, 48 distance and 28 repeat-length symbols come in this
    // order.
    for (int32_t i = 0; i < 298; ++i)
        Put(i < 256 ? literalBits : mainBits, 4);
    for (int32_t i = 0; i < 48; ++i)
        Put(distanceBits, 4);
    for (int32_t i = 0; i < 28; ++i)
        Put(5, 4);
}

void RarStreamBuilder::PlainTables(uint32_t mainBits)
{
    Tables(mainBits, mainBits, 6);
}

void RarStreamBuilder::LongMatchTables()
{
    Tables(9, 15, 15);
}

// With equal widths the code is the symbol itself. With 9 and 15 bits the literals fill the codes
// below 256 << 6 = 16384, so symbol 270 becomes 16398. The main width must not be below the
// literal width, since their difference is a shift count.
void RarStreamBuilder::PutMain(uint32_t symbol)
{
    // The canonical code: literals take the first codes of their length, the longer codes
    // start where those end, moved up to their own length.
    if (symbol < 256)
        Put(symbol, m_literalBits);
    else
        Put((256u << (m_mainBits - m_literalBits)) + symbol - 256, m_mainBits);
}

void RarStreamBuilder::Literal(uint8_t byte)
{
    PutMain(byte);
    m_expected.push_back(byte);
}

// Takes the length as copied and removes what the decoder adds for far distances. Match(10,
// 0x2000) has a bonus of 1, so value 6 and symbol 276; distance less one is 8191, which is slot 25
// (base 6144) and 2047 in 11 extra bits. The length must be at least 3 plus the bonus and at most
// 258 plus it, and the distance at least 1.
void RarStreamBuilder::Match(uint32_t length, uint32_t distance)
{
    const Slots& slots = FixedSlots();
    uint32_t bonus = (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
    uint32_t value = length - 3 - bonus;
    uint32_t slot = Slots::Find(slots.lengthBase, 28, value);
    PutMain(270 + slot);
    Put(value - slots.lengthBase[slot], slots.lengthBits[slot]);
    uint32_t distanceSlot = Slots::Find(slots.distanceBase, 48, distance - 1);
    Put(distanceSlot, m_distanceBits);
    Put(distance - 1 - slots.distanceBase[distanceSlot], slots.distanceBits[distanceSlot]);
    Copy(length, distance);
}

void RarStreamBuilder::LastMatch()
{
    PutMain(256);
    // The remembered length already includes any bonus, so it is copied as it is.
    Copy(m_lastLength, m_distances.back());
}

// The k-th last distance is looked up before Copy adds it again. Lengths start at 2 here and a
// third bonus applies from 0x101 on: length 12 at distance 0x40000 leaves 12 - 2 - 3 = 7. k runs
// from 1 to 4.
void RarStreamBuilder::Repeat(uint32_t k, uint32_t length)
{
    const Slots& slots = FixedSlots();
    uint32_t distance = m_distances[m_distances.size() - k];
    uint32_t bonus = (distance >= 0x101 ? 1 : 0) + (distance >= 0x2000 ? 1 : 0) + (distance >= 0x40000 ? 1 : 0);
    uint32_t value = length - 2 - bonus;
    uint32_t slot = Slots::Find(slots.lengthBase, 28, value);
    PutMain(256 + k);
    Put(slot, 5);
    Put(value - slots.lengthBase[slot], slots.lengthBits[slot]);
    Copy(length, distance);
}

// Distance 100 gives 99, which is slot 5 (base 64): symbol 266, then 35 in 6 bits. No length is
// sent.
void RarStreamBuilder::Short(uint32_t distance)
{
    const Slots& slots = FixedSlots();
    uint32_t slot = Slots::Find(slots.shortBase, 8, distance - 1);
    PutMain(261 + slot);
    Put(distance - 1 - slots.shortBase[slot], slots.shortBits[slot]);
    Copy(2, distance);
}

void RarStreamBuilder::NewTables(uint32_t mainBits)
{
    // The symbol has to go out in the old code, before PlainTables changes the widths.
    PutMain(269);
    PlainTables(mainBits);
}

// Call it before any symbol, as it replaces the expected output and writes no tables. Expected()
// then begins with the history, which the caller must cut off to get this member's bytes. Last
// distances and length are not taken over, so send a match before repeating one.
void RarStreamBuilder::Continue(const Bytes& history, uint32_t mainBits)
{
    m_expected = history;
    m_literalBits = mainBits;
    m_mainBits = mainBits;
}

// Pads the last byte with zero bits. No end symbol is written, and a second call adds nothing.
Bytes RarStreamBuilder::Finish()
{
    if (m_pending > 0)
        Put(0, 8 - m_pending);
    return m_bytes;
}

Bytes MakeText(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int32_t i = 0; i < 3000; ++i)
    {
        std::string word;
        int32_t length = 2 + static_cast<int32_t>(random() % 9);
        for (int32_t c = 0; c < length; ++c)
            word += static_cast<char>('a' + random() % 26);
        words.push_back(word);
    }
    Bytes text;
    text.reserve(size);
    size_t lineStart = 0;
    bool sentenceStart = true;
    while (text.size() < size)
    {
        // A rough Zipf law: small indices are far more common.
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        // Cubing u favours the front of the list: u = 0.5 gives index 375 of 3000, so half of the
        // words come from the first eighth. The remainder on the next line keeps the index in
        // range should u round up to 1.
        size_t index = static_cast<size_t>(std::pow(u, 3.0) * static_cast<double>(words.size()));
        std::string word = words[index % words.size()];
        if (sentenceStart)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        sentenceStart = false;
        text.insert(text.end(), word.begin(), word.end());
        uint32_t r = random() % 16;
        if (r == 0)
        {
            text.push_back('.');
            sentenceStart = true;
        }
        else if (r == 1)
        {
            text.push_back(',');
        }
        // A line ends after the word that takes it past 70 characters, the break standing in for
        // the space.
        if (text.size() - lineStart > 70)
        {
            text.push_back('\n');
            lineStart = text.size();
        }
        else
        {
            text.push_back(' ');
        }
    }
    // The last word or separator may overshoot, so the text is cut to the exact size.
    text.resize(size);
    return text;
}

Bytes MakeBinary(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size + 4096);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    while (data.size() < size)
    {
        // Half of the draws give records, an eighth zeros, an eighth random bytes and a quarter
        // repeats. While there are 4096 bytes or fewer, a repeat adds nothing and the loop draws
        // again.
        uint32_t kind = random() % 8;
        if (kind < 4)
        {
            // Vertex-like records that change a little from one to the next.
            for (int32_t i = 0; i < 64; ++i)
            {
                x += static_cast<float>(random() % 100) * 0.01f;
                y += 0.5f;
                z = static_cast<float>(i & 7);
                const float values[3] = {x, y, z};
                const uint8_t* raw = reinterpret_cast<const uint8_t*>(values);
                data.insert(data.end(), raw, raw + sizeof(values));
                data.push_back(static_cast<uint8_t>(i));
                data.push_back(0);
            }
        }
        else if (kind == 4)
        {
            data.insert(data.end(), 200 + random() % 2000, 0);
        }
        else if (kind == 5)
        {
            for (int32_t i = 0; i < 512; ++i)
                data.push_back(static_cast<uint8_t>(random()));
        }
        else if (data.size() > 4096)
        {
            // An older stretch again, from near or far.
            size_t length = 64 + random() % 1024;
            // At most 1087 bytes are copied out of more than 4096, so the difference stays
            // positive and the stretch lies wholly within the data already there.
            size_t from = random() % (data.size() - length);
            for (size_t i = 0; i < length; ++i)
                data.push_back(data[from + i]);
        }
    }
    data.resize(size);
    return data;
}

Bytes MakeRandom(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

Bytes MakeAudio(size_t frames, int32_t channels, int32_t bytesPerSample, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(frames * static_cast<size_t>(channels * bytesPerSample));
    for (size_t frame = 0; frame < frames; ++frame)
    {
        for (int32_t channel = 0; channel < channels; ++channel)
        {
            double t = static_cast<double>(frame);
            double value = std::sin(t * (0.011 + 0.004 * channel)) * 0.6 + std::sin(t * 0.0007) * 0.3;
            int32_t noise = static_cast<int32_t>(random() % 9) - 4;
            if (bytesPerSample == 1)
            {
                // The waves stay within 0.9, so the sample lies within 92 of the midpoint 128 and
                // cannot wrap.
                data.push_back(static_cast<uint8_t>(128 + static_cast<int32_t>(value * 100.0) + noise / 2));
            }
            else
            {
                // At most 10800 plus 32 of noise either way, which fits a signed 16-bit sample.
                int32_t sample = static_cast<int32_t>(value * 12000.0) + noise * 8;
                data.push_back(static_cast<uint8_t>(sample & 0xFF));
                data.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
            }
        }
    }
    return data;
}

uint32_t Crc(const Bytes& data)
{
    return Qyx::RarCrc32(0, data.data(), static_cast<uint32_t>(data.size()));
}

int32_t ReadMember(const Bytes& archive, const std::string& name, Bytes& out)
{
    GuardedArchive memory(archive);
    // Null and 0 leave out empty when the reader hands back no data.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t result = Qyx::RarGet(&data, &size, name.c_str(), &memory, "");
    out.assign(data, data + size);
    Qyx::RarFreeData(data);
    return result;
}

std::vector<std::string> ListNames(const Bytes& archive)
{
    GuardedArchive memory(archive);
    Qyx::RarEntry* list = nullptr;
    Qyx::RarList(&list, &memory);
    std::vector<std::string> names;
    // The names become strings of their own before the list is freed.
    for (Qyx::RarEntry* entry = list; entry; entry = entry->next)
        names.push_back(entry->name);
    Qyx::RarFreeList(list);
    return names;
}

bool UnpackGuarded(const Bytes& packed, uint32_t unpackedSize, Bytes& out)
{
    GuardedBlock input(packed);
    GuardedBlock output(unpackedSize);
    std::unique_ptr<Qyx::RarUnpack> unpack(new Qyx::RarUnpack());
    uint32_t produced = 0;
    // If Allocate fails, Unpack is not run and produced stays 0. After a failed Unpack, out holds
    // whatever number of bytes it reported, so go by the result and not by out.
    bool decoded = unpack->Allocate() &&
        unpack->Unpack(input.Data(), static_cast<uint32_t>(input.Size()), unpackedSize, false, false, output.Data(),
            produced);
    out.assign(output.Data(), output.Data() + produced);
    return decoded;
}

bool UnarAvailable()
{
#ifdef _WIN32
    return false;
#else
    // -1 means not asked yet; the command runs once and its answer serves the rest of the program.
    static int32_t available = -1;
    if (available < 0)
        available = QyxTest::RunCommand("unar -v > /dev/null 2>&1") == 0 ? 1 : 0;
    return available == 1;
#endif
}

std::string UnarMissingMessage()
{
#ifdef _WIN32
    return "unar cannot run inside this Windows build; the comparison with unar is a host test";
#else
    return "unar is not installed (scripts/install-deps.sh installs it); nothing to compare with";
#endif
}

namespace
{

// Folders of archives written for unar, removed when the test program ends.
class TempFolders
{
public:
    ~TempFolders()
    {
        for (const std::string& folder : m_folders)
            QyxTest::RunCommand("rm -rf '" + folder + "'");
    }
    std::string Make(const std::string& tag)
    {
        m_folders.push_back(QyxTest::MakeTempDir(tag));
        return m_folders.back();
    }

private:
    std::vector<std::string> m_folders;
};

TempFolders& Folders()
{
    // Made at the first use, so the folders are removed at program exit and a run without archives
    // removes nothing.
    static TempFolders folders;
    return folders;
}

}

namespace
{

// Runs unar with the given archive and index arguments into a fresh folder (with "-o -" unar
// reports no failure at all) and reads every file it made there: path below the folder ->
// bytes. False when unar fails.
bool RunUnar(const std::string& arguments, std::map<std::string, Bytes>& files)
{
    files.clear();
    std::string folder = QyxTest::MakeTempDir("unar");
    bool extracted =
        QyxTest::RunCommand("unar -q -f -D -o '" + folder + "' " + arguments + " > /dev/null 2>&1") == 0;
    // The list lies beside the folder, not in it, or find would report it as an extracted file.
    std::string listPath = folder + ".list";
    if (extracted && QyxTest::RunCommand("cd '" + folder + "' && find . -type f > '" + listPath + "'") == 0)
    {
        Bytes list = QyxTest::ReadFileBytes(listPath);
        std::string names(list.begin(), list.end());
        size_t start = 0;
        while (start < names.size())
        {
            size_t end = names.find('\n', start);
            if (end == std::string::npos)
                end = names.size();
            // "./path"
            std::string name = names.substr(start + 2, end - start - 2);
            files[name] = QyxTest::ReadFileBytes(folder + "/" + name);
            start = end + 1;
        }
    }
    std::remove(listPath.c_str());
    QyxTest::RunCommand("rm -rf '" + folder + "'");
    // Tells of unar alone: if the listing fails, files is empty and the result still true, which
    // is why UnarExtract checks for an empty map too.
    return extracted;
}

}

bool UnarExtract(const std::string& archivePath, int32_t index, Bytes& out)
{
    // The member is the only file unar makes, whatever it made of its name.
    out.clear();
    std::map<std::string, Bytes> files;
    if (!RunUnar("-i '" + archivePath + "' " + std::to_string(index), files) || files.empty())
        return false;
    out = files.begin()->second;
    return true;
}

bool UnarExtractAll(const std::string& archivePath, std::map<std::string, Bytes>& out)
{
    return RunUnar("'" + archivePath + "'", out);
}

std::string WriteTempArchive(const std::string& tag, const Bytes& archive)
{
    // Each call gets a folder of its own, so equal tags do not overwrite each other, and the file
    // stays until the program ends for unar to read.
    std::string path = Folders().Make(tag) + "/" + tag + ".rar";
    QyxTest::WriteFileBytes(path, archive);
    return path;
}

}
