#ifndef QYX_IMAGEFUZZSUPPORT_H
#define QYX_IMAGEFUZZSUPPORT_H

// The image codecs' fuzz targets: each input is a memory file handed to one codec's Load.
// With QYX_IMAGE_FUZZ_SEEDS set to a folder, a target first writes small valid files of its
// kind there (made by the encoders at run time), to start a corpus from:
//   QYX_IMAGE_FUZZ_SEEDS=seeds ./tga_image_fuzz -runs=0 && ./tga_image_fuzz corpus seeds

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "core/Pointer.h"
#include "core/Stream.h"
#include "scene/Image.h"

namespace QyxFuzz
{

typedef std::vector<uint8_t> Bytes;

template <typename CodecType, typename ImageType>
void LoadImageFile(const uint8_t* data, size_t size, const char* name)
{
    static Qyx::Pointer<CodecType> codec = new CodecType;
    Qyx::MemoryFile file{Qyx::String(name)};
    uint8_t* copy = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(copy, data, size);
    file.SetSource(copy, static_cast<uint32_t>(size));
    Qyx::Pointer<ImageType> image = new ImageType;
    if (codec->Load(&file, image) == 0)
    {
        // Every byte the image claims must be there: the sanitizer sees a short block.
        const uint8_t* pixels = image->GetData();
        int64_t bytes = image->GetDataSize();
        if (bytes > 0 && !pixels)
            std::abort();
        uint32_t sum = 0;
        for (int64_t i = 0; i < bytes; ++i)
            sum += pixels[i];
        if (sum == 0xFFFFFFFFu)
            std::printf("%u\n", sum);
    }
}

inline Bytes Pattern(int32_t count, uint32_t seed)
{
    Bytes bytes(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Few distinct values, so that run-length coders find runs.
        bytes[i] = static_cast<uint8_t>((seed >> 29) * 37);
    }
    return bytes;
}

inline Bytes StreamBytes(Qyx::Stream& stream)
{
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

// Writes the seeds when the environment asks for them.
inline void WriteSeeds(const std::vector<Bytes>& seeds, const char* prefix)
{
    const char* folder = std::getenv("QYX_IMAGE_FUZZ_SEEDS");
    if (!folder || !*folder)
        return;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        std::string path = std::string(folder) + "/" + prefix + std::to_string(i);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            continue;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), out);
        std::fclose(out);
    }
}

}

#endif
