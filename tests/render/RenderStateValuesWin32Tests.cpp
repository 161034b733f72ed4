/*
 * Ties the engine's own device constants and mapping functions to the Direct3D 9 header, almost
 * entirely at compile time. The first assertions compare the constants one by one; the later ones
 * pass engine enumeration values through the ToDevice functions and compare the results. A
 * difference therefore stops the build instead of failing a test run. It needs d3d9.h, whereas the
 * portable tests repeat the numbers by hand. The single run-time test checks the size and layout
 * of the device's material structure.
 */
#include <gtest/gtest.h>

#include <d3d9.h>

#include "render/RenderStateValues.h"

// The block writer's numbers are Direct3D 9's own.

using namespace Qyx;

// Enumerations of different types, compared as the 32-bit values the device takes.
constexpr bool Same(uint32_t a, uint32_t b)
{
    // The conversion to uint32_t happens at the call, so two unrelated enumerations never meet in
    // one comparison, which compilers warn about. Being constexpr, the function can be used inside
    // static_assert.
    return a == b;
}

// One assertion for each render state, so that a failing build points at the exact constant. These
// are the keys passed as the first argument of SetRenderState.
static_assert(Same(DRS_ZENABLE, D3DRS_ZENABLE), "");
static_assert(Same(DRS_FILLMODE, D3DRS_FILLMODE), "");
static_assert(Same(DRS_SHADEMODE, D3DRS_SHADEMODE), "");
static_assert(Same(DRS_ZWRITEENABLE, D3DRS_ZWRITEENABLE), "");
static_assert(Same(DRS_ALPHATESTENABLE, D3DRS_ALPHATESTENABLE), "");
static_assert(Same(DRS_SRCBLEND, D3DRS_SRCBLEND), "");
static_assert(Same(DRS_DESTBLEND, D3DRS_DESTBLEND), "");
static_assert(Same(DRS_CULLMODE, D3DRS_CULLMODE), "");
static_assert(Same(DRS_ZFUNC, D3DRS_ZFUNC), "");
static_assert(Same(DRS_ALPHAREF, D3DRS_ALPHAREF), "");
static_assert(Same(DRS_ALPHAFUNC, D3DRS_ALPHAFUNC), "");
static_assert(Same(DRS_ALPHABLENDENABLE, D3DRS_ALPHABLENDENABLE), "");
static_assert(Same(DRS_FOGENABLE, D3DRS_FOGENABLE), "");
static_assert(Same(DRS_SPECULARENABLE, D3DRS_SPECULARENABLE), "");
static_assert(Same(DRS_FOGCOLOR, D3DRS_FOGCOLOR), "");
static_assert(Same(DRS_FOGTABLEMODE, D3DRS_FOGTABLEMODE), "");
static_assert(Same(DRS_FOGSTART, D3DRS_FOGSTART), "");
static_assert(Same(DRS_FOGEND, D3DRS_FOGEND), "");
static_assert(Same(DRS_FOGDENSITY, D3DRS_FOGDENSITY), "");
static_assert(Same(DRS_STENCILENABLE, D3DRS_STENCILENABLE), "");
static_assert(Same(DRS_STENCILFAIL, D3DRS_STENCILFAIL), "");
static_assert(Same(DRS_STENCILZFAIL, D3DRS_STENCILZFAIL), "");
static_assert(Same(DRS_STENCILPASS, D3DRS_STENCILPASS), "");
static_assert(Same(DRS_STENCILFUNC, D3DRS_STENCILFUNC), "");
static_assert(Same(DRS_STENCILREF, D3DRS_STENCILREF), "");
static_assert(Same(DRS_TEXTUREFACTOR, D3DRS_TEXTUREFACTOR), "");
static_assert(Same(DRS_LIGHTING, D3DRS_LIGHTING), "");
static_assert(Same(DRS_FOGVERTEXMODE, D3DRS_FOGVERTEXMODE), "");
static_assert(Same(DRS_COLORVERTEX, D3DRS_COLORVERTEX), "");
static_assert(Same(DRS_NORMALIZENORMALS, D3DRS_NORMALIZENORMALS), "");
static_assert(Same(DRS_DIFFUSEMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE), "");
static_assert(Same(DRS_POINTSIZE, D3DRS_POINTSIZE), "");
static_assert(Same(DRS_POINTSIZE_MIN, D3DRS_POINTSIZE_MIN), "");
static_assert(Same(DRS_POINTSPRITEENABLE, D3DRS_POINTSPRITEENABLE), "");
static_assert(Same(DRS_POINTSCALEENABLE, D3DRS_POINTSCALEENABLE), "");
static_assert(Same(DRS_POINTSCALE_A, D3DRS_POINTSCALE_A), "");
static_assert(Same(DRS_POINTSCALE_B, D3DRS_POINTSCALE_B), "");
static_assert(Same(DRS_POINTSCALE_C, D3DRS_POINTSCALE_C), "");
static_assert(Same(DRS_TWOSIDEDSTENCILMODE, D3DRS_TWOSIDEDSTENCILMODE), "");
// The counter-clockwise group holds the second set of stencil operations, which the device reads
// only while two-sided stencil mode is on.
static_assert(Same(DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILFAIL), "");
static_assert(Same(DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILZFAIL), "");
static_assert(Same(DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILPASS), "");
static_assert(Same(DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFUNC), "");

