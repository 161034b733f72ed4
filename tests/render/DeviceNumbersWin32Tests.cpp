/*
 * Compares the engine's own format, multisample, primitive and shader version numbers with the
 * constants of d3d9.h. Nearly all of it happens in static_assert, so a wrong number stops the
 * build; only the shader version tokens are compared by a test at run time. It can be built only
 * where the Direct3D 9 header is available.
 */
#include <gtest/gtest.h>

#include <d3d9.h>

#include "render/AdapterQuery.h"
#include "render/DeviceCapsMapping.h"
#include "render/DeviceFormats.h"
#include "render/DevicePrimitives.h"
#include "render/VideoModeEnumerator.h"

// The device-free tables of the renderer carry Direct3D 9's own numbers.

using namespace Qyx;

namespace
{

// Taking both sides as uint32_t lets enumerators of two different enum types be compared without a
// cast at every line, and constexpr makes the result usable in static_assert.
constexpr bool Same(uint32_t a, uint32_t b)
{
    return a == b;
}

static_assert(Same(DFMT_UNKNOWN, D3DFMT_UNKNOWN), "");
static_assert(Same(DFMT_A8R8G8B8, D3DFMT_A8R8G8B8), "");
static_assert(Same(DFMT_X8R8G8B8, D3DFMT_X8R8G8B8), "");
static_assert(Same(DFMT_R5G6B5, D3DFMT_R5G6B5), "");
static_assert(Same(DFMT_X1R5G5B5, D3DFMT_X1R5G5B5), "");
static_assert(Same(DFMT_A1R5G5B5, D3DFMT_A1R5G5B5), "");
static_assert(Same(DFMT_A8, D3DFMT_A8), "");
static_assert(Same(DFMT_A2R10G10B10, D3DFMT_A2R10G10B10), "");
static_assert(Same(DFMT_D32, D3DFMT_D32), "");
static_assert(Same(DFMT_D15S1, D3DFMT_D15S1), "");
static_assert(Same(DFMT_D24S8, D3DFMT_D24S8), "");
static_assert(Same(DFMT_D24X8, D3DFMT_D24X8), "");
static_assert(Same(DFMT_D24X4S4, D3DFMT_D24X4S4), "");
static_assert(Same(DFMT_D16, D3DFMT_D16), "");
static_assert(Same(DFMT_INDEX16, D3DFMT_INDEX16), "");
static_assert(Same(DFMT_INDEX32, D3DFMT_INDEX32), "");

static_assert(Same(DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE), "");
// A sample count is passed on unchanged as the device's multisample type, so the counts 2 and 16
// must equal their enumerators.
static_assert(Same(2, D3DMULTISAMPLE_2_SAMPLES), "");
static_assert(Same(16, D3DMULTISAMPLE_16_SAMPLES), "");
static_assert(Same(VideoModeEnumerator::DEVICE_TYPE_HAL, D3DDEVTYPE_HAL), "");

static_assert(Same(DPT_POINTLIST, D3DPT_POINTLIST), "");
static_assert(Same(DPT_LINELIST, D3DPT_LINELIST), "");
static_assert(Same(DPT_LINESTRIP, D3DPT_LINESTRIP), "");
static_assert(Same(DPT_TRIANGLELIST, D3DPT_TRIANGLELIST), "");
static_assert(Same(DPT_TRIANGLESTRIP, D3DPT_TRIANGLESTRIP), "");

TEST(DeviceNumbers, ShaderVersionTokensAreDirect3DsOwn)
{
    EXPECT_EQ(DeviceCapsMapping::VertexShaderVersion(1, 1), static_cast<uint32_t>(D3DVS_VERSION(1, 1)));
    EXPECT_EQ(DeviceCapsMapping::VertexShaderVersion(3, 0), static_cast<uint32_t>(D3DVS_VERSION(3, 0)));
    EXPECT_EQ(DeviceCapsMapping::PixelShaderVersion(1, 4), static_cast<uint32_t>(D3DPS_VERSION(1, 4)));
    EXPECT_EQ(DeviceCapsMapping::PixelShaderVersion(2, 0), static_cast<uint32_t>(D3DPS_VERSION(2, 0)));
}

}
