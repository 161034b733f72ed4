/*
 * Paints the scene's textures in memory and can write a picture out as a JPEG or an uncompressed
 * TGA. MakeScenePictures runs the painters and pairs each result with its stored name, without
 * writing a file itself. The painters loop over texels, shape a colour from noise, waves or
 * distances with Smooth as the soft threshold, and pass it to Picture::Set, where floats are
 * clamped and become bytes. The noise is layered: TileFbm sums octaves of TileNoise, which takes
 * its lattice values from Hash. Seeds are constants and no mutable state is shared, so the
 * painters don't depend on the order they run in.
 */
#include "tools/qyxscene/MediaPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "codecs/JpegLibrary.h"
#include "tools/qyxscene/Random.h"

namespace QyxMedia
{

namespace
{

const float PI = 3.14159265f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Smooth(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Components are nominally 0 to 1 but may overshoot while a colour is being mixed and scaled;
// nothing is clamped before Picture::Set.
struct Rgb
{
    float r, g, b;
};

Rgb MixRgb(const Rgb& a, const Rgb& b, float t) { return Rgb{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
Rgb ScaleRgb(const Rgb& a, float s) { return Rgb{a.r * s, a.g * s, a.b * s}; }

// Turns a lattice point into a repeatable pseudo-random value. The arithmetic relies on unsigned
// wrap-around, so the operands must stay uint32_t; signed overflow would be undefined.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}

// Stores one texel, clamping each component and rounding to the nearest byte: 0.5 becomes 127.5 +
// 0.5, so 128. A single-channel picture takes its value from r alone.
void Picture::Set(int32_t x, int32_t y, float r, float g, float b, float a)
{
    uint8_t* p = At(x, y);
    const float values[4] = {r, g, b, a};
    if (channels == 1)
    {
        p[0] = static_cast<uint8_t>(Clamp01(r) * 255.0f + 0.5f);
        return;
    }
    // With three channels the alpha argument is ignored. Only four values exist, so channels must
    // not exceed 4.
    for (int32_t i = 0; i < channels; ++i)
        p[i] = static_cast<uint8_t>(Clamp01(values[i]) * 255.0f + 0.5f);
}

// Value noise from 0 to 1 that repeats after period lattice cells on both axes. For a seamless
// texture, the picture's size divided by the texel scale must equal the period or a multiple of
// it: 512 texels at x / 64 span 8 cells, which suits a period of 8. The period must be positive.
float TileNoise(float x, float y, int32_t period, uint32_t seed)
{
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    // The second modulo brings negative coordinates back into range, as % keeps the sign in C++:
    // for a period of 8, -1 gives (-1 + 8) % 8 = 7. Cell 8 wraps to 0, which joins the right edge
    // to the left.
    auto corner = [&](int32_t cx, int32_t cy) {
        uint32_t wx = static_cast<uint32_t>(((cx % period) + period) % period);
        uint32_t wy = static_cast<uint32_t>(((cy % period) + period) % period);
        return (Hash(wx, wy, seed) & 0xFFFF) / 65535.0f;
    };
    // Easing the fractions flattens the slope at the lattice lines; plain linear weights would
    // show the cells as creases.
    float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    float a = Mix(corner(ix, iy), corner(ix + 1, iy), sx);
    float b = Mix(corner(ix, iy + 1), corner(ix + 1, iy + 1), sx);
    return Mix(a, b, sy);
}

// Adds octaves of finer and weaker noise. At least one octave is needed, or the final division is
// 0 / 0.
float TileFbm(float x, float y, int32_t period, int32_t octaves, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int32_t i = 0; i < octaves; ++i)
    {
        // A separate seed for each octave keeps the layers from repeating one another's lattice
        // values.
        sum += weight * TileNoise(x, y, period, seed + i * 17u);
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        // The period doubles along with the coordinates, so that every octave still repeats over
        // the same stretch of the picture.
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the weights used brings the sum back to 0 to 1; five octaves add up to only
    // 0.96875.
    return sum / total;
}

// Returns false if the file can't be opened or if closing it fails. An existing file at the path
// is overwritten.
bool WriteJpeg(const Picture& picture, const std::string& path, int quality)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.channels == 1 ? 1 : 3;
    info.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set first; the quality comes
    // afterwards because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row is repacked at a time, which drops the fourth channel of a picture with alpha, since
    // the encoder is given only one or three components.
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * info.input_components);
    while (info.next_scanline < info.image_height)
    {
        const uint8_t* source = &picture.pixels[static_cast<size_t>(info.next_scanline) * picture.width * picture.channels];
        for (int32_t x = 0; x < picture.width; ++x)
            for (int32_t c = 0; c < info.input_components; ++c)
                row[x * info.input_components + c] = source[x * picture.channels + c];
        JSAMPROW rows[1] = {row.data()};
        // This call advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the remaining compressed data, so it must come before the file is
    // closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

// Writes 32 bits per pixel whatever the source. The picture needs at least three channels, because
// p[1] and p[2] are read for each texel; without a fourth, alpha becomes 255.
bool WriteTga(const Picture& picture, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    uint8_t header[18] = {0};
    header[2] = 2;
    // Sizes are 16-bit, low byte first: a width of 256 is stored as 0, 1. Neither side may exceed
    // 65535.
    header[12] = static_cast<uint8_t>(picture.width & 0xFF);
    header[13] = static_cast<uint8_t>(picture.width >> 8);
    header[14] = static_cast<uint8_t>(picture.height & 0xFF);
    header[15] = static_cast<uint8_t>(picture.height >> 8);
    header[16] = 32;
    // Bottom row first, eight attribute bits.
    header[17] = 0x08;
    std::fwrite(header, 1, sizeof(header), out);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
    // Pictures keep their top row first, so the rows are walked backwards to match the bottom-left
    // origin declared in the header.
    for (int32_t y = picture.height - 1; y >= 0; --y)
    {
        const uint8_t* source = &picture.pixels[static_cast<size_t>(y) * picture.width * picture.channels];
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = source + x * picture.channels;
            // TGA stores the colour bytes as blue, green, red.
            row[x * 4 + 0] = p[2];
            row[x * 4 + 1] = p[1];
            row[x * 4 + 2] = p[0];
            row[x * 4 + 3] = picture.channels == 4 ? p[3] : 255;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // The first eight bytes stay zero, meaning no extension or developer area. The 18 bytes copied
    // are the 17 characters of the signature and its terminating zero, which the format requires.
    uint8_t footer[26] = {0};
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    std::fwrite(footer, 1, sizeof(footer), out);
    return std::fclose(out) == 0;
}

namespace
{

// The evening sky over 360 degrees of azimuth: u is the azimuth, rows run from the zenith
// down to the horizon at 90 % of the height and below it into haze.
Picture MakeSky(float sunAzimuth)
{
    Picture p(512, 256, 3);
    const Rgb zenith{0.10f, 0.13f, 0.32f}, middle{0.38f, 0.33f, 0.58f}, horizon{0.98f, 0.62f, 0.38f},
        farHorizon{0.62f, 0.48f, 0.62f}, sun{1.0f, 0.92f, 0.70f};
    for (int32_t y = 0; y < p.height; ++y)
    {
        float v = static_cast<float>(y) / (p.height - 1);
        // Row 0 gives 90 degrees, v = 0.9 gives the horizon at 0, and the last row ends at -10.
        float elevation = (1.0f - v / 0.9f) * 90.0f;
        for (int32_t x = 0; x < p.width; ++x)
        {
            // Dividing by the width, not the width less one, keeps the last column one step short
            // of a full turn, so the picture closes on itself without a doubled column.
            float azimuth = 2.0f * PI * x / p.width;
            // 1 in the sun's direction and 0 opposite it; the powers taken of it below narrow the
            // warm side.
            float towards = 0.5f + 0.5f * std::cos(azimuth - sunAzimuth);
            Rgb low = MixRgb(farHorizon, horizon, std::pow(towards, 2.0f));
            float h = Clamp01(elevation / 90.0f);
            // Both branches give the middle colour at h = 0.35, or 31.5 degrees, so no seam shows
            // where they meet.
            Rgb c = h < 0.35f ? MixRgb(low, middle, Smooth(0.0f, 0.35f, h)) : MixRgb(middle, zenith, Smooth(0.35f, 1.0f, h));
            // The glow round the sun, just above the horizon.
            float da = std::fabs(std::remainder(azimuth - sunAzimuth, 2.0f * PI)) * 57.3f;
            // The sun's centre is 6 degrees up. The azimuth difference above was wrapped to half a
            // turn either way, so the glow carries across the picture's left and right edges.
            float de = elevation - 6.0f;
            float d = std::sqrt(da * da + de * de);
            // The halo fades exponentially, to about 0.29 at 14 degrees from the centre. Within
            // 2.6 degrees the added 1 saturates the mix and gives a solid disc.
            float glow = std::exp(-d / 14.0f) * 0.8f + (d < 2.6f ? 1.0f : 0.0f);
            c = MixRgb(c, sun, Clamp01(glow));
            // Thin clouds, lit from below on the sun's side.
            if (elevation > 3.0f && elevation < 45.0f)
            {
                // 512 / 32 is 16 cells, equal to the period, so the clouds join up round the
                // horizon. Only the horizontal direction has to close.
                float n = TileFbm(x / 32.0f, y / 12.0f, 16, 5, 11u);
                float cloud = Smooth(0.55f, 0.75f, n) * Smooth(3.0f, 12.0f, elevation) * (1.0f - Smooth(30.0f, 45.0f, elevation));
                Rgb lit = MixRgb(Rgb{0.45f, 0.30f, 0.45f}, Rgb{1.0f, 0.55f, 0.35f}, std::pow(towards, 3.0f));
                c = MixRgb(c, lit, cloud * 0.85f);
            }
            if (elevation < 0.0f)
                c = MixRgb(c, Rgb{0.35f, 0.30f, 0.40f}, Clamp01(-elevation / 9.0f));
            p.Set(x, y, c.r, c.g, c.b);
        }
    }
    return p;
}

// All its noise layers repeat exactly over 512 texels, so the picture can be laid side by side.
// For example, the soil layer runs at 32 texels per cell with a period of 16.
Picture MakeGrass()
{
    Picture p(512, 512, 3);
    const Rgb dark{0.17f, 0.26f, 0.09f}, light{0.38f, 0.45f, 0.17f}, dry{0.48f, 0.42f, 0.22f}, soil{0.30f, 0.23f, 0.15f};
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float fx = x / 64.0f, fy = y / 64.0f;
            float broad = TileFbm(fx, fy, 8, 4, 3u);
            float fine = TileNoise(x / 2.0f, y / 2.0f, 256, 5u);
            float patch = TileFbm(fx * 0.5f, fy * 0.5f, 4, 3, 9u);
            Rgb c = MixRgb(dark, light, Smooth(0.3f, 0.7f, broad));
            c = MixRgb(c, dry, Smooth(0.6f, 0.8f, patch) * 0.6f);
            c = MixRgb(c, soil, Smooth(0.62f, 0.75f, TileFbm(fx * 2, fy * 2, 16, 3, 21u)) * 0.5f);
            c = ScaleRgb(c, 0.8f + 0.4f * fine);
            p.Set(x, y, c.r, c.g, c.b);
        }
    return p;
}

// A band of distant hills: only colour, the silhouette is the geometry's.
Picture MakeHills()
{
    Picture p(256, 128, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float v = static_cast<float>(y) / p.height;
            float n = TileFbm(x / 16.0f, y / 16.0f, 16, 4, 31u);
            Rgb top{0.16f, 0.14f, 0.26f}, bottom{0.07f, 0.09f, 0.12f};
            Rgb c = ScaleRgb(MixRgb(top, bottom, v), 0.8f + 0.4f * n);
            p.Set(x, y, c.r, c.g, c.b);
        }
    return p;
}

// Cells much taller than wide draw the noise out into vertical streaks.
Picture MakeBark()
{
    Picture p(128, 256, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float streak = TileFbm(x / 6.0f, y / 48.0f, 21, 4, 41u);
            // Noise below 0.25 counts as a full crack and cuts the brightness to 0.45; from 0.4 up
            // the bark is untouched.
            float crack = Smooth(0.25f, 0.4f, TileNoise(x / 5.0f, y / 30.0f, 25, 43u));
            float k = (0.55f + 0.6f * streak) * (0.45f + 0.55f * crack);
            p.Set(x, y, 0.36f * k, 0.26f * k, 0.18f * k);
        }
    return p;
}

// Leaves or needles round the centre of a square, clear (alpha 0) between them.
Picture MakeFoliage(uint32_t seed, const Rgb& base, int32_t count, float size, bool needles)
{
    Picture p(256, 256, 4);
    Random random(seed);
    std::vector<float> alpha(256 * 256, 0.0f);
    // Clear texels start with the base colour as well, so that filtering across a leaf's edge
    // doesn't blend in an unrelated colour.
    std::vector<Rgb> colour(256 * 256, base);
    for (int32_t i = 0; i < count; ++i)
    {
        // The square root evens out the spread over the disc: for uniform draws from 0 to 1, a
        // quarter fall below 0.25 and land within radius 55, which is a quarter of the area. Each
        // leaf takes five draws in a fixed order, so adding or moving one changes every later
        // leaf.
        float a = random.Next() * 2.0f * PI, r = std::sqrt(random.Next()) * 110.0f;
        float cx = 128.0f + std::cos(a) * r, cy = 128.0f + std::sin(a) * r * 0.9f;
        float turn = random.Next() * PI, shade = 0.65f + 0.5f * random.Next();
        float length = size * (0.7f + 0.6f * random.Next()), width = needles ? 1.2f : length * 0.45f;
        float ca = std::cos(turn), sa = std::sin(turn);
        // The square searched must hold the ellipse at any turn. The length is its longer
        // half-axis, and the extra 2 covers truncation.
        int32_t reach = static_cast<int32_t>(length) + 2;
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx)
            {
                int32_t x = static_cast<int32_t>(cx) + dx, y = static_cast<int32_t>(cy) + dy;
                if (x < 0 || y < 0 || x >= 256 || y >= 256)
                    continue;
                // Rotates the offset into the leaf's own axes, u along it and v across; e is then
                // at most 1 inside the ellipse.
                float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                float e = (u * u) / (length * length) + (v * v) / (width * width);
                if (e > 1.0f)
                    continue;
                // Later leaves simply overwrite earlier ones, so the loop's order decides which
                // lies on top.
                alpha[y * 256 + x] = 1.0f;
                float vein = needles ? 1.0f : 0.85f + 0.15f * std::fabs(v) / width;
                colour[y * 256 + x] = ScaleRgb(base, shade * vein * (1.0f - 0.25f * e));
            }
    }
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
        {
            const Rgb& c = colour[y * 256 + x];
            p.Set(x, y, c.r, c.g, c.b, alpha[y * 256 + x]);
        }
    return p;
}

// Blades that grow from the bottom edge.
Picture MakeGrassBlades()
{
    Picture p(128, 128, 4);
    Random random(77u);
    for (int32_t i = 0; i < 70; ++i)
    {
        float root = 4.0f + random.Next() * 120.0f, height = 50.0f + random.Next() * 76.0f;
        float lean = (random.Next() - 0.5f) * 40.0f, width = 1.5f + random.Next() * 2.0f;
        float shade = 0.6f + 0.5f * random.Next();
        Rgb c = MixRgb(Rgb{0.22f, 0.36f, 0.10f}, Rgb{0.55f, 0.55f, 0.22f}, random.Next() * 0.6f);
        for (int32_t y = 0; y < 128; ++y)
        {
            // 0 at the bottom row and 1 at the blade's tip; rows above the tip are skipped.
            float t = (127.0f - y) / height;
            if (t > 1.0f)
                continue;
            // The squared term keeps the root upright and bends mostly the upper part: a lean of
            // 20 shifts the blade by 5 texels at half height. The width tapers to nothing at the
            // tip.
            float centre = root + lean * t * t, half = width * (1.0f - t);
            for (int32_t x = static_cast<int32_t>(centre - half - 1); x <= static_cast<int32_t>(centre + half + 1); ++x)
            {
                // The 0.3 of slack helps the thin end of a blade still catch texel centres. Blades
                // that lean past a side are cut off there.
                if (x < 0 || x >= 128 || std::fabs(x - centre) > half + 0.3f)
                    continue;
                float k = shade * (0.6f + 0.4f * t);
                p.Set(x, y, c.r * k, c.g * k, c.b * k, 1.0f);
            }
        }
    }
    return p;
}

Picture MakeRock()
{
    Picture p(256, 256, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float n = TileFbm(x / 32.0f, y / 32.0f, 8, 5, 51u);
            float lichen = Smooth(0.62f, 0.72f, TileFbm(x / 24.0f, y / 24.0f, 11, 3, 53u));
            Rgb c = ScaleRgb(Rgb{0.45f, 0.44f, 0.42f}, 0.6f + 0.6f * n);
            c = MixRgb(c, Rgb{0.42f, 0.46f, 0.25f}, lichen * 0.7f);
            p.Set(x, y, c.r, c.g, c.b);
        }
    return p;
}

// Makes a single-channel relief, optionally with masonry pressed into it. The scale should divide
// 256 so that the noise tiles, as 32 gives a period of 8; above 256 the period would become 0 and
// the modulo in TileNoise would fail.
Picture MakeHeight(uint32_t seed, float scale, bool cells)
{
    Picture p(256, 256, 1);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float h = TileFbm(x / scale, y / scale, static_cast<int32_t>(256 / scale), 5, seed);
            if (cells)
            {
                // Stones in mortar: rows of blocks with darker joints.
                int32_t row = y / 32;
                // Blocks are 48 by 32 texels, with odd rows shifted by half a block.
                float bx = std::fmod(x + (row % 2) * 24.0f, 48.0f), by = std::fmod(static_cast<float>(y), 32.0f);
                float joint = std::min(std::min(bx, 48.0f - bx), std::min(by, 32.0f - by));
                // The distance to the nearest block edge sets the height: at x = 24, y = 16 it is
                // 16, well past the 5-texel ramp, so the stone is at full height. At x = 24, y =
                // 32 the shifted row puts an edge there, and the joint is at its lowest.
                h = 0.3f * h + 0.7f * Smooth(0.0f, 5.0f, joint);
            }
            p.Set(x, y, h, h, h);
        }
    return p;
}

Picture MakeLogs()
{
    Picture p(256, 256, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float t = std::fmod(static_cast<float>(y), 32.0f) / 32.0f;
            // The profile of a half cylinder, 0 at a log's edge and 1 in its middle. The max keeps
            // rounding from passing a negative number to sqrt.
            float round = std::sqrt(std::max(0.0f, 1.0f - (2.0f * t - 1.0f) * (2.0f * t - 1.0f)));
            // A seed for each 32-texel row gives every log its own grain.
            float grain = TileFbm(x / 40.0f, y / 3.0f, 6, 4, 61u + static_cast<uint32_t>(y / 32));
            float k = (0.25f + 0.75f * round) * (0.7f + 0.5f * grain);
            p.Set(x, y, 0.50f * k, 0.34f * k, 0.20f * k);
        }
    return p;
}

Picture MakeStone()
{
    Picture p(256, 256, 3);
    // The same seed, scale and cells as stonebump.jpg in MakeScenePictures, so that the painted
    // joints lie exactly over those in the relief. Change both together.
    Picture h = MakeHeight(71u, 32.0f, true);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float k = 0.45f + 0.55f * h.At(x, y)[0] / 255.0f;
            float tint = TileNoise(x / 48.0f, y / 32.0f, 5, 73u);
            p.Set(x, y, (0.50f + 0.1f * tint) * k, 0.46f * k, (0.42f - 0.05f * tint) * k);
        }
    return p;
}

Picture MakeShingles()
{
    Picture p(256, 256, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            int32_t row = y / 21;
            float bx = std::fmod(x + (row % 2) * 16.0f, 32.0f);
            // Climbs from 0 down each row, which leaves a shingle at half brightness along its
            // upper edge and lightest at its lower one.
            float by = std::fmod(static_cast<float>(y), 21.0f) / 21.0f;
            float edge = Smooth(0.0f, 2.0f, std::min(bx, 32.0f - bx));
            float n = TileFbm(x / 16.0f, y / 16.0f, 16, 3, 81u + row);
            float k = (0.5f + 0.5f * by) * (0.5f + 0.5f * edge) * (0.75f + 0.4f * n);
            p.Set(x, y, 0.36f * k, 0.22f * k, 0.20f * k);
        }
    return p;
}

Picture MakePlanks()
{
    Picture p(256, 256, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            int32_t plank = x / 32;
            float bx = std::fmod(static_cast<float>(x), 32.0f);
            float gap = Smooth(0.0f, 2.5f, std::min(bx, 32.0f - bx));
            // Cells 4 texels wide and 64 tall run the grain along the plank, and the plank's
            // number in the seed breaks it at each gap.
            float grain = TileFbm(x / 4.0f, y / 64.0f, 64, 4, 91u + plank);
            float k = (0.35f + 0.65f * gap) * (0.6f + 0.5f * grain);
            p.Set(x, y, 0.45f * k, 0.36f * k, 0.26f * k);
        }
    return p;
}

// Soft light on the cabin's walls: darker towards the ground and in the corners, warm where
// the lamp shines through the window.
Picture MakeCabinLight()
{
    Picture p(128, 128, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            // Dividing by 127 makes the last texel exactly 1, so both edges of the wall get the
            // full corner shade.
            float u = x / 127.0f, v = y / 127.0f;
            float ground = 0.55f + 0.45f * Smooth(1.0f, 0.55f, v);
            float corner = 0.7f + 0.3f * Smooth(0.0f, 0.18f, std::min(u, 1.0f - u));
            float du = u - 0.5f, dv = v - 0.45f;
            // A round falloff centred slightly above the middle; it drops to about 0.37 where the
            // squared distance is 0.05, some 0.22 of the picture's width.
            float lamp = std::exp(-(du * du + dv * dv) / 0.05f);
            float k = ground * corner;
            // Red gains most from the lamp and blue least, hence the warm tint. Near the centre
            // the sums pass 1 and rely on the clamp in Set.
            p.Set(x, y, k + 0.55f * lamp, k * 0.95f + 0.35f * lamp, k * 0.9f + 0.1f * lamp);
        }
    return p;
}

// Calm water at dusk: the evening sky's colours in long, slow ripples, mostly opaque.
Picture MakeWater()
{
    Picture p(256, 256, 4);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            // Cells twice as wide as tall stretch the ripples sideways. With a period of 4 the
            // pattern fits once across the picture and twice down it, so it tiles both ways.
            float ripple = TileFbm(x / 64.0f, y / 32.0f, 4, 5, 101u);
            float glint = Smooth(0.8f, 0.9f, TileFbm(x / 12.0f, y / 6.0f, 21, 2, 103u)) * 0.3f;
            Rgb c = MixRgb(Rgb{0.17f, 0.18f, 0.33f}, Rgb{0.36f, 0.31f, 0.48f}, Smooth(0.25f, 0.75f, ripple));
            c = MixRgb(c, Rgb{0.95f, 0.62f, 0.42f}, glint);
            p.Set(x, y, c.r, c.g, c.b, 0.8f + 0.1f * ripple);
        }
    return p;
}

Picture MakeFeathers()
{
    Picture p(128, 128, 3);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
        {
            float v = y / 127.0f;
            // The noise shifts the sine's phase by up to 3 radians, which makes the bars waver
            // instead of running straight.
            float bars = 0.5f + 0.5f * std::sin(x * 0.6f + TileNoise(x / 8.0f, y / 8.0f, 16, 111u) * 3.0f);
            // Dark in the upper part, turning pale between v = 0.55 and 0.7.
            Rgb c = MixRgb(Rgb{0.12f, 0.12f, 0.12f}, Rgb{0.85f, 0.85f, 0.82f}, Smooth(0.55f, 0.7f, v) * 0.8f);
            c = ScaleRgb(c, 0.8f + 0.3f * bars);
            p.Set(x, y, c.r, c.g, c.b);
        }
    return p;
}

}

std::vector<PictureFile> MakeScenePictures()
{
    // The sun stands low in the south-west of the lake (see the scene's light).
    const float sunAzimuth = std::atan2(0.55f, -1.0f);
    // The four-channel pictures, needles, leaves, blades and water, have .tga names because JPEG
    // would lose their alpha; the .jpg entries have one or three channels. With the azimuth above,
    // about 151 degrees, the sun in sky.jpg sits near column 215, row 214.
    std::vector<PictureFile> files;
    files.push_back({"Textures\\sky.jpg", MakeSky(sunAzimuth)});
    files.push_back({"Textures\\grass.jpg", MakeGrass()});
    files.push_back({"Textures\\hills.jpg", MakeHills()});
    files.push_back({"Textures\\bark.jpg", MakeBark()});
    files.push_back({"Textures\\needles.tga", MakeFoliage(201u, Rgb{0.16f, 0.30f, 0.16f}, 900, 14.0f, true)});
    files.push_back({"Textures\\leaves.tga", MakeFoliage(202u, Rgb{0.30f, 0.42f, 0.14f}, 420, 9.0f, false)});
    files.push_back({"Textures\\blades.tga", MakeGrassBlades()});
    files.push_back({"Textures\\rock.jpg", MakeRock()});
    files.push_back({"Textures\\rockbump.jpg", MakeHeight(57u, 32.0f, false)});
    files.push_back({"Textures\\stone.jpg", MakeStone()});
    files.push_back({"Textures\\stonebump.jpg", MakeHeight(71u, 32.0f, true)});
    files.push_back({"Textures\\logs.jpg", MakeLogs()});
    files.push_back({"Textures\\cabinlight.jpg", MakeCabinLight()});
    files.push_back({"Textures\\shingles.jpg", MakeShingles()});
    files.push_back({"Textures\\planks.jpg", MakePlanks()});
    files.push_back({"Textures\\water.tga", MakeWater()});
    files.push_back({"Textures\\ripples.jpg", MakeHeight(131u, 64.0f, false)});
    files.push_back({"Textures\\feathers.jpg", MakeFeathers()});
    return files;
}

}
