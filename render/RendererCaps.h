#ifndef QYX_RENDERERCAPS_H
#define QYX_RENDERERCAPS_H

#include <cstdint>

namespace Qyx
{

// Shader model of the device; the effects index their program tables with it. The value 3
// is never produced.
enum ShaderLevel : int32_t
{
    SHADER_LEVEL_1 = 0,
    SHADER_LEVEL_2 = 1,
    SHADER_LEVEL_3 = 2,
    SHADER_LEVEL_NONE = 4
};

// What the device can do: filled once when the device is created, read by the techniques'
// capability checks.
class RendererCaps
{
public:
    RendererCaps() { Reset(); }

    void Reset()
    {
        maxSimultaneousTextures = 0;
        maxActiveLights = 0;
        vertexShaderLevel = SHADER_LEVEL_NONE;
        pixelShaderLevel = SHADER_LEVEL_NONE;
        depthTextures = false;
    }

    int32_t maxSimultaneousTextures;
    int32_t maxActiveLights;
    ShaderLevel vertexShaderLevel;
    ShaderLevel pixelShaderLevel;
    bool depthTextures;
};

}

#endif
