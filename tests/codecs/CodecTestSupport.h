#ifndef QYX_CODECTESTSUPPORT_H
#define QYX_CODECTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/PixelBlock.h"
#include "core/String.h"

namespace Qyx
{
class Stream;
}

namespace QyxCodecTest
{

typedef std::vector<uint8_t> Bytes;

// A deterministic picture with no two neighbouring pixels alike.
Bytes MakePattern(int32_t width, int32_t height, int32_t bytesPerPixel, uint32_t seed);

// Turns the row order over (bottom-up <-> top-down).
Bytes FlipRows(const Bytes& pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

Bytes BlockBytes(const Qyx::PixelBlock& block);
Bytes StreamBytes(Qyx::Stream& stream);

void PutLittle16(Bytes& bytes, size_t at, uint32_t value);
void PutLittle32(Bytes& bytes, size_t at, uint32_t value);

// The largest difference of two equally long byte strings; 256 when the lengths differ.
int MaxDifference(const Bytes& a, const Bytes& b);

// ImageMagick's convert, when the machine has the real one (host builds only).
bool HaveImageMagick();
// Writes the top-down raw pixels (kind "rgb", "rgba" or "gray") and converts them to out with
// the given options in between; outFormat ("BMP3") overrides the one the name's extension picks.
bool MakeWithImageMagick(const Bytes& topDown, int32_t width, int32_t height, const std::string& kind,
    const std::string& options, const std::string& out, const std::string& outFormat = std::string());
// ImageMagick's own decode of a file as top-down raw pixels of the given kind.
bool DecodeWithImageMagick(const std::string& path, const std::string& kind, Bytes& out);

}

#endif
