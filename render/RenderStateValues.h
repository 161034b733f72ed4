/*
 * Holds Direct3D 9's state and value numbers under local names, together with small conversions
 * from the engine's enumerations to them. RenderStateBlock sends a state number and a converted
 * value to its sink as a pair. The conversions take plain ints, share no state and are constexpr,
 * so they can also be evaluated at compile time.
 */
#ifndef QYX_RENDERSTATEVALUES_H
#define QYX_RENDERSTATEVALUES_H

#include <cstdint>

#include "render/RenderStateEnums.h"

namespace Qyx
{

// Direct3D 9's numbers for the states a RenderStateBlock writes, so that the block can be
// written (and tested) without the device headers. The Windows build checks every number
// against <d3d9.h>.

// Render states (D3DRENDERSTATETYPE).
enum DeviceRenderState : uint32_t
{
    DRS_ZENABLE = 7,
    DRS_FILLMODE = 8,
    DRS_SHADEMODE = 9,
    DRS_ZWRITEENABLE = 14,
    DRS_ALPHATESTENABLE = 15,
    DRS_SRCBLEND = 19,
    DRS_DESTBLEND = 20,
    DRS_CULLMODE = 22,
    DRS_ZFUNC = 23,
    DRS_ALPHAREF = 24,
    DRS_ALPHAFUNC = 25,
    DRS_ALPHABLENDENABLE = 27,
    DRS_FOGENABLE = 28,
    DRS_SPECULARENABLE = 29,
    DRS_FOGCOLOR = 34,
    DRS_FOGTABLEMODE = 35,
    DRS_FOGSTART = 36,
    DRS_FOGEND = 37,
    DRS_FOGDENSITY = 38,
    DRS_STENCILENABLE = 52,
    DRS_STENCILFAIL = 53,
    DRS_STENCILZFAIL = 54,
    DRS_STENCILPASS = 55,
    DRS_STENCILFUNC = 56,
    DRS_STENCILREF = 57,
    DRS_TEXTUREFACTOR = 60,
    DRS_LIGHTING = 137,
    DRS_FOGVERTEXMODE = 140,
    DRS_COLORVERTEX = 141,
    DRS_NORMALIZENORMALS = 143,
    DRS_DIFFUSEMATERIALSOURCE = 145,
    DRS_POINTSIZE = 154,
    DRS_POINTSIZE_MIN = 155,
    DRS_POINTSPRITEENABLE = 156,
    DRS_POINTSCALEENABLE = 157,
    DRS_POINTSCALE_A = 158,
    DRS_POINTSCALE_B = 159,
    DRS_POINTSCALE_C = 160,
    DRS_TWOSIDEDSTENCILMODE = 185,
    DRS_CCW_STENCILFAIL = 186,
    DRS_CCW_STENCILZFAIL = 187,
    DRS_CCW_STENCILPASS = 188,
    DRS_CCW_STENCILFUNC = 189
};

// Texture stage states (D3DTEXTURESTAGESTATETYPE).
enum DeviceTextureStageState : uint32_t
{
    DTSS_COLOROP = 1,
    DTSS_COLORARG1 = 2,
    DTSS_COLORARG2 = 3,
    DTSS_ALPHAOP = 4,
    DTSS_ALPHAARG1 = 5,
    DTSS_ALPHAARG2 = 6,
    DTSS_TEXCOORDINDEX = 11,
    DTSS_TEXTURETRANSFORMFLAGS = 24,
    DTSS_COLORARG0 = 26,
    DTSS_ALPHAARG0 = 27
};

// Sampler states (D3DSAMPLERSTATETYPE).
enum DeviceSamplerState : uint32_t
{
    DSAMP_ADDRESSU = 1,
    DSAMP_ADDRESSV = 2,
    DSAMP_ADDRESSW = 3,
    DSAMP_BORDERCOLOR = 4,
    DSAMP_MAGFILTER = 5,
    DSAMP_MINFILTER = 6,
    DSAMP_MIPFILTER = 7
};

// State values.
enum DeviceStateValue : uint32_t
{
    // Several Direct3D 9 enumerations are gathered in this one, so equal numbers under different
    // prefixes are unrelated: DFALSE, DZB_FALSE and DFOG_NONE are all 0. Values can be compared
    // only within one prefix.
    DFALSE = 0,
    DTRUE = 1,

