#ifndef QYXMEDIA_MEDIAPICTURES_H
#define QYXMEDIA_MEDIAPICTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace QyxMedia
{

// A picture made at build time: rows top first, R G B [A] bytes, or one grey byte.
struct Picture
{
    Picture(int32_t width_, int32_t height_, int32_t channels_)
        : width(width_), height(height_), channels(channels_),
          pixels(static_cast<size_t>(width_) * height_ * channels_, 0)
    {
    }
    uint8_t* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
    // Channels in 0..1; alpha is used only by four-channel pictures.
    void Set(int32_t x, int32_t y, float r, float g, float b, float a = 1.0f);

    int32_t width, height, channels;
    std::vector<uint8_t> pixels;
};

// Value noise in [0, 1] that repeats every period lattice cells in both directions.
float TileNoise(float x, float y, int32_t period, uint32_t seed);
// Octaves of TileNoise, each twice as fine, weights halving; the sum is kept in [0, 1].
float TileFbm(float x, float y, int32_t period, int32_t octaves, uint32_t seed);

// Baseline JPEG (grey when the picture has one channel) and uncompressed 32-bit TGA with the
// TGA 2.0 footer.
bool WriteJpeg(const Picture& picture, const std::string& path, int quality);
bool WriteTga(const Picture& picture, const std::string& path);

struct PictureFile
{
    std::string name;  // as the scene names it, "Textures\\grass.jpg"
    Picture picture;
};

// Every picture of the lakeside scene, with its stored name; the extension says the format.
std::vector<PictureFile> MakeScenePictures();

}

#endif
