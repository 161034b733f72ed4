/*
 * Checks the conversions that bring data into the form a device takes: packed colours, 16-bit
 * indices, image rows, gamma ramps and raw float bits. The functions write to plain memory, so the
 * tests compare exact values, including bytes that have to stay as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/DevicePacking.h"
#include "scene/Image.h"

using namespace Qyx;

namespace
{

TEST(DevicePacking, ColoursAreClampedThenTruncated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        ColorRGBA color;
        uint32_t packed;
    };
    // The packed word holds alpha, red, green and blue from the highest byte down. Truncation
    // shows in 0.5 * 255 = 127.5, which becomes 7F and not 80, and in 0.999 * 255 = 254.7, which
    // becomes FE. NaN packs as 0.
    const Case cases[] = {
        {ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u},
        {ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f), 0xCC336699u},
        {ColorRGBA(0.999f, 0.001f, 0.0f, 0.0f), 0x00FE0000u},
        {ColorRGBA(2.0f, -1.0f, nan, 1.5f), 0xFFFF0000u},
        {ColorRGBA(-0.0f, 100.0f, -100.0f, -3.0f), 0x0000FF00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevicePacking::PackColor(c.color), c.packed) << std::hex << c.packed;
}

TEST(DevicePacking, IndicesKeepTheirLowSixteenBits)
{
    // Larger values wrap without an error: 70000 - 65536 = 4464, and -1 becomes 65535.
    const int32_t indices[] = {0, 65535, 65536, 70000, -1};
    uint16_t packed[5] = {};
    DevicePacking::PackIndices16(indices, 5, packed);
    EXPECT_EQ(packed[0], 0);
    EXPECT_EQ(packed[1], 65535);
    EXPECT_EQ(packed[2], 0);
    EXPECT_EQ(packed[3], 4464);
    EXPECT_EQ(packed[4], 65535);
}

TEST(DevicePacking, RgbImageRowsAreFlippedIntoBgrx)
{
    // Stored bottom row first: (1,2,3)(4,5,6), then (7,8,9)(10,11,12).
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A pitch wider than the row: the gap is left alone.
    const int32_t pitch = 12;
    std::vector<uint8_t> level(2 * pitch, 0xEE);
    ASSERT_TRUE(DevicePacking::CopyImageToLevel(pixels, 2, 2, IMAGE_FORMAT_RGB, level.data(), pitch));
    // Each row is 8 bytes of pixels and 4 of gap. The row stored last comes out first, with 7, 8,
    // 9 turned into 9, 8, 7 and 255 in the unused byte.
    const std::vector<uint8_t> expected = {9, 8, 7, 255, 12, 11, 10, 255, 0xEE, 0xEE, 0xEE, 0xEE,
                                           3, 2, 1, 255, 6, 5, 4, 255, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(level, expected);
}

TEST(DevicePacking, RgbaAndByteImages)
{
    const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> level(8, 0);
    ASSERT_TRUE(DevicePacking::CopyImageToLevel(rgba, 1, 2, IMAGE_FORMAT_RGBA, level.data(), 4));
    EXPECT_EQ(level, (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));

    const uint8_t bytes[] = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> alpha(2 * 4, 0);
    ASSERT_TRUE(DevicePacking::CopyImageToLevel(bytes, 3, 2, IMAGE_FORMAT_BYTE, alpha.data(), 4));
    // Three pixels in a pitch of 4 leave one byte per row, which keeps its initial 0.
    EXPECT_EQ(alpha, (std::vector<uint8_t>{40, 50, 60, 0, 10, 20, 30, 0}));
}

TEST(DevicePacking, ImagesThatCannotBeCopiedWriteNothing)
{
    const uint8_t pixels[12] = {};
    std::vector<uint8_t> level(16, 0xEE);
    EXPECT_FALSE(DevicePacking::CopyImageToLevel(pixels, 2, 2, IMAGE_FORMAT_DEPTH, level.data(), 8));
    EXPECT_FALSE(DevicePacking::CopyImageToLevel(nullptr, 2, 2, IMAGE_FORMAT_RGB, level.data(), 8));
    EXPECT_FALSE(DevicePacking::CopyImageToLevel(pixels, 0, 2, IMAGE_FORMAT_RGB, level.data(), 8));
    // A pitch shorter than a row would write past the level.
    EXPECT_FALSE(DevicePacking::CopyImageToLevel(pixels, 2, 2, IMAGE_FORMAT_RGB, level.data(), 4));
    EXPECT_EQ(level, std::vector<uint8_t>(16, 0xEE));
}

TEST(DevicePacking, GammaRampFollowsTheOffsetAndClamps)
{
    uint16_t ramp[DevicePacking::GAMMA_RAMP_SIZE];
    DevicePacking::GammaRamp(0, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[1], 256);
    EXPECT_EQ(ramp[255], 65280);

    // The expected entries follow i * 256 + offset * 200, held within 0 to 65535. For offset 100,
    // entry 177 is 45312 + 20000 = 65312, and entry 178 would be 65568, so it is clamped. For
    // -100, entry 78 would be -32 and becomes 0, and entry 79 is 224.
    DevicePacking::GammaRamp(100, ramp);
    EXPECT_EQ(ramp[0], 20000);
    EXPECT_EQ(ramp[177], 65312);
    EXPECT_EQ(ramp[178], 65535);
    EXPECT_EQ(ramp[255], 65535);

    DevicePacking::GammaRamp(-100, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[78], 0);
    EXPECT_EQ(ramp[79], 224);
    EXPECT_EQ(ramp[255], 45280);
}

TEST(DevicePacking, FloatBitsAreTheIeeePattern)
{
    EXPECT_EQ(DevicePacking::FloatBits(1.0f), 0x3F800000u);
    EXPECT_EQ(DevicePacking::FloatBits(0.0f), 0u);
}

}