// Stage state keys are numbered separately from render states, so equal numbers across the two
// groups are no conflict. COLORARG0 and ALPHAARG0 are the third arguments, used by interpolation.
static_assert(Same(DTSS_COLOROP, D3DTSS_COLOROP), "");
static_assert(Same(DTSS_COLORARG1, D3DTSS_COLORARG1), "");
static_assert(Same(DTSS_COLORARG2, D3DTSS_COLORARG2), "");
static_assert(Same(DTSS_ALPHAOP, D3DTSS_ALPHAOP), "");
static_assert(Same(DTSS_ALPHAARG1, D3DTSS_ALPHAARG1), "");
static_assert(Same(DTSS_ALPHAARG2, D3DTSS_ALPHAARG2), "");
static_assert(Same(DTSS_TEXCOORDINDEX, D3DTSS_TEXCOORDINDEX), "");
static_assert(Same(DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_TEXTURETRANSFORMFLAGS), "");
static_assert(Same(DTSS_COLORARG0, D3DTSS_COLORARG0), "");
static_assert(Same(DTSS_ALPHAARG0, D3DTSS_ALPHAARG0), "");

// Sampler keys form another separate numbering. In Direct3D 9, filters and addressing belong to
// the sampler and not to the texture stage.
static_assert(Same(DSAMP_ADDRESSU, D3DSAMP_ADDRESSU), "");
static_assert(Same(DSAMP_ADDRESSV, D3DSAMP_ADDRESSV), "");
static_assert(Same(DSAMP_ADDRESSW, D3DSAMP_ADDRESSW), "");
static_assert(Same(DSAMP_BORDERCOLOR, D3DSAMP_BORDERCOLOR), "");
static_assert(Same(DSAMP_MAGFILTER, D3DSAMP_MAGFILTER), "");
static_assert(Same(DSAMP_MINFILTER, D3DSAMP_MINFILTER), "");
static_assert(Same(DSAMP_MIPFILTER, D3DSAMP_MIPFILTER), "");

// Booleans reach the device as 32-bit numbers, so these two have to equal the Windows TRUE and
// FALSE.
static_assert(Same(DTRUE, TRUE) && Same(DFALSE, FALSE), "");
// ZENABLE takes its own enumeration, not a BOOL, and is therefore checked apart from DTRUE and
// DFALSE.
static_assert(Same(DZB_TRUE, D3DZB_TRUE) && Same(DZB_FALSE, D3DZB_FALSE), "");
// Culling is named after the winding that gets removed: DCULL_CW drops clockwise faces.
static_assert(Same(DCULL_NONE, D3DCULL_NONE) && Same(DCULL_CW, D3DCULL_CW) && Same(DCULL_CCW, D3DCULL_CCW), "");
// DFOG_NONE is also what the block writes to whichever of the two fog mode states, table or
// vertex, it is not using.
static_assert(Same(DFOG_NONE, D3DFOG_NONE) && Same(DFOG_EXP, D3DFOG_EXP) && Same(DFOG_EXP2, D3DFOG_EXP2)
                  && Same(DFOG_LINEAR, D3DFOG_LINEAR), "");
