/*
 * Fuzzes the cube image codec's Load into a volume image, with seeds from the cube encoder and
 * from TGA files joined together.
 */
#include "codecs/CUBEImageCodec.h"
#include "codecs/CubeFormat.h"
#include "scene/VolumeImage.h"
#include "tests/fuzz/TgaImageFuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<QyxFuzz::Bytes> seeds;
    for (int32_t format : {0, 1})
    {
        // Six 2x2 faces take 72 bytes at three bytes a pixel, or 96 at four.
        QyxFuzz::Bytes pixels = QyxFuzz::Pattern(2 * 2 * 6 * (format == 0 ? 3 : 4), static_cast<uint32_t>(format));
        Qyx::Stream stream(0, 1024);
        Qyx::CubeFormat::Encode(pixels.data(), format, 2, 2, 6, stream);
        seeds.push_back(QyxFuzz::StreamBytes(stream));
    }
    // Six run-length faces.
    QyxFuzz::Bytes face = QyxFuzz::MakeTgaSeeds()[1];
    // The same TGA file six times end to end makes one seed, one copy per face.
    QyxFuzz::Bytes six;
    for (int i = 0; i < 6; ++i)
        six.insert(six.end(), face.begin(), face.end());
    seeds.push_back(six);
    QyxFuzz::WriteSeeds(seeds, "cube");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QyxFuzz::LoadImageFile<Qyx::CUBEImageCodec, Qyx::VolumeImage>(data, size, "fuzz.cube");
    return 0;
}
