#include <gtest/gtest.h>

#include <d3d9.h>

#include "render/RenderStateValues.h"

// The block writer's numbers are Direct3D 9's own.

using namespace Qyx;

static_assert(DRS_ZENABLE == D3DRS_ZENABLE, "");
static_assert(DRS_FILLMODE == D3DRS_FILLMODE, "");
static_assert(DRS_SHADEMODE == D3DRS_SHADEMODE, "");
static_assert(DRS_ZWRITEENABLE == D3DRS_ZWRITEENABLE, "");
static_assert(DRS_ALPHATESTENABLE == D3DRS_ALPHATESTENABLE, "");
static_assert(DRS_SRCBLEND == D3DRS_SRCBLEND, "");
static_assert(DRS_DESTBLEND == D3DRS_DESTBLEND, "");
static_assert(DRS_CULLMODE == D3DRS_CULLMODE, "");
static_assert(DRS_ZFUNC == D3DRS_ZFUNC, "");
static_assert(DRS_ALPHAREF == D3DRS_ALPHAREF, "");
static_assert(DRS_ALPHAFUNC == D3DRS_ALPHAFUNC, "");
static_assert(DRS_ALPHABLENDENABLE == D3DRS_ALPHABLENDENABLE, "");
static_assert(DRS_FOGENABLE == D3DRS_FOGENABLE, "");
static_assert(DRS_SPECULARENABLE == D3DRS_SPECULARENABLE, "");
static_assert(DRS_FOGCOLOR == D3DRS_FOGCOLOR, "");
static_assert(DRS_FOGTABLEMODE == D3DRS_FOGTABLEMODE, "");
static_assert(DRS_FOGSTART == D3DRS_FOGSTART, "");
static_assert(DRS_FOGEND == D3DRS_FOGEND, "");
static_assert(DRS_FOGDENSITY == D3DRS_FOGDENSITY, "");
static_assert(DRS_STENCILENABLE == D3DRS_STENCILENABLE, "");
static_assert(DRS_STENCILFAIL == D3DRS_STENCILFAIL, "");
static_assert(DRS_STENCILZFAIL == D3DRS_STENCILZFAIL, "");
static_assert(DRS_STENCILPASS == D3DRS_STENCILPASS, "");
static_assert(DRS_STENCILFUNC == D3DRS_STENCILFUNC, "");
static_assert(DRS_STENCILREF == D3DRS_STENCILREF, "");
static_assert(DRS_TEXTUREFACTOR == D3DRS_TEXTUREFACTOR, "");
static_assert(DRS_LIGHTING == D3DRS_LIGHTING, "");
static_assert(DRS_FOGVERTEXMODE == D3DRS_FOGVERTEXMODE, "");
static_assert(DRS_COLORVERTEX == D3DRS_COLORVERTEX, "");
static_assert(DRS_NORMALIZENORMALS == D3DRS_NORMALIZENORMALS, "");
static_assert(DRS_DIFFUSEMATERIALSOURCE == D3DRS_DIFFUSEMATERIALSOURCE, "");
static_assert(DRS_POINTSIZE == D3DRS_POINTSIZE, "");
static_assert(DRS_POINTSIZE_MIN == D3DRS_POINTSIZE_MIN, "");
static_assert(DRS_POINTSPRITEENABLE == D3DRS_POINTSPRITEENABLE, "");
static_assert(DRS_POINTSCALEENABLE == D3DRS_POINTSCALEENABLE, "");
static_assert(DRS_POINTSCALE_A == D3DRS_POINTSCALE_A, "");
static_assert(DRS_POINTSCALE_B == D3DRS_POINTSCALE_B, "");
static_assert(DRS_POINTSCALE_C == D3DRS_POINTSCALE_C, "");
static_assert(DRS_TWOSIDEDSTENCILMODE == D3DRS_TWOSIDEDSTENCILMODE, "");
static_assert(DRS_CCW_STENCILFAIL == D3DRS_CCW_STENCILFAIL, "");
static_assert(DRS_CCW_STENCILZFAIL == D3DRS_CCW_STENCILZFAIL, "");
static_assert(DRS_CCW_STENCILPASS == D3DRS_CCW_STENCILPASS, "");
static_assert(DRS_CCW_STENCILFUNC == D3DRS_CCW_STENCILFUNC, "");

