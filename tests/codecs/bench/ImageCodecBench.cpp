// Decoding speed of the image codecs: a 1920x1080 colour JPEG and a 2048x2048 TGA, decoded
// in-process through the codecs' Load from memory files, in megapixels per second; the JPEG
// also through libjpeg-turbo's tjbench, run on the same file in the same run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/JPGImageCodec.h"
#include "codecs/JpegFormat.h"
#include "codecs/JpegLibrary.h"
#include "codecs/PixelBlock.h"
#include "codecs/TGAImageCodec.h"
#include "codecs/TgaFormat.h"
#include "core/MemoryFile.h"
#include "core/Pointer.h"
#include "core/Stream.h"
#include "scene/Image.h"

using namespace Qyx;

namespace
{

typedef std::vector<uint8_t> Bytes;

// A photograph-like picture: smooth shading, edges and fine noise.
Bytes MakePicture(int32_t width, int32_t height, int32_t components)
{
    // The picture depends on nothing but its size: the noise starts from a fixed seed, so each run
    // of the benchmark decodes the same pixels and timings can be compared.
    Bytes pixels(static_cast<size_t>(width) * height * components);
    uint32_t noise = 1;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // shade stays between 0.05 and 0.95, so no value can fall below zero; just the upper
            // end needs a clamp.
            double shade = 0.5 + 0.25 * std::sin(x * 0.011) + 0.2 * std::cos(y * 0.017 + x * 0.003);
            // Cells of 97 by 61 pixels; those whose column and row numbers add up to a multiple of
            // 4 are brightened by 50, which gives diagonal steps of hard edges.
            bool edge = ((x / 97) + (y / 61)) % 4 == 0;
            for (int32_t c = 0; c < components; ++c)
            {
                // Unsigned arithmetic wraps by definition, so the generator needs no masking. The
                // noise below is taken from the high bits, which vary better than the low ones in
                // such a generator, and adds 0 to 7.
                noise = noise * 1664525u + 1013904223u;
                // Component 3 is scaled by 1.2, so a bright spot can reach 255 * 0.95 * 1.2 + 50 +
                // 7, about 347; without the clamp the cast to a byte would be undefined.
                double value = 255.0 * shade * (0.6 + 0.2 * c) + (edge ? 50.0 : 0.0) + ((noise >> 28) & 7);
                if (value > 255.0)
                    value = 255.0;
                pixels[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(value);
            }
        }
    }
    return pixels;
}