static_assert(Same(DSHADE_FLAT, D3DSHADE_FLAT) && Same(DSHADE_GOURAUD, D3DSHADE_GOURAUD), "");
static_assert(Same(DFILL_WIREFRAME, D3DFILL_WIREFRAME) && Same(DFILL_SOLID, D3DFILL_SOLID), "");
static_assert(Same(DTEXF_NONE, D3DTEXF_NONE) && Same(DTEXF_POINT, D3DTEXF_POINT) && Same(DTEXF_LINEAR, D3DTEXF_LINEAR), "");
static_assert(Same(DTADDRESS_WRAP, D3DTADDRESS_WRAP) && Same(DTADDRESS_CLAMP, D3DTADDRESS_CLAMP)
                  && Same(DTADDRESS_BORDER, D3DTADDRESS_BORDER), "");
// SELECTARG1 passes its first argument through, which is why replace modes can leave the second
// one out. LERP reads three arguments.
static_assert(Same(DTOP_SELECTARG1, D3DTOP_SELECTARG1) && Same(DTOP_MODULATE, D3DTOP_MODULATE) && Same(DTOP_ADD, D3DTOP_ADD)
                  && Same(DTOP_ADDSIGNED, D3DTOP_ADDSIGNED) && Same(DTOP_SUBTRACT, D3DTOP_SUBTRACT)
                  && Same(DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDTEXTUREALPHA) && Same(DTOP_LERP, D3DTOP_LERP), "");
// The first four are sources in the low bits; COMPLEMENT and ALPHAREPLICATE are flag bits above
// them. A source and its flags can therefore be combined without disturbing each other.
static_assert(Same(DTA_DIFFUSE, D3DTA_DIFFUSE) && Same(DTA_CURRENT, D3DTA_CURRENT) && Same(DTA_TEXTURE, D3DTA_TEXTURE)
                  && Same(DTA_TFACTOR, D3DTA_TFACTOR) && Same(DTA_COMPLEMENT, D3DTA_COMPLEMENT)
                  && Same(DTA_ALPHAREPLICATE, D3DTA_ALPHAREPLICATE), "");
// These values lie above the low 16 bits, where the coordinate set index is kept, so a mode and a
// set share one TEXCOORDINDEX value.
static_assert(Same(DTCI_PASSTHRU, D3DTSS_TCI_PASSTHRU) && Same(DTCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACENORMAL)
                  && Same(DTCI_CAMERASPACEPOSITION, D3DTSS_TCI_CAMERASPACEPOSITION)
                  && Same(DTCI_CAMERASPACEREFLECTIONVECTOR, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR)
                  && Same(DTCI_SPHEREMAP, D3DTSS_TCI_SPHEREMAP), "");
// COUNT3 is a component count, while PROJECTED is a separate flag bit (256) that asks for division
// by the last component.
static_assert(Same(DTTFF_DISABLE, D3DTTFF_DISABLE) && Same(DTTFF_COUNT3, D3DTTFF_COUNT3)
                  && Same(DTTFF_PROJECTED, D3DTTFF_PROJECTED), "");
// Names the material itself, not a vertex colour, as the source of a lighting colour.
static_assert(Same(DMCS_MATERIAL, D3DMCS_MATERIAL), "");

// Every engine enumeration value, through its mapping.
static_assert(Same(ToDeviceBlend(BLEND_ZERO), D3DBLEND_ZERO) && Same(ToDeviceBlend(BLEND_ONE), D3DBLEND_ONE)
                  && Same(ToDeviceBlend(BLEND_SOURCE_COLOR), D3DBLEND_SRCCOLOR)
                  && Same(ToDeviceBlend(BLEND_ONE_MINUS_SOURCE_COLOR), D3DBLEND_INVSRCCOLOR)
                  && Same(ToDeviceBlend(BLEND_SOURCE_ALPHA), D3DBLEND_SRCALPHA)
                  && Same(ToDeviceBlend(BLEND_ONE_MINUS_SOURCE_ALPHA), D3DBLEND_INVSRCALPHA)
                  && Same(ToDeviceBlend(BLEND_DESTINATION_COLOR), D3DBLEND_DESTCOLOR)
                  && Same(ToDeviceBlend(BLEND_ONE_MINUS_DESTINATION_COLOR), D3DBLEND_INVDESTCOLOR)
                  && Same(ToDeviceBlend(BLEND_DESTINATION_ALPHA), D3DBLEND_DESTALPHA)
                  && Same(ToDeviceBlend(BLEND_ONE_MINUS_DESTINATION_ALPHA), D3DBLEND_INVDESTALPHA), "");