static_assert(DTSS_COLOROP == D3DTSS_COLOROP, "");
static_assert(DTSS_COLORARG1 == D3DTSS_COLORARG1, "");
static_assert(DTSS_COLORARG2 == D3DTSS_COLORARG2, "");
static_assert(DTSS_ALPHAOP == D3DTSS_ALPHAOP, "");
static_assert(DTSS_ALPHAARG1 == D3DTSS_ALPHAARG1, "");
static_assert(DTSS_ALPHAARG2 == D3DTSS_ALPHAARG2, "");
static_assert(DTSS_TEXCOORDINDEX == D3DTSS_TEXCOORDINDEX, "");
static_assert(DTSS_TEXTURETRANSFORMFLAGS == D3DTSS_TEXTURETRANSFORMFLAGS, "");
static_assert(DTSS_COLORARG0 == D3DTSS_COLORARG0, "");
static_assert(DTSS_ALPHAARG0 == D3DTSS_ALPHAARG0, "");

static_assert(DSAMP_ADDRESSU == D3DSAMP_ADDRESSU, "");
static_assert(DSAMP_ADDRESSV == D3DSAMP_ADDRESSV, "");
static_assert(DSAMP_ADDRESSW == D3DSAMP_ADDRESSW, "");
static_assert(DSAMP_BORDERCOLOR == D3DSAMP_BORDERCOLOR, "");
static_assert(DSAMP_MAGFILTER == D3DSAMP_MAGFILTER, "");
static_assert(DSAMP_MINFILTER == D3DSAMP_MINFILTER, "");
static_assert(DSAMP_MIPFILTER == D3DSAMP_MIPFILTER, "");

static_assert(DTRUE == TRUE && DFALSE == FALSE, "");
static_assert(DZB_TRUE == D3DZB_TRUE && DZB_FALSE == D3DZB_FALSE, "");
static_assert(DCULL_NONE == D3DCULL_NONE && DCULL_CW == D3DCULL_CW && DCULL_CCW == D3DCULL_CCW, "");
static_assert(DFOG_NONE == D3DFOG_NONE && DFOG_EXP == D3DFOG_EXP && DFOG_EXP2 == D3DFOG_EXP2
                  && DFOG_LINEAR == D3DFOG_LINEAR, "");
static_assert(DSHADE_FLAT == D3DSHADE_FLAT && DSHADE_GOURAUD == D3DSHADE_GOURAUD, "");
static_assert(DFILL_WIREFRAME == D3DFILL_WIREFRAME && DFILL_SOLID == D3DFILL_SOLID, "");
static_assert(DTEXF_NONE == D3DTEXF_NONE && DTEXF_POINT == D3DTEXF_POINT && DTEXF_LINEAR == D3DTEXF_LINEAR, "");
static_assert(DTADDRESS_WRAP == D3DTADDRESS_WRAP && DTADDRESS_CLAMP == D3DTADDRESS_CLAMP
                  && DTADDRESS_BORDER == D3DTADDRESS_BORDER, "");
static_assert(DTOP_SELECTARG1 == D3DTOP_SELECTARG1 && DTOP_MODULATE == D3DTOP_MODULATE && DTOP_ADD == D3DTOP_ADD
                  && DTOP_ADDSIGNED == D3DTOP_ADDSIGNED && DTOP_SUBTRACT == D3DTOP_SUBTRACT
                  && DTOP_BLENDTEXTUREALPHA == D3DTOP_BLENDTEXTUREALPHA && DTOP_LERP == D3DTOP_LERP, "");
static_assert(DTA_DIFFUSE == D3DTA_DIFFUSE && DTA_CURRENT == D3DTA_CURRENT && DTA_TEXTURE == D3DTA_TEXTURE
                  && DTA_TFACTOR == D3DTA_TFACTOR && DTA_COMPLEMENT == D3DTA_COMPLEMENT
                  && DTA_ALPHAREPLICATE == D3DTA_ALPHAREPLICATE, "");
