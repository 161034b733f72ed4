#ifndef QYX_RENDERSTATEBLOCK_H
#define QYX_RENDERSTATEBLOCK_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "core/Object.h"
#include "render/RenderStateEnums.h"
#include "render/RendererResource.h"
#include "render/TextureStageState.h"

namespace Qyx
{

class RenderStateSink;

// The complete fixed-function state of one pass. The renderer writes it into a device state
// block once, while it records the pass, and replays the recording afterwards; the handle of
// the resource part is that recorded block. Nothing of it is streamed but the object data.
class RenderStateBlock : public RendererResource, public Object
{
    QYX_DECLARE_CLASS(RenderStateBlock)

public:
    static const int32_t STAGE_COUNT = 8;

    RenderStateBlock();
    ~RenderStateBlock() override;

    // Writes the whole block, in the device's order of recording.
    void ApplyRenderStates(RenderStateSink& sink) const;

    bool alphaBlend;
    int32_t sourceBlend;
    int32_t destinationBlend;
    bool alphaTest;
    int32_t alphaFunction;
    int32_t alphaReference;
    bool cull;
    int32_t cullMode;
    bool fog;
    float fogStart;
    float fogEnd;
    float fogDensity;
    ColorRGBA fogColor;
    int32_t fogMode;
    bool perPixelFog;
    ColorRGBA diffuse;
    ColorRGBA ambient;
    ColorRGBA specular;
    ColorRGBA emissive;
    float power;
    int32_t shadeMode;
    bool wireframe;
    bool depthTest;
    bool depthWrite;
    int32_t depthFunction;
    bool stencil;
    int32_t stencilFunction;
    int32_t stencilReference;
    int32_t stencilFail;
    int32_t stencilDepthFail;
    int32_t stencilPass;
    bool twoSidedStencil;
    int32_t backStencilFunction;
    int32_t backStencilFail;
    int32_t backStencilDepthFail;
    int32_t backStencilPass;
    TextureStageState stages[STAGE_COUNT];
    bool pointSprites;
};

QYX_REGISTER_CLASS(RenderStateBlock)

}

#endif
