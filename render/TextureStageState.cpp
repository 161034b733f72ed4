/*
 * Turns one texture stage's settings into device states and hands them to a RenderStateSink.
 * ApplyStates first settles the colour and alpha sides, from the combine fields or from the fixed
 * choices in FixedSides, then writes the arguments the chosen operations read, the sampler states
 * and the coordinate source. Nothing is cached here, so a changed field shows at the next
 * ApplyStates.
 */
#include "render/TextureStageState.h"

#include <cstring>

#include "render/RenderStateSink.h"
#include "render/RenderStateValues.h"

namespace Qyx
{

namespace
{

// The first test is written negated so that NaN, which fails such comparisons, ends up as 0
// instead of reaching the cast.
uint32_t ToDeviceChannel(float value)
{
    // Out-of-range channels saturate; the plain conversion would be undefined for them.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // The value lies strictly between 0 and 1 here: 0.5 gives 127.5, cut to 127.
    return static_cast<uint32_t>(value * 255.0f);
}

// The operation and the three arguments (index 0 is argument 0) of one side of a stage.
struct StageSide
{
    uint32_t operation;
    uint32_t arguments[3];
};

// Starts from texture times current on both sides; a mode overwrites just what differs, so values
// without a case of their own keep that product.
void FixedSides(int32_t applyMode, StageSide& color, StageSide& alpha)
{
    color = StageSide{DTOP_MODULATE, {0, DTA_TEXTURE, DTA_CURRENT}};
    alpha = StageSide{DTOP_MODULATE, {0, DTA_TEXTURE, DTA_CURRENT}};
    switch (applyMode)
    {
    case APPLY_REPLACE:
        color = StageSide{DTOP_SELECTARG1, {0, DTA_TEXTURE, 0}};
        alpha = StageSide{DTOP_SELECTARG1, {0, DTA_TEXTURE, 0}};
        break;
    // Texture alpha mixes texture over current: an alpha of 0.25 gives a quarter texture and three
    // quarters current. The incoming alpha passes through unchanged.
    case APPLY_DECAL:
        color = StageSide{DTOP_BLENDTEXTUREALPHA, {0, DTA_TEXTURE, DTA_CURRENT}};
        alpha = StageSide{DTOP_SELECTARG1, {0, DTA_CURRENT, 0}};
        break;
    // Argument 0 is the lerp weight, so the texture's own colour picks, per channel, between the
    // texture factor (at 1) and the current colour (at 0). Alpha keeps the product set above.
    case APPLY_BLEND:
        color = StageSide{DTOP_LERP, {DTA_TEXTURE, DTA_TFACTOR, DTA_CURRENT}};
        break;
    case APPLY_ADD:
        color = StageSide{DTOP_ADD, {0, DTA_TEXTURE, DTA_CURRENT}};
        alpha = StageSide{DTOP_ADD, {0, DTA_TEXTURE, DTA_CURRENT}};
        break;
    default:
        break;
    }
}

}

// A channel is at most 255, so the shifted bytes cannot overlap: r 1, g 0.5, b 0, a 1 packs to
// 0xFFFF7F00.
uint32_t ToDeviceColor(const ColorRGBA& color)
{
    return (ToDeviceChannel(color.a) << 24) | (ToDeviceChannel(color.r) << 16) | (ToDeviceChannel(color.g) << 8)
           | ToDeviceChannel(color.b);
}

uint32_t ToDeviceFloat(float value)
{
    uint32_t bits = 0;
    // Copying the bytes keeps the bits without breaking the aliasing rules; 1.0f becomes
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TextureStageState::TextureStageState()
    : magnificationFilter(FILTER_LINEAR), minificationFilter(FILTER_LINEAR_LINEAR_MIP), addressU(ADDRESS_WRAP),
      addressV(ADDRESS_WRAP), addressW(ADDRESS_WRAP), borderColor(0.0f, 1.0f, 0.0f, 1.0f),
      applyMode(APPLY_MODULATE), constantColor(1.0f, 1.0f, 1.0f, 1.0f), colorOperation(COMBINE_MODULATE),
      alphaOperation(COMBINE_MODULATE), colorSource1(SOURCE_TEXTURE), colorSource2(SOURCE_PREVIOUS),
      colorSource0(SOURCE_CONSTANT_COLOR), alphaSource1(SOURCE_TEXTURE), alphaSource2(SOURCE_PREVIOUS),
      alphaSource0(SOURCE_CONSTANT_COLOR), colorOperand1(OPERAND_COLOR), colorOperand2(OPERAND_COLOR),
      colorOperand0(OPERAND_COLOR), alphaOperand1(OPERAND_ALPHA), alphaOperand2(OPERAND_ALPHA),
      alphaOperand0(OPERAND_ALPHA), texGenMode(TEXGEN_NONE)
{
}

void TextureStageState::ApplyStates(uint32_t stage, RenderStateSink& sink) const
{
    StageSide color;
    StageSide alpha;
    if (applyMode == APPLY_COMBINE)
    {
        color.operation = ToDeviceCombine(colorOperation);
        color.arguments[0] = ToDeviceSource(colorSource0) | ToDeviceOperand(colorOperand0);
        color.arguments[1] = ToDeviceSource(colorSource1) | ToDeviceOperand(colorOperand1);
        color.arguments[2] = ToDeviceSource(colorSource2) | ToDeviceOperand(colorOperand2);
        alpha.operation = ToDeviceCombine(alphaOperation);
        alpha.arguments[0] = ToDeviceSource(alphaSource0) | ToDeviceOperand(alphaOperand0);
        alpha.arguments[1] = ToDeviceSource(alphaSource1) | ToDeviceOperand(alphaOperand1);
        alpha.arguments[2] = ToDeviceSource(alphaSource2) | ToDeviceOperand(alphaOperand2);
    }
    else
    {
        FixedSides(applyMode, color, alpha);
    }

    // Argument 1 is written whatever the count; arguments 2 and 0 follow only when the operation
    // reads them. A skipped argument keeps the value it had before.
    int32_t colorArguments = DeviceOperationArguments(color.operation);
    int32_t alphaArguments = DeviceOperationArguments(alpha.operation);
    sink.SetTextureStageState(stage, DTSS_COLOROP, color.operation);
    sink.SetTextureStageState(stage, DTSS_COLORARG1, color.arguments[1]);
    sink.SetTextureStageState(stage, DTSS_ALPHAOP, alpha.operation);
    sink.SetTextureStageState(stage, DTSS_ALPHAARG1, alpha.arguments[1]);
    if (colorArguments >= 2)
        sink.SetTextureStageState(stage, DTSS_COLORARG2, color.arguments[2]);
    if (alphaArguments >= 2)
        sink.SetTextureStageState(stage, DTSS_ALPHAARG2, alpha.arguments[2]);
    if (colorArguments == 3)
        sink.SetTextureStageState(stage, DTSS_COLORARG0, color.arguments[0]);
    if (alphaArguments == 3)
        sink.SetTextureStageState(stage, DTSS_ALPHAARG0, alpha.arguments[0]);

    // One device value serves every stage: the last stage's constant colour wins.
    sink.SetRenderState(DRS_TEXTUREFACTOR, ToDeviceColor(constantColor));

    // One minification value carries both the filter within a mip level and the one between
    // levels, so it is converted twice.
    sink.SetSamplerState(stage, DSAMP_MINFILTER, ToDeviceMinFilter(minificationFilter));
    sink.SetSamplerState(stage, DSAMP_MAGFILTER, ToDeviceMagFilter(magnificationFilter));
    sink.SetSamplerState(stage, DSAMP_MIPFILTER, ToDeviceMipFilter(minificationFilter));
    sink.SetSamplerState(stage, DSAMP_ADDRESSU, ToDeviceAddress(addressU));
    sink.SetSamplerState(stage, DSAMP_ADDRESSV, ToDeviceAddress(addressV));
    sink.SetSamplerState(stage, DSAMP_ADDRESSW, ToDeviceAddress(addressW));
    sink.SetSamplerState(stage, DSAMP_BORDERCOLOR, ToDeviceColor(borderColor));

    // Stage i always reads coordinate set i.
    sink.SetTextureStageState(stage, DTSS_TEXCOORDINDEX, stage | ToDeviceTexGen(texGenMode));
    if (texGenMode == TEXGEN_PROJECTED)
    {
        sink.SetTextureStageState(stage, DTSS_TEXTURETRANSFORMFLAGS, DTTFF_PROJECTED);
    }
    else if (texGenMode >= TEXGEN_REFLECTION_VECTOR && texGenMode <= TEXGEN_SPHERE_MAP)
    {
        // Reached through a range test, so the enumerators between TEXGEN_REFLECTION_VECTOR and
        // TEXGEN_SPHERE_MAP must stay consecutive. Three coordinates go through the texture
        // matrix; normals are renormalised because a scaled world matrix changes their length.
        sink.SetTextureStageState(stage, DTSS_TEXTURETRANSFORMFLAGS, DTTFF_COUNT3);
        sink.SetRenderState(DRS_NORMALIZENORMALS, DTRUE);
    }
    else
    {
        // A block recorded earlier may have left a generating stage's flags in force.
        sink.SetTextureStageState(stage, DTSS_TEXTURETRANSFORMFLAGS, DTTFF_DISABLE);
    }
}

}