static_assert(DTCI_PASSTHRU == D3DTSS_TCI_PASSTHRU && DTCI_CAMERASPACENORMAL == D3DTSS_TCI_CAMERASPACENORMAL
                  && DTCI_CAMERASPACEPOSITION == D3DTSS_TCI_CAMERASPACEPOSITION
                  && DTCI_CAMERASPACEREFLECTIONVECTOR == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR
                  && DTCI_SPHEREMAP == D3DTSS_TCI_SPHEREMAP, "");
static_assert(DTTFF_DISABLE == D3DTTFF_DISABLE && DTTFF_COUNT3 == D3DTTFF_COUNT3
                  && DTTFF_PROJECTED == D3DTTFF_PROJECTED, "");
static_assert(DMCS_MATERIAL == D3DMCS_MATERIAL, "");

// Every engine enumeration value, through its mapping.
static_assert(ToDeviceBlend(BLEND_ZERO) == D3DBLEND_ZERO && ToDeviceBlend(BLEND_ONE) == D3DBLEND_ONE
                  && ToDeviceBlend(BLEND_SOURCE_COLOR) == D3DBLEND_SRCCOLOR
                  && ToDeviceBlend(BLEND_ONE_MINUS_SOURCE_COLOR) == D3DBLEND_INVSRCCOLOR
                  && ToDeviceBlend(BLEND_SOURCE_ALPHA) == D3DBLEND_SRCALPHA
                  && ToDeviceBlend(BLEND_ONE_MINUS_SOURCE_ALPHA) == D3DBLEND_INVSRCALPHA
                  && ToDeviceBlend(BLEND_DESTINATION_COLOR) == D3DBLEND_DESTCOLOR
                  && ToDeviceBlend(BLEND_ONE_MINUS_DESTINATION_COLOR) == D3DBLEND_INVDESTCOLOR
                  && ToDeviceBlend(BLEND_DESTINATION_ALPHA) == D3DBLEND_DESTALPHA
                  && ToDeviceBlend(BLEND_ONE_MINUS_DESTINATION_ALPHA) == D3DBLEND_INVDESTALPHA, "");
static_assert(ToDeviceCompare(COMPARE_NEVER) == D3DCMP_NEVER && ToDeviceCompare(COMPARE_LESS) == D3DCMP_LESS
                  && ToDeviceCompare(COMPARE_LESS_EQUAL) == D3DCMP_LESSEQUAL
                  && ToDeviceCompare(COMPARE_EQUAL) == D3DCMP_EQUAL
                  && ToDeviceCompare(COMPARE_NOT_EQUAL) == D3DCMP_NOTEQUAL
                  && ToDeviceCompare(COMPARE_GREATER) == D3DCMP_GREATER
                  && ToDeviceCompare(COMPARE_GREATER_EQUAL) == D3DCMP_GREATEREQUAL
                  && ToDeviceCompare(COMPARE_ALWAYS) == D3DCMP_ALWAYS, "");
static_assert(ToDeviceStencil(STENCIL_KEEP) == D3DSTENCILOP_KEEP && ToDeviceStencil(STENCIL_ZERO) == D3DSTENCILOP_ZERO
                  && ToDeviceStencil(STENCIL_REPLACE) == D3DSTENCILOP_REPLACE
                  && ToDeviceStencil(STENCIL_INVERT) == D3DSTENCILOP_INVERT
                  && ToDeviceStencil(STENCIL_INCREMENT) == D3DSTENCILOP_INCR
                  && ToDeviceStencil(STENCIL_DECREMENT) == D3DSTENCILOP_DECR, "");
static_assert(ToDeviceCull(CULL_CLOCKWISE) == D3DCULL_CW && ToDeviceCull(CULL_COUNTER_CLOCKWISE) == D3DCULL_CCW, "");
static_assert(ToDeviceFog(FOG_LINEAR) == D3DFOG_LINEAR && ToDeviceFog(FOG_EXPONENTIAL) == D3DFOG_EXP
                  && ToDeviceFog(FOG_EXPONENTIAL_SQUARED) == D3DFOG_EXP2, "");