// The engine and the device order less-equal and equal differently, so checking by name catches a
// mapping that merely adds one to the engine value.
static_assert(Same(ToDeviceCompare(COMPARE_NEVER), D3DCMP_NEVER) && Same(ToDeviceCompare(COMPARE_LESS), D3DCMP_LESS)
                  && Same(ToDeviceCompare(COMPARE_LESS_EQUAL), D3DCMP_LESSEQUAL)
                  && Same(ToDeviceCompare(COMPARE_EQUAL), D3DCMP_EQUAL)
                  && Same(ToDeviceCompare(COMPARE_NOT_EQUAL), D3DCMP_NOTEQUAL)
                  && Same(ToDeviceCompare(COMPARE_GREATER), D3DCMP_GREATER)
                  && Same(ToDeviceCompare(COMPARE_GREATER_EQUAL), D3DCMP_GREATEREQUAL)
                  && Same(ToDeviceCompare(COMPARE_ALWAYS), D3DCMP_ALWAYS), "");
// Increment and decrement map to the wrapping INCR and DECR, not to the saturating INCRSAT and
// DECRSAT: an 8-bit stencil value of 255 becomes 0 when incremented.
static_assert(Same(ToDeviceStencil(STENCIL_KEEP), D3DSTENCILOP_KEEP) && Same(ToDeviceStencil(STENCIL_ZERO), D3DSTENCILOP_ZERO)
                  && Same(ToDeviceStencil(STENCIL_REPLACE), D3DSTENCILOP_REPLACE)
                  && Same(ToDeviceStencil(STENCIL_INVERT), D3DSTENCILOP_INVERT)
                  && Same(ToDeviceStencil(STENCIL_INCREMENT), D3DSTENCILOP_INCR)
                  && Same(ToDeviceStencil(STENCIL_DECREMENT), D3DSTENCILOP_DECR), "");
// No engine value here maps to D3DCULL_NONE; the block writes that one when its cull flag is off.
static_assert(Same(ToDeviceCull(CULL_CLOCKWISE), D3DCULL_CW) && Same(ToDeviceCull(CULL_COUNTER_CLOCKWISE), D3DCULL_CCW), "");
// Direct3D numbers linear fog last (3), after the two exponential forms (1 and 2).
static_assert(Same(ToDeviceFog(FOG_LINEAR), D3DFOG_LINEAR) && Same(ToDeviceFog(FOG_EXPONENTIAL), D3DFOG_EXP)
                  && Same(ToDeviceFog(FOG_EXPONENTIAL_SQUARED), D3DFOG_EXP2), "");
static_assert(Same(ToDeviceShade(SHADE_FLAT), D3DSHADE_FLAT) && Same(ToDeviceShade(SHADE_GOURAUD), D3DSHADE_GOURAUD), "");
// Magnification never reads smaller mip levels, so only the two plain filters are checked for it.
static_assert(Same(ToDeviceMagFilter(FILTER_NEAREST), D3DTEXF_POINT) && Same(ToDeviceMagFilter(FILTER_LINEAR), D3DTEXF_LINEAR), "");
// One engine filter is taken apart by two functions. The mixed cases, linear with nearest mip and
// the reverse, would expose the two halves being swapped; plain FILTER_LINEAR must give no mip
// filter.
static_assert(Same(ToDeviceMinFilter(FILTER_LINEAR_NEAREST_MIP), D3DTEXF_LINEAR)
                  && Same(ToDeviceMipFilter(FILTER_LINEAR_NEAREST_MIP), D3DTEXF_POINT)
                  && Same(ToDeviceMinFilter(FILTER_NEAREST_LINEAR_MIP), D3DTEXF_POINT)
                  && Same(ToDeviceMipFilter(FILTER_NEAREST_LINEAR_MIP), D3DTEXF_LINEAR)
                  && Same(ToDeviceMipFilter(FILTER_LINEAR), D3DTEXF_NONE), "");
