/*
 * Turns the state fields of one pass into a sequence of device state writes. ApplyRenderStates
 * walks the groups in a fixed order, from blending to point sprites, converts engine values
 * through the ToDevice functions and hands them to the sink. An optional group writes its switch
 * in either case but its parameters only when it is on, so the parameters of a group that is off
 * keep whatever value the device already has.
 */
#include "render/RenderStateBlock.h"

#include "render/RenderStateSink.h"
#include "render/RenderStateValues.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(RenderStateBlock, Object)

RenderStateBlock::RenderStateBlock()
    : alphaBlend(false), sourceBlend(BLEND_SOURCE_ALPHA), destinationBlend(BLEND_ONE_MINUS_SOURCE_ALPHA),
      alphaTest(false), alphaFunction(COMPARE_ALWAYS), alphaReference(1), cull(true),
      cullMode(CULL_COUNTER_CLOCKWISE), fog(false), fogStart(0.0f), fogEnd(1000.0f), fogDensity(1.0f),
      fogColor(0.5f, 0.5f, 0.5f, 1.0f), fogMode(FOG_LINEAR), perPixelFog(false), diffuse(0.8f, 0.8f, 0.8f, 1.0f),
      ambient(0.2f, 0.2f, 0.2f, 1.0f), specular(0.0f, 0.0f, 0.0f, 1.0f), emissive(0.0f, 0.0f, 0.0f, 1.0f),
      power(1.0f), shadeMode(SHADE_GOURAUD), wireframe(false), depthTest(true), depthWrite(true),
      depthFunction(COMPARE_LESS_EQUAL), stencil(false), stencilFunction(COMPARE_ALWAYS), stencilReference(0),
      stencilFail(STENCIL_KEEP), stencilDepthFail(STENCIL_KEEP), stencilPass(STENCIL_KEEP),
      twoSidedStencil(false), backStencilFunction(COMPARE_ALWAYS), backStencilFail(STENCIL_KEEP),
      backStencilDepthFail(STENCIL_KEEP), backStencilPass(STENCIL_KEEP), pointSprites(false)
{
}

RenderStateBlock::~RenderStateBlock()
{
    // The recorded device block is freed by the pass that owns this block.
}

