/*
 * Numbers the choices a pass can make for blending, comparison, culling, fog, stencilling and
 * texturing. RenderStateBlock holds them as plain ints and the ToDevice functions match them by
 * name, so an int that is already set keeps its meaning only as long as its entry keeps its
 * number.
 */
#ifndef QYX_RENDERSTATEENUMS_H
#define QYX_RENDERSTATEENUMS_H

#include <cstdint>

namespace Qyx
{

// The engine's names for the fixed-function states of a pass. Every value is stored as a
// 32-bit int; RenderStateValues.h maps each one to its Direct3D 9 number.

enum BlendFactor : int32_t
{
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SOURCE_COLOR = 2,
    BLEND_ONE_MINUS_SOURCE_COLOR = 3,
    BLEND_SOURCE_ALPHA = 4,
    BLEND_ONE_MINUS_SOURCE_ALPHA = 5,
    BLEND_DESTINATION_COLOR = 6,
    BLEND_ONE_MINUS_DESTINATION_COLOR = 7,
    BLEND_DESTINATION_ALPHA = 8,
    BLEND_ONE_MINUS_DESTINATION_ALPHA = 9
};

// The order is not Direct3D 9's, so adding 1 does not convert: COMPARE_LESS_EQUAL is 2 here and 4
// on the device.
enum CompareFunction : int32_t
{
    COMPARE_NEVER = 0,
    COMPARE_LESS = 1,
    COMPARE_LESS_EQUAL = 2,
    COMPARE_EQUAL = 3,
    COMPARE_NOT_EQUAL = 4,
    COMPARE_GREATER = 5,
    COMPARE_GREATER_EQUAL = 6,
    COMPARE_ALWAYS = 7
};

// There is no entry for culling nothing; RenderStateBlock keeps that in its separate cull flag.
enum CullMode : int32_t
{
    CULL_CLOCKWISE = 0,
    CULL_COUNTER_CLOCKWISE = 1
};

enum FogMode : int32_t
{
    FOG_LINEAR = 0,
    FOG_EXPONENTIAL = 1,
    FOG_EXPONENTIAL_SQUARED = 2
};

enum ShadeMode : int32_t
{
    SHADE_FLAT = 0,
    SHADE_GOURAUD = 1
};

enum StencilOperation : int32_t
{
    STENCIL_KEEP = 0,
    STENCIL_ZERO = 1,
    STENCIL_REPLACE = 2,
    STENCIL_INVERT = 3,
    STENCIL_INCREMENT = 4,
    STENCIL_DECREMENT = 5
};

// Magnification uses the first two values; minification all six.
enum TextureFilter : int32_t
{
    FILTER_NEAREST = 0,
    FILTER_LINEAR = 1,
    // From here on the first word is the filter within a mip level and the second the one between
    // levels.
    FILTER_NEAREST_NEAREST_MIP = 2,
    FILTER_NEAREST_LINEAR_MIP = 3,
    FILTER_LINEAR_NEAREST_MIP = 4,
    FILTER_LINEAR_LINEAR_MIP = 5
};

enum TextureAddress : int32_t
{
    ADDRESS_CLAMP = 0,
    ADDRESS_WRAP = 1,
    ADDRESS_BORDER = 2
};

enum TextureApplyMode : int32_t
{
    APPLY_REPLACE = 0,
    APPLY_DECAL = 1,
    APPLY_MODULATE = 2,
    APPLY_BLEND = 3,
    APPLY_ADD = 4,
    APPLY_COMBINE = 5
};

enum CombineOperation : int32_t
{
    COMBINE_REPLACE = 0,
    COMBINE_MODULATE = 1,
    COMBINE_ADD = 2,
    COMBINE_SUBTRACT = 3,
    COMBINE_ADD_SIGNED = 4,
    COMBINE_INTERPOLATE = 5
};

enum CombineSource : int32_t
{
    SOURCE_TEXTURE = 0,
    SOURCE_PRIMARY_COLOR = 1,
    SOURCE_CONSTANT_COLOR = 2,
    SOURCE_PREVIOUS = 3
};

enum CombineOperand : int32_t
{
    OPERAND_COLOR = 0,
    OPERAND_ONE_MINUS_COLOR = 1,
    OPERAND_ALPHA = 2,
    OPERAND_ONE_MINUS_ALPHA = 3
};

enum TexGenMode : int32_t
{
    TEXGEN_NONE = 0,
    TEXGEN_REFLECTION_VECTOR = 1,
    TEXGEN_NORMAL = 2,
    TEXGEN_POSITION = 3,
    TEXGEN_SPHERE_MAP = 4,
    // ToDeviceTexGen gives this the same flag as TEXGEN_NONE.
    TEXGEN_PROJECTED = 5
};

}

#endif