Bytes EncodeJpeg(const Bytes& topDown, int32_t width, int32_t height, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The standard error manager ends the process on a fatal error, so there is no failure path
    // here to release the buffer or the compressor.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the output and may replace it as it grows, so buffer and size are to
    // be read after jpeg_finish_compress and not before.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, which must be set first; they would
    // also overwrite a quality chosen earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and selects the
    // next source row.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(topDown.data() + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination's buffer survives jpeg_destroy_compress and belongs to the caller: it
    // is copied, then released with free because the library allocated it with malloc.
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// Gives the file its own copy of the bytes, so the vector may change or go away. The caller owns
// the returned object; main deletes the three it makes after the last measurement.
MemoryFile* MakeMemoryFile(const char* name, const Bytes& bytes)
{
    MemoryFile* file = new MemoryFile(String(name));
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
    return file;
}

// Times are in seconds; Report turns them into milliseconds.
struct Timing
{
    double best = 0.0;
    double mean = 0.0;
    int runs = 0;
};

// Runs the step again and again for at least the given time; seconds per run.
template <typename Step>
Timing TimeRuns(Step step, double seconds)
{
    typedef std::chrono::steady_clock Clock;
    Timing timing;
    // Larger than any real run, so the first measured run replaces it.
    timing.best = 1e30;
    double total = 0.0;
    // One run before the clock starts.
    if (step() != 0)
    {
        std::printf("decoding failed\n");
        std::exit(1);
    }
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Slow steps still get three runs: with 1 s per run and a limit of 0.5 s the loop goes on
    // until the third. That also keeps the division for the mean away from zero runs.
    while (Clock::now() < end || timing.runs < 3)
    {
        Clock::time_point start = Clock::now();
        int result = step();
        // The clock is read before the result is checked, so the check is not part of the time. A
        // step returns 0 for success; anything else ends the whole benchmark, as a failed decode
        // would give a meaningless speed.
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (result != 0)
        {
            std::printf("decoding failed\n");
            std::exit(1);
        }
        total += elapsed;
        ++timing.runs;
        if (elapsed < timing.best)
            timing.best = elapsed;
    }
    timing.mean = total / timing.runs;
    return timing;
}

// The codec's Load: the memory file's open, the decoding, the image's new buffer.
Timing TimeLoads(ImageCodec& codec, File* file, double seconds)
{
    // A new Image is made and let go within each step, so its allocation and release count towards
    // the load time. The same file object is loaded again each time, so Load has to work on a file
    // that was read before.
    return TimeRuns([&codec, file]() {
        Pointer<Image> image = new Image;
        return codec.Load(file, image);
    }, seconds);
}

// The decoder alone, over bytes already in memory.
template <typename Decode>
Timing TimeDecodes(Decode decode, const Bytes& bytes, double seconds)
{
    // Capturing bytes by reference is enough, since TimeRuns finishes all its runs before it
    // returns. The block is fresh in each run, so no run can reuse the pixel memory of the one
    // before.
    return TimeRuns([decode, &bytes]() {
        PixelBlock block;
        return decode(bytes.data(), static_cast<uint32_t>(bytes.size()), String("bench"), block);
    }, seconds);
}

// Speed comes from the best run: 2.0736 megapixels in 10 ms print as 207.4 Mpixel/s.
void Report(const char* what, const Timing& timing, double megapixels)
{
    std::printf("%-34s %8.2f ms best %8.2f ms mean %8.1f Mpixel/s (best) %5d runs\n", what, 1000.0 * timing.best,
        1000.0 * timing.mean, megapixels / timing.best, timing.runs);
}

// tjbench's decompression throughput for the file, or 0 when it cannot be run.
double RunTjbench(const std::string& path, double seconds, double& framesPerSecond)
{
    framesPerSecond = 0.0;
#ifdef _WIN32
    (void)path;
    (void)seconds;
    return 0.0;
#else
    char command[1024];
    // Error output is merged into the pipe, so a shell message about a missing tjbench is read and
    // ignored here instead of landing among the results.
    std::snprintf(command, sizeof(command), "tjbench '%s' -benchtime %.1f -warmup 1 2>&1", path.c_str(), seconds);
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return 0.0;
    double throughput = 0.0;
    char line[512];
    // Lines without either label are skipped, and a later match replaces an earlier one. If
    // nothing matches, both results stay 0, which main takes as "not available".
    while (std::fgets(line, sizeof(line), pipe))
    {
        const char* at = std::strstr(line, "Frame rate:");
        if (at)
            framesPerSecond = std::atof(at + std::strlen("Frame rate:"));
        at = std::strstr(line, "Throughput:");
        if (at)
            throughput = std::atof(at + std::strlen("Throughput:"));
    }
    pclose(pipe);
    return throughput;
#endif
}

}