    DZB_FALSE = 0,
    DZB_TRUE = 1,

    DBLEND_ZERO = 1,
    DBLEND_ONE = 2,
    DBLEND_SRCCOLOR = 3,
    DBLEND_INVSRCCOLOR = 4,
    DBLEND_SRCALPHA = 5,
    DBLEND_INVSRCALPHA = 6,
    // The device puts destination alpha before destination colour and the engine does the reverse,
    // so a factor has to be converted by name: BLEND_DESTINATION_COLOR is 6 and becomes 9.
    DBLEND_DESTALPHA = 7,
    DBLEND_INVDESTALPHA = 8,
    DBLEND_DESTCOLOR = 9,
    DBLEND_INVDESTCOLOR = 10,

    DCMP_NEVER = 1,
    DCMP_LESS = 2,
    DCMP_EQUAL = 3,
    DCMP_LESSEQUAL = 4,
    DCMP_GREATER = 5,
    DCMP_NOTEQUAL = 6,
    DCMP_GREATEREQUAL = 7,
    DCMP_ALWAYS = 8,

    DCULL_NONE = 1,
    // The name tells which winding is thrown away, not which one is kept.
    DCULL_CW = 2,
    DCULL_CCW = 3,

    DFOG_NONE = 0,
    DFOG_EXP = 1,
    DFOG_EXP2 = 2,
    DFOG_LINEAR = 3,

    DSHADE_FLAT = 1,
    DSHADE_GOURAUD = 2,

    DFILL_WIREFRAME = 2,
    DFILL_SOLID = 3,

    DSTENCILOP_KEEP = 1,
    DSTENCILOP_ZERO = 2,
    DSTENCILOP_REPLACE = 3,
    DSTENCILOP_INVERT = 6,
    // Increment and decrement wrap around: in an 8-bit stencil buffer 255 + 1 gives 0 instead of
    // staying at 255.
    DSTENCILOP_INCR = 7,
    DSTENCILOP_DECR = 8,

    DTEXF_NONE = 0,
    DTEXF_POINT = 1,
    DTEXF_LINEAR = 2,

    DTADDRESS_WRAP = 1,
    DTADDRESS_CLAMP = 3,
    DTADDRESS_BORDER = 4,

    DTOP_SELECTARG1 = 2,
    DTOP_MODULATE = 4,
    DTOP_ADD = 7,
    DTOP_ADDSIGNED = 8,
    DTOP_SUBTRACT = 10,
    DTOP_BLENDTEXTUREALPHA = 13,
    DTOP_LERP = 26,

    DTA_DIFFUSE = 0x00,
    DTA_CURRENT = 0x01,
    DTA_TEXTURE = 0x02,
    DTA_TFACTOR = 0x03,
    // This and the next value are modifier bits, to be combined with one of the sources above:
    // 0x02 | 0x10 = 0x12 reads the inverted texture colour.
    DTA_COMPLEMENT = 0x10,
    DTA_ALPHAREPLICATE = 0x20,

    // The generation mode occupies the upper 16 bits and leaves the lower 16 for the coordinate
    // set: set 2 with the reflection vector is 0x30002.
    DTCI_PASSTHRU = 0x00000,
    DTCI_CAMERASPACENORMAL = 0x10000,
    DTCI_CAMERASPACEPOSITION = 0x20000,
    DTCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
    DTCI_SPHEREMAP = 0x40000,

    DTTFF_DISABLE = 0,
    DTTFF_COUNT3 = 3,
    // A flag to combine with a count: 3 | 256 = 259 transforms three coordinates and divides by
    // the last.
    DTTFF_PROJECTED = 256,

