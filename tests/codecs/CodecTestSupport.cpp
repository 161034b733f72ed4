/*
 * Gives the codec tests their common tools: repeatable pixel patterns, copies of block and stream
 * contents as plain byte vectors, little-endian patching of headers and a comparison with
 * tolerance. The rest runs ImageMagick's convert through the shell, passing pixels in raw files
 * beside the picture. Tests should ask HaveImageMagick first, since the two functions that run
 * convert do not; on Windows all three just return false.
 */
#include "tests/codecs/CodecTestSupport.h"

#include <cstdio>
#include <cstring>

#include "core/Stream.h"
#include "tests/support/TestSupport.h"

namespace QyxCodecTest
{

Bytes MakePattern(int32_t width, int32_t height, int32_t bytesPerPixel, uint32_t seed)
{
    Bytes pixels(static_cast<size_t>(width) * height * bytesPerPixel);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // A linear congruential step, wrapping at 32 bits. The top byte is taken because the low
        // bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        pixels[i] = static_cast<uint8_t>(state >> 24);
    }
    return pixels;
}

Bytes FlipRows(const Bytes& pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    Bytes flipped(pixels.size());
    for (int32_t row = 0; row < height; ++row)
    {
        // With three rows, row 0 receives row 2 and row 1 stays in place.
        std::memcpy(flipped.data() + row * rowBytes, pixels.data() + (height - 1 - row) * rowBytes, rowBytes);
    }
    return flipped;
}

Bytes BlockBytes(const Qyx::PixelBlock& block)
{
    if (!block.GetData())
        return Bytes();
    return Bytes(block.GetData(), block.GetData() + block.GetSize());
}

Bytes StreamBytes(Qyx::Stream& stream)
{
    if (!stream.GetBuffer())
        return Bytes();
    // Copies up to the current position, so call it right after writing, before any seek.
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

void PutLittle16(Bytes& bytes, size_t at, uint32_t value)
{
    // The bytes must exist already; the vector is not grown and the index is not checked.
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLittle32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

int MaxDifference(const Bytes& a, const Bytes& b)
{
    // 256 is more than two bytes can differ by, so unequal lengths fail any sensible tolerance.
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        int difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (difference > most)
            most = difference;
    }
    return most;
}

#ifdef _WIN32

bool HaveImageMagick()
{
    return false;
}

bool MakeWithImageMagick(const Bytes&, int32_t, int32_t, const std::string&, const std::string&, const std::string&,
    const std::string&)
{
    return false;
}

bool DecodeWithImageMagick(const std::string&, const std::string&, Bytes&)
{
    return false;
}

#else

bool HaveImageMagick()
{
    // -1 means not asked yet; the command runs once and its answer is kept for the whole process.
    static int known = -1;
    if (known < 0)
    {
        // Some machines have GraphicsMagick or a wrapper under the name.
        known = QyxTest::RunCommand("convert -version 2>/dev/null | grep -q 'ImageMagick'") == 0 ? 1 : 0;
    }
    return known == 1;
}

bool MakeWithImageMagick(const Bytes& topDown, int32_t width, int32_t height, const std::string& kind,
    const std::string& options, const std::string& out, const std::string& outFormat)
{
    std::string raw = out + ".in.raw";
    if (!QyxTest::WriteFileBytes(raw, topDown))
        return false;
    // Raw input has no header, so size and depth must come before it. The options stand unquoted
    // between input and output, so the shell splits them into separate arguments.
    std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
        " -depth 8 " + kind + ":'" + raw + "' " + options + " " +
        (outFormat.empty() ? std::string() : outFormat + ":") + "'" + out + "'";
    bool made = QyxTest::RunCommand(command) == 0;
    std::remove(raw.c_str());
    return made;
}

bool DecodeWithImageMagick(const std::string& path, const std::string& kind, Bytes& out)
{
    std::string raw = path + ".out.raw";
    // A bottom-left TGA keeps its stored row order in memory until it is oriented.
    std::string command = "convert '" + path + "' -auto-orient -depth 8 " + kind + ":'" + raw + "'";
    if (QyxTest::RunCommand(command) != 0)
        return false;
    // Reached only after convert succeeded; on failure out keeps its old contents.
    out = QyxTest::ReadFileBytes(raw);
    std::remove(raw.c_str());
    return true;
}

#endif

}