// The device values are not consecutive for these three modes, because mirror lies between wrap
// (1) and clamp (3).
static_assert(Same(ToDeviceAddress(ADDRESS_CLAMP), D3DTADDRESS_CLAMP) && Same(ToDeviceAddress(ADDRESS_WRAP), D3DTADDRESS_WRAP)
                  && Same(ToDeviceAddress(ADDRESS_BORDER), D3DTADDRESS_BORDER), "");
// Replace becomes SELECTARG1, so the combined result is the first argument unchanged.
static_assert(Same(ToDeviceCombine(COMBINE_REPLACE), D3DTOP_SELECTARG1) && Same(ToDeviceCombine(COMBINE_MODULATE), D3DTOP_MODULATE)
                  && Same(ToDeviceCombine(COMBINE_ADD), D3DTOP_ADD) && Same(ToDeviceCombine(COMBINE_SUBTRACT), D3DTOP_SUBTRACT)
                  && Same(ToDeviceCombine(COMBINE_ADD_SIGNED), D3DTOP_ADDSIGNED)
                  && Same(ToDeviceCombine(COMBINE_INTERPOLATE), D3DTOP_LERP), "");
// The constant colour source reads the texture factor, which is a device-wide render state and not
// a per-stage value.
static_assert(Same(ToDeviceSource(SOURCE_TEXTURE), D3DTA_TEXTURE) && Same(ToDeviceSource(SOURCE_PRIMARY_COLOR), D3DTA_DIFFUSE)
                  && Same(ToDeviceSource(SOURCE_CONSTANT_COLOR), D3DTA_TFACTOR)
                  && Same(ToDeviceSource(SOURCE_PREVIOUS), D3DTA_CURRENT), "");
// The plain colour operand adds no bits, so the source value passes unchanged. One-minus-alpha
// needs both flags: alpha is copied to all channels and then inverted.
static_assert(Same(ToDeviceOperand(OPERAND_COLOR), 0) && Same(ToDeviceOperand(OPERAND_ONE_MINUS_COLOR), D3DTA_COMPLEMENT)
                  && Same(ToDeviceOperand(OPERAND_ALPHA), D3DTA_ALPHAREPLICATE)
                  && Same(ToDeviceOperand(OPERAND_ONE_MINUS_ALPHA), (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)), "");
// Projected coordinates have the same index mode as none, because projection is expressed through
// the transform flags and not through TEXCOORDINDEX.
static_assert(Same(ToDeviceTexGen(TEXGEN_NONE), D3DTSS_TCI_PASSTHRU)
                  && Same(ToDeviceTexGen(TEXGEN_REFLECTION_VECTOR), D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR)
                  && Same(ToDeviceTexGen(TEXGEN_NORMAL), D3DTSS_TCI_CAMERASPACENORMAL)
                  && Same(ToDeviceTexGen(TEXGEN_POSITION), D3DTSS_TCI_CAMERASPACEPOSITION)
                  && Same(ToDeviceTexGen(TEXGEN_SPHERE_MAP), D3DTSS_TCI_SPHEREMAP)
                  && Same(ToDeviceTexGen(TEXGEN_PROJECTED), D3DTSS_TCI_PASSTHRU), "");

// Four colours of four floats and one power make 17 floats, 68 bytes. The exact size rules out
// padding anywhere in the structure.
TEST(RenderStateValuesWin32Test, MaterialLayoutMatchesTheDevice)
{
    // The sink hands the material over as four colours and the power, in D3DMATERIAL9's order.
    EXPECT_EQ(sizeof(D3DMATERIAL9), 4 * 4 * sizeof(float) + sizeof(float));
    // Sixteen floats place the power at byte 64, directly after the last colour.
    EXPECT_EQ(offsetof(D3DMATERIAL9, Power), 16 * sizeof(float));
}
