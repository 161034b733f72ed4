/*
 * Builds eight files of 5 by 3 pixels in memory, one for each mix of two depths, two descriptor
 * bytes and two types, as starting inputs for a fuzzer. Each file is a header, a two-byte id and
 * the pixels, stored plain for type 2 and packed for type 10.
 */
#ifndef QYX_TGAIMAGEFUZZSEEDS_H
#define QYX_TGAIMAGEFUZZSEEDS_H

#include "codecs/TgaFormat.h"
#include "tests/fuzz/ImageFuzzSupport.h"

namespace QyxFuzz
{

// Small TGA files of both types, depths and origins. Run-length files are coded here: the
// codec writes raw files only.
inline std::vector<Bytes> MakeTgaSeeds()
{
    std::vector<Bytes> seeds;
    for (int32_t depth : {24, 32})
    {
        for (uint8_t descriptor : {0x08, 0x28})
        {
            for (uint8_t type : {2, 10})
            {
                const int32_t width = 5;
                const int32_t height = 3;
                int32_t bytesPerPixel = depth / 8;
                Bytes pixels = Pattern(width * height * bytesPerPixel, static_cast<uint32_t>(depth + type));
                Bytes file(Qyx::TgaFormat::HEADER_SIZE, 0);
                // The id length: a reader has to skip the two bytes after the header to reach the
                // pixels.
                file[0] = 2;
                file[2] = type;
                // Width and height are 16-bit little-endian fields. The zeroed header supplies the
                // high bytes, so this works up to 255.
                file[12] = width;
                file[14] = height;
                file[16] = static_cast<uint8_t>(depth);
                file[17] = descriptor;
                file.push_back('i');
                file.push_back('d');
                if (type == 2)
                {
                    file.insert(file.end(), pixels.begin(), pixels.end());
                }
                else
                {
                    int32_t count = width * height;
                    for (int32_t i = 0; i < count;)
                    {
                        const uint8_t* pixel = pixels.data() + i * bytesPerPixel;
                        int32_t run = 1;
                        // A packet header has seven bits for the length, so a run stops at 128. It
                        // may cross the end of a row, because i counts pixels over the whole
                        // image.
                        while (i + run < count && run < 128 &&
                               std::memcmp(pixel, pixels.data() + (i + run) * bytesPerPixel, bytesPerPixel) == 0)
                        {
                            ++run;
                        }
                        if (run > 1)
                        {
                            // The high bit marks a run and the low bits hold its length less one:
                            // three equal pixels give 0x82 and one stored pixel.
                            file.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                            file.insert(file.end(), pixel, pixel + bytesPerPixel);
                        }
                        else
                        {
                            // A raw packet of one pixel. Unequal neighbours are not gathered, so
                            // each costs a header byte of its own.
                            file.push_back(0);
                            file.insert(file.end(), pixel, pixel + bytesPerPixel);
                        }
                        i += run;
                    }
                }
                seeds.push_back(file);
            }
        }
    }
    return seeds;
}

}

#endif
