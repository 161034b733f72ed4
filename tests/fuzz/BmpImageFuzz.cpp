/*
 * Fuzzes the BMP codec's Load; at start-up it encodes small images as seeds, which WriteSeeds
 * stores only on request.
 */
#include "codecs/BMPImageCodec.h"
#include "codecs/BmpFormat.h"
#include "tests/fuzz/ImageFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<QyxFuzz::Bytes> seeds;
    // At three bytes a pixel these widths give rows of 3, 6, 9 and 15 bytes, so BMP's four-byte
    // alignment needs 1, 2, 3 and 1 padding bytes.
    for (int32_t width : {1, 2, 3, 5})
    {
        for (int32_t format : {0, 2})
        {
            QyxFuzz::Bytes pixels = QyxFuzz::Pattern(width * 3 * 3, static_cast<uint32_t>(width));
            Qyx::Stream stream(0, 1024);
            Qyx::BmpFormat::Encode(pixels.data(), format, width, 3, stream);
            seeds.push_back(QyxFuzz::StreamBytes(stream));
        }
    }
    QyxFuzz::WriteSeeds(seeds, "bmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QyxFuzz::LoadImageFile<Qyx::BMPImageCodec, Qyx::Image>(data, size, "fuzz.bmp");
    return 0;
}
