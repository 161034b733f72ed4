#ifndef QYX_TEXTURESTAGESTATE_H
#define QYX_TEXTURESTAGESTATE_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "render/RenderStateEnums.h"

namespace Qyx
{

class RenderStateSink;

// The state of one texture stage and its sampler inside a RenderStateBlock. The operations
// and arguments are read only in the combine apply mode.
class TextureStageState
{
public:
    TextureStageState();

    // Writes the stage's colour and alpha operations and arguments, the texture factor, the
    // sampler states and the coordinate index of stage (and set) number stage.
    void ApplyStates(uint32_t stage, RenderStateSink& sink) const;

    int32_t magnificationFilter;
    int32_t minificationFilter;
    int32_t addressU;
    int32_t addressV;
    int32_t addressW;
    ColorRGBA borderColor;
    int32_t applyMode;
    ColorRGBA constantColor;
    int32_t colorOperation;
    int32_t alphaOperation;
    int32_t colorSource1;
    int32_t colorSource2;
    int32_t colorSource0;
    int32_t alphaSource1;
    int32_t alphaSource2;
    int32_t alphaSource0;
    int32_t colorOperand1;
    int32_t colorOperand2;
    int32_t colorOperand0;
    int32_t alphaOperand1;
    int32_t alphaOperand2;
    int32_t alphaOperand0;
    int32_t texGenMode;
};

// A colour as the device takes it: 32-bit ARGB, each channel times 255 and truncated.
uint32_t ToDeviceColor(const ColorRGBA& color);
// A float state value: its bit pattern.
uint32_t ToDeviceFloat(float value);

}

#endif
