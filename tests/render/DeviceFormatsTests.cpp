/*
 * Pins down the tables that turn the engine's settings into device numbers and back: back buffer
 * and depth formats, sample counts, texture and index formats, shader versions and primitive
 * kinds. The functions called here need no device, so the tests pass in plain values and compare
 * the answers, several of them through a local table of cases. Input that has no entry gets a
 * defined answer too, and those answers are checked beside the ordinary ones.
 */
#include <gtest/gtest.h>

#include "render/DeviceCapsMapping.h"
#include "render/DeviceFormats.h"
#include "render/DevicePrimitives.h"
#include "scene/GeometryNode.h"
#include "scene/Image.h"

using namespace Qyx;

namespace
{

// Only the three bit depths are set, because they are what decides the format.
VideoMode Mode(int32_t colorBits, int32_t greenBits, int32_t alphaBits)
{
    VideoMode mode;
    mode.colorBits = colorBits;
    mode.greenBits = greenBits;
    mode.alphaBits = alphaBits;
    return mode;
}

TEST(DeviceFormats, EveryCandidateTurnsBackIntoTheFormatsItCameFrom)
{
    // The round trip would fail if two formats in the list had the same bit depths, because a
    // lookup by depths can return only one of them.
    for (uint32_t format : DeviceFormats::BACK_BUFFER_FORMATS)
    {
        VideoMode mode;
        ASSERT_TRUE(DeviceFormats::GetBackBufferBits(format, mode.colorBits, mode.greenBits, mode.alphaBits));
        EXPECT_EQ(DeviceFormats::BackBufferFormat(mode), format) << format;
    }
    for (uint32_t format : DeviceFormats::DEPTH_STENCIL_FORMATS)
    {
        // Starting at -1 keeps an output that was never written from passing for a real depth.
        int32_t depth = -1;
        int32_t stencil = -1;
        ASSERT_TRUE(DeviceFormats::GetDepthStencilBits(format, depth, stencil));
        EXPECT_EQ(DeviceFormats::DepthStencilFormat(depth, stencil), format) << format;
    }
}

TEST(DeviceFormats, BackBufferAndDisplayFormatsOfEachMode)
{
    struct Case
    {
        int32_t colorBits, greenBits, alphaBits;
        uint32_t backBuffer, display;
    };
    // Green bits separate the two 16-bit layouts: 5 gives X1R5G5B5 and 6 gives R5G6B5. The display
    // format drops the alpha, so A1R5G5B5 is shown on X1R5G5B5, while A2R10G10B10 is its own
    // display format. All three numbers must match one entry: 32 bits with 1 bit of alpha is
    // unknown, although 32 with 0 or 8 is not.
    const Case cases[] = {
        {16, 5, 0, DFMT_X1R5G5B5, DFMT_X1R5G5B5},
        {16, 6, 0, DFMT_R5G6B5, DFMT_R5G6B5},
        {16, 5, 1, DFMT_A1R5G5B5, DFMT_X1R5G5B5},
        {32, 8, 0, DFMT_X8R8G8B8, DFMT_X8R8G8B8},
        {32, 8, 8, DFMT_A8R8G8B8, DFMT_X8R8G8B8},
        {32, 10, 2, DFMT_A2R10G10B10, DFMT_A2R10G10B10},
        {24, 8, 0, DFMT_UNKNOWN, DFMT_UNKNOWN},
        {16, 5, 8, DFMT_UNKNOWN, DFMT_UNKNOWN},
        {32, 8, 1, DFMT_UNKNOWN, DFMT_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        VideoMode mode = Mode(c.colorBits, c.greenBits, c.alphaBits);
        EXPECT_EQ(DeviceFormats::BackBufferFormat(mode), c.backBuffer) << c.colorBits << "/" << c.alphaBits;
        EXPECT_EQ(DeviceFormats::DisplayFormat(mode), c.display) << c.colorBits << "/" << c.alphaBits;
    }
}

TEST(DeviceFormats, DepthStencilFormatOutsideTheTableIsUnknown)
{
    EXPECT_EQ(DeviceFormats::DepthStencilFormat(24, 8), static_cast<uint32_t>(DFMT_D24S8));
    // The pair has to match exactly; it is not rounded to a neighbour such as D16 or D24S8.
    EXPECT_EQ(DeviceFormats::DepthStencilFormat(16, 8), static_cast<uint32_t>(DFMT_UNKNOWN));
    EXPECT_EQ(DeviceFormats::DepthStencilFormat(0, 0), static_cast<uint32_t>(DFMT_UNKNOWN));
    int32_t depth = 7;
    int32_t stencil = 7;
    // A refused format leaves the depth output untouched, hence the 7 it was given beforehand.
    EXPECT_FALSE(DeviceFormats::GetDepthStencilBits(DFMT_A8R8G8B8, depth, stencil));
    EXPECT_EQ(depth, 7);
}

TEST(DeviceFormats, SampleCountsOutsideTheListMeanNoMultisampling)
{
    EXPECT_EQ(DeviceFormats::MultiSampleType(1), static_cast<uint32_t>(DMULTISAMPLE_NONE));
    EXPECT_EQ(DeviceFormats::MultiSampleType(2), 2u);
    EXPECT_EQ(DeviceFormats::MultiSampleType(16), 16u);
    EXPECT_EQ(DeviceFormats::MultiSampleType(0), static_cast<uint32_t>(DMULTISAMPLE_NONE));
    EXPECT_EQ(DeviceFormats::MultiSampleType(17), static_cast<uint32_t>(DMULTISAMPLE_NONE));
    EXPECT_EQ(DeviceFormats::MultiSampleType(-5), static_cast<uint32_t>(DMULTISAMPLE_NONE));
    EXPECT_EQ(DeviceFormats::MultiSampleTypeAt(0), static_cast<uint32_t>(DMULTISAMPLE_NONE));
    // This lookup takes a position in the list, not a sample count: position 3 stands for 4
    // samples.
    EXPECT_EQ(DeviceFormats::MultiSampleTypeAt(3), 4u);
}

TEST(DeviceFormats, TextureAndIndexFormats)
{
    // Three-byte RGB pixels get a 32-bit format with an unused byte, so copying such an image into
    // a texture has to widen every pixel.
    EXPECT_EQ(DeviceFormats::TextureFormat(IMAGE_FORMAT_RGB), static_cast<uint32_t>(DFMT_X8R8G8B8));
    EXPECT_EQ(DeviceFormats::TextureFormat(IMAGE_FORMAT_RGBA), static_cast<uint32_t>(DFMT_A8R8G8B8));
    EXPECT_EQ(DeviceFormats::TextureFormat(IMAGE_FORMAT_BYTE), static_cast<uint32_t>(DFMT_A8));
    EXPECT_EQ(DeviceFormats::TextureFormat(IMAGE_FORMAT_DEPTH), static_cast<uint32_t>(DFMT_UNKNOWN));
    EXPECT_EQ(DeviceFormats::TextureFormat(IMAGE_FORMAT_DEPTH_TARGET), static_cast<uint32_t>(DFMT_UNKNOWN));

    // The argument acts as a number of vertices, not as the highest index. With 65536 vertices the
    // highest index is 65535, which still fits in 16 bits; 65537 is the first count that needs 32.
    EXPECT_EQ(DeviceFormats::IndexFormat(65535), static_cast<uint32_t>(DFMT_INDEX16));
    EXPECT_EQ(DeviceFormats::IndexFormat(65536), static_cast<uint32_t>(DFMT_INDEX16));
    EXPECT_EQ(DeviceFormats::IndexFormat(65537), static_cast<uint32_t>(DFMT_INDEX32));
    EXPECT_EQ(DeviceFormats::IndexFormat(16777215), static_cast<uint32_t>(DFMT_INDEX32));
}

TEST(DeviceCapsMapping, ShaderVersionsToLevels)
{
    struct Case
    {
        uint32_t vs, ps;
        ShaderLevel vertex, pixel;
    };
    auto V = DeviceCapsMapping::VertexShaderVersion;
    auto P = DeviceCapsMapping::PixelShaderVersion;
    // Pixel versions 1.1, 1.3 and 1.4 all give level 1, whereas for vertex shaders only 1.1 does.
    const Case cases[] = {
        {V(1, 1), P(2, 0), SHADER_LEVEL_1, SHADER_LEVEL_2},
        {V(1, 1), P(1, 4), SHADER_LEVEL_1, SHADER_LEVEL_1},
        {V(2, 0), P(1, 3), SHADER_LEVEL_2, SHADER_LEVEL_1},
        {V(2, 0), P(2, 0), SHADER_LEVEL_2, SHADER_LEVEL_2},
        {V(3, 0), P(3, 0), SHADER_LEVEL_3, SHADER_LEVEL_3},
        // Only the exact versions count.
        {V(1, 0), P(1, 1), SHADER_LEVEL_NONE, SHADER_LEVEL_1},
        {V(2, 1), P(2, 0), SHADER_LEVEL_NONE, SHADER_LEVEL_2},
        // Without pixel shaders both levels are none.
        {V(3, 0), P(1, 0), SHADER_LEVEL_NONE, SHADER_LEVEL_NONE},
        {V(2, 0), 0, SHADER_LEVEL_NONE, SHADER_LEVEL_NONE},
        {0, 0, SHADER_LEVEL_NONE, SHADER_LEVEL_NONE},
    };
    for (const Case& c : cases)
    {
        DeviceCapsRecord record;
        record.maxSimultaneousTextures = 8;
        record.maxActiveLights = 8;
        record.vertexShaderVersion = c.vs;
        record.pixelShaderVersion = c.ps;
        RendererCaps caps;
        // Set to true beforehand, so that a reset inside Fill would show up in the last check of
        // the loop.
        caps.depthTextures = true;
        DeviceCapsMapping::Fill(record, caps);
        EXPECT_EQ(caps.vertexShaderLevel, c.vertex) << std::hex << c.vs << " " << c.ps;
        EXPECT_EQ(caps.pixelShaderLevel, c.pixel) << std::hex << c.vs << " " << c.ps;
        EXPECT_EQ(caps.maxSimultaneousTextures, 8);
        EXPECT_EQ(caps.maxActiveLights, 8);
        // The format check owns this flag.
        EXPECT_TRUE(caps.depthTextures);
    }
}

TEST(DevicePrimitives, TypesAndCountsOfEachKind)
{
    struct Case
    {
        int32_t kind, indices;
        uint32_t type;
        int32_t count;
    };
    // Lists divide and drop the remainder: 7 line indices make 3 lines and 2 triangle indices make
    // none. Strips subtract: 4 indices make 3 joined lines and 6 make 4 triangles. The count stops
    // at 0, so a line strip without indices does not give -1.
    const Case cases[] = {
        {PRIMITIVE_POINTS, 5, DPT_POINTLIST, 5},
        {PRIMITIVE_LINES, 7, DPT_LINELIST, 3},
        {PRIMITIVE_STRIP_LINES, 4, DPT_LINESTRIP, 3},
        {PRIMITIVE_STRIP_LINES, 1, DPT_LINESTRIP, 0},
        {PRIMITIVE_STRIP_LINES, 0, DPT_LINESTRIP, 0},
        {PRIMITIVE_TRIANGLES, 12, DPT_TRIANGLELIST, 4},
        {PRIMITIVE_TRIANGLES, 2, DPT_TRIANGLELIST, 0},
        {PRIMITIVE_TRIANGLE_STRIP, 6, DPT_TRIANGLESTRIP, 4},
        {PRIMITIVE_TRIANGLE_STRIP, 2, DPT_TRIANGLESTRIP, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t type = 0;
        EXPECT_TRUE(DevicePrimitives::GetType(c.kind, type));
        EXPECT_EQ(type, c.type) << c.kind;
        EXPECT_EQ(DevicePrimitives::GetCount(c.kind, c.indices), c.count) << c.kind << " " << c.indices;
    }
    // Kind 5 is not a known one. Unlike GetDepthStencilBits, a refusal here does write its output:
    // the 99 becomes 0.
    uint32_t type = 99;
    EXPECT_FALSE(DevicePrimitives::GetType(5, type));
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(DevicePrimitives::GetCount(5, 9), 0);
}

}