void RenderStateBlock::ApplyRenderStates(RenderStateSink& sink) const
{
    if (alphaBlend)
    {
        sink.SetRenderState(DRS_ALPHABLENDENABLE, DTRUE);
        sink.SetRenderState(DRS_SRCBLEND, ToDeviceBlend(sourceBlend));
        sink.SetRenderState(DRS_DESTBLEND, ToDeviceBlend(destinationBlend));
    }
    else
    {
        sink.SetRenderState(DRS_ALPHABLENDENABLE, DFALSE);
    }

    if (alphaTest)
    {
        sink.SetRenderState(DRS_ALPHATESTENABLE, DTRUE);
        // Cast without clamping, so a negative value would turn into a huge one; Direct3D 9
        // expects 0 to 255.
        sink.SetRenderState(DRS_ALPHAREF, static_cast<uint32_t>(alphaReference));
        sink.SetRenderState(DRS_ALPHAFUNC, ToDeviceCompare(alphaFunction));
    }
    else
    {
        sink.SetRenderState(DRS_ALPHATESTENABLE, DFALSE);
    }

    // The device has no separate culling switch. Off is a mode of its own, so this one write
    // covers both cases.
    sink.SetRenderState(DRS_CULLMODE, cull ? ToDeviceCull(cullMode) : DCULL_NONE);

    if (fog)
    {
        sink.SetRenderState(DRS_FOGENABLE, DTRUE);
        sink.SetRenderState(DRS_FOGCOLOR, ToDeviceColor(fogColor));
        // Direct3D 9 keeps two fog modes, one per pixel (table) and one per vertex; perPixelFog
        // decides which of them receives the mode.
        uint32_t chosen = perPixelFog ? DRS_FOGTABLEMODE : DRS_FOGVERTEXMODE;
        // The other fog-mode state is switched off, so that a mode an earlier block chose
        // cannot stay in force beside this one.
        uint32_t other = perPixelFog ? DRS_FOGVERTEXMODE : DRS_FOGTABLEMODE;
        // The exponential modes use only the density and the linear one only start and end, so
        // just the matching parameters are written.
        if (fogMode == FOG_EXPONENTIAL || fogMode == FOG_EXPONENTIAL_SQUARED)
        {
            sink.SetRenderState(chosen, ToDeviceFog(fogMode));
            sink.SetRenderState(other, DFOG_NONE);
            // The float's bits are sent, not a rounded number: a density of 1.0 goes out as
            // 0x3F800000.
            sink.SetRenderState(DRS_FOGDENSITY, ToDeviceFloat(fogDensity));
        }
        else
        {
            // An unknown fogMode lands here too, in agreement with ToDeviceFog, which also falls
            // back to linear.
            sink.SetRenderState(chosen, DFOG_LINEAR);
            sink.SetRenderState(other, DFOG_NONE);
            sink.SetRenderState(DRS_FOGSTART, ToDeviceFloat(fogStart));
            sink.SetRenderState(DRS_FOGEND, ToDeviceFloat(fogEnd));
        }
    }
    else
    {
        sink.SetRenderState(DRS_FOGENABLE, DFALSE);
    }

    sink.SetMaterial(diffuse, ambient, specular, emissive, power);

    sink.SetRenderState(DRS_SHADEMODE, ToDeviceShade(shadeMode));

    if (stencil)
    {
        sink.SetRenderState(DRS_STENCILENABLE, DTRUE);
        sink.SetRenderState(DRS_STENCILFUNC, ToDeviceCompare(stencilFunction));
        sink.SetRenderState(DRS_STENCILREF, static_cast<uint32_t>(stencilReference));
        sink.SetRenderState(DRS_STENCILFAIL, ToDeviceStencil(stencilFail));
        sink.SetRenderState(DRS_STENCILPASS, ToDeviceStencil(stencilPass));
        sink.SetRenderState(DRS_STENCILZFAIL, ToDeviceStencil(stencilDepthFail));
    }
    else
    {
        sink.SetRenderState(DRS_STENCILENABLE, DFALSE);
    }

    // Direct3D 9 applies these to counter-clockwise faces, and only while stencilling itself is
    // enabled. There is no second reference value: both sides compare with stencilReference, which
    // is written in the branch above.
    if (twoSidedStencil)
    {
        sink.SetRenderState(DRS_TWOSIDEDSTENCILMODE, DTRUE);
        sink.SetRenderState(DRS_CCW_STENCILFUNC, ToDeviceCompare(backStencilFunction));
        sink.SetRenderState(DRS_CCW_STENCILFAIL, ToDeviceStencil(backStencilFail));
        sink.SetRenderState(DRS_CCW_STENCILPASS, ToDeviceStencil(backStencilPass));
        sink.SetRenderState(DRS_CCW_STENCILZFAIL, ToDeviceStencil(backStencilDepthFail));
    }
    else
    {
        sink.SetRenderState(DRS_TWOSIDEDSTENCILMODE, DFALSE);
    }

    sink.SetRenderState(DRS_FILLMODE, wireframe ? DFILL_WIREFRAME : DFILL_SOLID);

    if (depthTest)
    {
        sink.SetRenderState(DRS_ZENABLE, DZB_TRUE);
        // depthWrite matters only with the depth test on, since Direct3D 9 writes no depth while
        // the depth buffer is disabled. A pass that should write without testing needs depthTest
        // together with COMPARE_ALWAYS.
        sink.SetRenderState(DRS_ZWRITEENABLE, depthWrite ? DTRUE : DFALSE);
        sink.SetRenderState(DRS_ZFUNC, ToDeviceCompare(depthFunction));
    }
    else
    {
        sink.SetRenderState(DRS_ZENABLE, DZB_FALSE);
    }

    // All eight stages are applied, whether or not the pass uses them, and each is told its own
    // index.
    for (uint32_t stage = 0; stage < static_cast<uint32_t>(STAGE_COUNT); ++stage)
        stages[stage].ApplyStates(stage, sink);

    if (pointSprites)
    {
        sink.SetRenderState(DRS_POINTSPRITEENABLE, DTRUE);
        // With scaling on, Direct3D 9 computes the pixel size as viewport height * size / sqrt(A +
        // B * d + C * d * d). A = B = 0 and C = 1 reduce this to height * size / d: size 0.1 at
        // distance 10 in a viewport 720 high gives 7.2 pixels. The size set here serves vertices
        // that carry none of their own.
        sink.SetRenderState(DRS_POINTSCALEENABLE, DTRUE);
        sink.SetRenderState(DRS_POINTSIZE, ToDeviceFloat(0.1f));
        sink.SetRenderState(DRS_POINTSIZE_MIN, ToDeviceFloat(0.0f));
        sink.SetRenderState(DRS_POINTSCALE_A, ToDeviceFloat(0.0f));
        sink.SetRenderState(DRS_POINTSCALE_B, ToDeviceFloat(0.0f));
        sink.SetRenderState(DRS_POINTSCALE_C, ToDeviceFloat(1.0f));
    }
    else
    {
        sink.SetRenderState(DRS_POINTSPRITEENABLE, DFALSE);
    }
}

}
