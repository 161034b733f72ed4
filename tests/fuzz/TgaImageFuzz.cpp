/*
 * Hands each fuzzer input to the TGA codec as an image file, after writing the seed files at
 * startup.
 */
#include "codecs/TGAImageCodec.h"
#include "tests/fuzz/TgaImageFuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QyxFuzz::WriteSeeds(QyxFuzz::MakeTgaSeeds(), "tga");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QyxFuzz::LoadImageFile<Qyx::TGAImageCodec, Qyx::Image>(data, size, "fuzz.tga");
    return 0;
}