    DMCS_MATERIAL = 0
};

// Engine values to device values. A value outside its enumeration (a stored blend factor
// can be anything) maps to a fixed neutral choice instead of reading past a table.

constexpr uint32_t ToDeviceBlend(int32_t factor)
{
    switch (factor)
    {
    case BLEND_ZERO: return DBLEND_ZERO;
    case BLEND_ONE: return DBLEND_ONE;
    case BLEND_SOURCE_COLOR: return DBLEND_SRCCOLOR;
    case BLEND_ONE_MINUS_SOURCE_COLOR: return DBLEND_INVSRCCOLOR;
    case BLEND_SOURCE_ALPHA: return DBLEND_SRCALPHA;
    case BLEND_ONE_MINUS_SOURCE_ALPHA: return DBLEND_INVSRCALPHA;
    case BLEND_DESTINATION_COLOR: return DBLEND_DESTCOLOR;
    case BLEND_ONE_MINUS_DESTINATION_COLOR: return DBLEND_INVDESTCOLOR;
    case BLEND_DESTINATION_ALPHA: return DBLEND_DESTALPHA;
    case BLEND_ONE_MINUS_DESTINATION_ALPHA: return DBLEND_INVDESTALPHA;
    // A factor of 42, for example, ends here and is treated as one.
    default: return DBLEND_ONE;
    }
}

constexpr uint32_t ToDeviceCompare(int32_t function)
{
    switch (function)
    {
    case COMPARE_NEVER: return DCMP_NEVER;
    case COMPARE_LESS: return DCMP_LESS;
    case COMPARE_LESS_EQUAL: return DCMP_LESSEQUAL;
    case COMPARE_EQUAL: return DCMP_EQUAL;
    case COMPARE_NOT_EQUAL: return DCMP_NOTEQUAL;
    case COMPARE_GREATER: return DCMP_GREATER;
    case COMPARE_GREATER_EQUAL: return DCMP_GREATEREQUAL;
    // COMPARE_ALWAYS has no case of its own and shares this fallback, so an unknown function lets
    // everything pass.
    default: return DCMP_ALWAYS;
    }
}

constexpr uint32_t ToDeviceCull(int32_t mode)
{
    // Any value but 0 culls counter-clockwise faces, which is also what RenderStateBlock starts
    // with.
    return mode == CULL_CLOCKWISE ? DCULL_CW : DCULL_CCW;
}

// Modes 1 and 2 are the exponential ones; everything else is linear.
constexpr uint32_t ToDeviceFog(int32_t mode)
{
    return mode == FOG_EXPONENTIAL ? DFOG_EXP : mode == FOG_EXPONENTIAL_SQUARED ? DFOG_EXP2 : DFOG_LINEAR;
}

constexpr uint32_t ToDeviceShade(int32_t mode)
{
    // Only 0 gives flat shading; unknown values are shaded smoothly.
    return mode == SHADE_FLAT ? DSHADE_FLAT : DSHADE_GOURAUD;
}

constexpr uint32_t ToDeviceStencil(int32_t operation)
{
    switch (operation)
    {
    case STENCIL_ZERO: return DSTENCILOP_ZERO;
    case STENCIL_REPLACE: return DSTENCILOP_REPLACE;
    case STENCIL_INVERT: return DSTENCILOP_INVERT;
    case STENCIL_INCREMENT: return DSTENCILOP_INCR;
    case STENCIL_DECREMENT: return DSTENCILOP_DECR;
    // Covers STENCIL_KEEP and unknown operations, so a bad value leaves the stencil buffer
    // unchanged.
    default: return DSTENCILOP_KEEP;
    }
}

constexpr uint32_t ToDeviceMagFilter(int32_t filter)
{
    // Magnification has no mip levels to choose between, so the values 2 to 5 come out linear
    // here, even FILTER_NEAREST_NEAREST_MIP.
    return filter == FILTER_NEAREST ? DTEXF_POINT : DTEXF_LINEAR;
}

// Looks only at the filter within a level; ToDeviceMipFilter takes the other half of the same
// value. FILTER_NEAREST_LINEAR_MIP therefore splits into DTEXF_POINT here and DTEXF_LINEAR there.
constexpr uint32_t ToDeviceMinFilter(int32_t filter)
{
    switch (filter)
    {
    case FILTER_NEAREST:
    case FILTER_NEAREST_NEAREST_MIP:
    case FILTER_NEAREST_LINEAR_MIP:
        return DTEXF_POINT;
    default:
        return DTEXF_LINEAR;
    }
}

constexpr uint32_t ToDeviceMipFilter(int32_t filter)
{
    switch (filter)
    {
    case FILTER_NEAREST:
    case FILTER_LINEAR:
        // A filter without a mip part turns mipmapping off, and the device then samples the
        // largest level only.
        return DTEXF_NONE;
    case FILTER_NEAREST_NEAREST_MIP:
    case FILTER_LINEAR_NEAREST_MIP:
        return DTEXF_POINT;
    default:
        return DTEXF_LINEAR;
    }
}

constexpr uint32_t ToDeviceAddress(int32_t address)
{
    // Wrapping is both the value for ADDRESS_WRAP and the fallback for unknown modes.
    return address == ADDRESS_CLAMP ? DTADDRESS_CLAMP : address == ADDRESS_BORDER ? DTADDRESS_BORDER : DTADDRESS_WRAP;
}

constexpr uint32_t ToDeviceCombine(int32_t operation)
{
    switch (operation)
    {
    // Replacing passes the first argument through, which is why DeviceOperationArguments counts
    // one for it.
    case COMBINE_REPLACE: return DTOP_SELECTARG1;
    case COMBINE_ADD: return DTOP_ADD;
    case COMBINE_SUBTRACT: return DTOP_SUBTRACT;
    case COMBINE_ADD_SIGNED: return DTOP_ADDSIGNED;
    case COMBINE_INTERPOLATE: return DTOP_LERP;
    // COMBINE_MODULATE and unknown operations both multiply their arguments.
    default: return DTOP_MODULATE;
    }
}

constexpr uint32_t ToDeviceSource(int32_t source)
{
    switch (source)
    {
    case SOURCE_TEXTURE: return DTA_TEXTURE;
    case SOURCE_PRIMARY_COLOR: return DTA_DIFFUSE;
    case SOURCE_CONSTANT_COLOR: return DTA_TFACTOR;
    // Covers SOURCE_PREVIOUS and unknown sources. The first stage has no earlier result, and
    // Direct3D 9 reads the diffuse colour there instead.
    default: return DTA_CURRENT;
    }
}

// Returns modifier bits to combine with the result of ToDeviceSource, not an argument by itself:
// the texture with OPERAND_ONE_MINUS_ALPHA is 0x02 | 0x30 = 0x32. A plain or unknown operand adds
// nothing.
constexpr uint32_t ToDeviceOperand(int32_t operand)
{
    switch (operand)
    {
    case OPERAND_ONE_MINUS_COLOR: return DTA_COMPLEMENT;
    case OPERAND_ALPHA: return DTA_ALPHAREPLICATE;
    case OPERAND_ONE_MINUS_ALPHA: return DTA_COMPLEMENT | DTA_ALPHAREPLICATE;
    default: return 0;
    }
}

// The flags added to a stage's coordinate index.
constexpr uint32_t ToDeviceTexGen(int32_t mode)
{
    switch (mode)
    {
    case TEXGEN_REFLECTION_VECTOR: return DTCI_CAMERASPACEREFLECTIONVECTOR;
    case TEXGEN_NORMAL: return DTCI_CAMERASPACENORMAL;
    case TEXGEN_POSITION: return DTCI_CAMERASPACEPOSITION;
    case TEXGEN_SPHERE_MAP: return DTCI_SPHEREMAP;
    // TEXGEN_NONE and TEXGEN_PROJECTED both end here and keep the vertex's own coordinates, so the
    // result does not tell the two apart.
    default: return DTCI_PASSTHRU;
    }
}

// How many arguments a stage operation reads.
constexpr int32_t DeviceOperationArguments(uint32_t operation)
{
    // The third argument of an interpolation has its own states, DTSS_COLORARG0 and
    // DTSS_ALPHAARG0. An operation not named here counts as two arguments, so a new one that reads
    // one or three has to be added.
    return operation == DTOP_SELECTARG1 ? 1 : operation == DTOP_LERP ? 3 : 2;
}

}

#endif