static_assert(ToDeviceShade(SHADE_FLAT) == D3DSHADE_FLAT && ToDeviceShade(SHADE_GOURAUD) == D3DSHADE_GOURAUD, "");
static_assert(ToDeviceMagFilter(FILTER_NEAREST) == D3DTEXF_POINT && ToDeviceMagFilter(FILTER_LINEAR) == D3DTEXF_LINEAR, "");
static_assert(ToDeviceMinFilter(FILTER_LINEAR_NEAREST_MIP) == D3DTEXF_LINEAR
                  && ToDeviceMipFilter(FILTER_LINEAR_NEAREST_MIP) == D3DTEXF_POINT
                  && ToDeviceMinFilter(FILTER_NEAREST_LINEAR_MIP) == D3DTEXF_POINT
                  && ToDeviceMipFilter(FILTER_NEAREST_LINEAR_MIP) == D3DTEXF_LINEAR
                  && ToDeviceMipFilter(FILTER_LINEAR) == D3DTEXF_NONE, "");
static_assert(ToDeviceAddress(ADDRESS_CLAMP) == D3DTADDRESS_CLAMP && ToDeviceAddress(ADDRESS_WRAP) == D3DTADDRESS_WRAP
                  && ToDeviceAddress(ADDRESS_BORDER) == D3DTADDRESS_BORDER, "");
static_assert(ToDeviceCombine(COMBINE_REPLACE) == D3DTOP_SELECTARG1 && ToDeviceCombine(COMBINE_MODULATE) == D3DTOP_MODULATE
                  && ToDeviceCombine(COMBINE_ADD) == D3DTOP_ADD && ToDeviceCombine(COMBINE_SUBTRACT) == D3DTOP_SUBTRACT
                  && ToDeviceCombine(COMBINE_ADD_SIGNED) == D3DTOP_ADDSIGNED
                  && ToDeviceCombine(COMBINE_INTERPOLATE) == D3DTOP_LERP, "");
static_assert(ToDeviceSource(SOURCE_TEXTURE) == D3DTA_TEXTURE && ToDeviceSource(SOURCE_PRIMARY_COLOR) == D3DTA_DIFFUSE
                  && ToDeviceSource(SOURCE_CONSTANT_COLOR) == D3DTA_TFACTOR
                  && ToDeviceSource(SOURCE_PREVIOUS) == D3DTA_CURRENT, "");
static_assert(ToDeviceOperand(OPERAND_COLOR) == 0 && ToDeviceOperand(OPERAND_ONE_MINUS_COLOR) == D3DTA_COMPLEMENT
                  && ToDeviceOperand(OPERAND_ALPHA) == D3DTA_ALPHAREPLICATE
                  && ToDeviceOperand(OPERAND_ONE_MINUS_ALPHA) == (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE), "");
static_assert(ToDeviceTexGen(TEXGEN_NONE) == D3DTSS_TCI_PASSTHRU
                  && ToDeviceTexGen(TEXGEN_REFLECTION_VECTOR) == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR
                  && ToDeviceTexGen(TEXGEN_NORMAL) == D3DTSS_TCI_CAMERASPACENORMAL
                  && ToDeviceTexGen(TEXGEN_POSITION) == D3DTSS_TCI_CAMERASPACEPOSITION
                  && ToDeviceTexGen(TEXGEN_SPHERE_MAP) == D3DTSS_TCI_SPHEREMAP
                  && ToDeviceTexGen(TEXGEN_PROJECTED) == D3DTSS_TCI_PASSTHRU, "");

TEST(RenderStateValuesWin32Test, MaterialLayoutMatchesTheDevice)
{
    // The sink hands the material over as four colours and the power, in D3DMATERIAL9's order.
    EXPECT_EQ(sizeof(D3DMATERIAL9), 4 * 4 * sizeof(float) + sizeof(float));
    EXPECT_EQ(offsetof(D3DMATERIAL9, Power), 16 * sizeof(float));
}