int main(int argc, char** argv)
{
    // atof gives 0 for text that is no number, so such an argument falls back to 3 seconds just as
    // zero or a negative one does.
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (seconds <= 0.0)
        seconds = 3.0;

    // JPEG: 1920x1080 colour, quality 90, the library's default 2x2 chroma subsampling.
    const int32_t jpegWidth = 1920;
    const int32_t jpegHeight = 1080;
    Bytes jpeg = EncodeJpeg(MakePicture(jpegWidth, jpegHeight, 3), jpegWidth, jpegHeight, 90);
    std::string jpegPath = "image_codec_bench.jpg";
    // tjbench is a separate process and needs the JPEG on disk; the codecs read it from memory. If
    // the file cannot be created, the codec measurements still run.
    FILE* out = std::fopen(jpegPath.c_str(), "wb");
    if (out)
    {
        std::fwrite(jpeg.data(), 1, jpeg.size(), out);
        std::fclose(out);
    }

    // TGA: 2048x2048, 32 bits, type 2 with descriptor 0x08 (the kind the scene ships), and
    // the codec's own saved kind (24 bits, top row first).
    const int32_t tgaEdge = 2048;
    Bytes tga32(TgaFormat::HEADER_SIZE, 0);
    tga32[2] = TgaFormat::TYPE_RAW;
    // Width and height are stored low byte first: 2048 is 0x0800, so the bytes are 0x00 and 0x08.
    tga32[12] = tgaEdge & 0xFF;
    tga32[13] = tgaEdge >> 8;
    tga32[14] = tgaEdge & 0xFF;
    tga32[15] = tgaEdge >> 8;
    tga32[16] = 32;
    // The low four bits give 8 alpha bits per pixel; bit 0x20 is clear, which means the bottom row
    // comes first.
    tga32[17] = 0x08;
    Bytes pixels32 = MakePicture(tgaEdge, tgaEdge, 4);
    tga32.insert(tga32.end(), pixels32.begin(), pixels32.end());
    // Sized for header and pixels up front, because EncodeImage gets a bare pointer and cannot
    // grow the vector.
    Bytes tga24(TgaFormat::HEADER_SIZE + static_cast<size_t>(tgaEdge) * tgaEdge * 3);
    Bytes pixels24 = MakePicture(tgaEdge, tgaEdge, 3);
    TgaFormat::EncodeImage(pixels24.data(), 0, tgaEdge, tgaEdge, tga24.data());

    MemoryFile* jpegFile = MakeMemoryFile("bench.jpg", jpeg);
    MemoryFile* tga32File = MakeMemoryFile("bench32.tga", tga32);
    MemoryFile* tga24File = MakeMemoryFile("bench24.tga", tga24);
    Pointer<JPGImageCodec> jpegCodec = new JPGImageCodec;
    Pointer<TGAImageCodec> tgaCodec = new TGAImageCodec;

    // The integer products, 2,073,600 here and 4,194,304 for the TGA, fit in 32 bits; dividing by
    // 1e6 makes them fractional.
    double jpegMegapixels = jpegWidth * jpegHeight / 1e6;
    double tgaMegapixels = tgaEdge * tgaEdge / 1e6;
    std::printf("JPEG %dx%d, %zu bytes; TGA %dx%d; %.1f s per measurement\n", jpegWidth, jpegHeight, jpeg.size(),
        tgaEdge, tgaEdge, seconds);
    Timing jpegTiming = TimeLoads(*jpegCodec, jpegFile, seconds);
    Report("JPGImageCodec::Load", jpegTiming, jpegMegapixels);
    Report("  JpegFormat::Decode alone", TimeDecodes(&JpegFormat::Decode, jpeg, seconds), jpegMegapixels);
    Timing tga32Load = TimeLoads(*tgaCodec, tga32File, seconds);
    Report("TGAImageCodec::Load 32-bit bottom", tga32Load, tgaMegapixels);
    Timing tga32Decode = TimeDecodes(&TgaFormat::Decode, tga32, seconds);
    Report("  TgaFormat::Decode alone", tga32Decode, tgaMegapixels);
    Timing tga24Load = TimeLoads(*tgaCodec, tga24File, seconds);
    Report("TGAImageCodec::Load 24-bit top", tga24Load, tgaMegapixels);
    Timing tga24Decode = TimeDecodes(&TgaFormat::Decode, tga24, seconds);
    Report("  TgaFormat::Decode alone", tga24Decode, tgaMegapixels);
    // Shows what Load costs beyond pure decoding: a load of 6 ms over a decode of 4 ms gives 1.50,
    // the limit named in the text.
    std::printf("TGA load / decode time: 32-bit bottom %.2f, 24-bit top %.2f (best); target at most 1.50\n",
        tga32Load.best / tga32Decode.best, tga24Load.best / tga24Decode.best);

    double framesPerSecond = 0.0;
    double throughput = RunTjbench(jpegPath, seconds, framesPerSecond);
    if (throughput > 0.0 && framesPerSecond > 0.0)
    {
        // tjbench reports an average rate, so 100 frames per second become 10 ms per frame.
        // Dividing by this time needs the check above that the rate is not zero.
        double tjbenchTime = 1.0 / framesPerSecond;
        std::printf("%-34s %8.2f ms mean %28.1f Mpixel/s\n", "tjbench (same file)", 1000.0 * tjbenchTime, throughput);
        std::printf("codec / tjbench decode time: %.2f (best), %.2f (mean); target at most 1.30\n",
            jpegTiming.best / tjbenchTime, jpegTiming.mean / tjbenchTime);
    }
    else
    {
        std::printf("tjbench not available: no comparison\n");
    }

    delete jpegFile;
    delete tga32File;
    delete tga24File;
    // The JPEG has to stay on disk until tjbench has run.
    std::remove(jpegPath.c_str());
    return 0;
}
