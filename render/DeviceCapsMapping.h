#ifndef QYX_DEVICECAPSMAPPING_H
#define QYX_DEVICECAPSMAPPING_H

#include <cstdint>

#include "render/RendererCaps.h"

namespace Qyx
{

// What the device's capability query answers, in the parts the renderer reads. The shader
// versions are Direct3D's tokens (D3DVS_VERSION / D3DPS_VERSION).
struct DeviceCapsRecord
{
    int32_t maxSimultaneousTextures = 0;
    int32_t maxActiveLights = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
};

// Turns the device's capabilities into the RendererCaps the techniques test.
class DeviceCapsMapping
{
public:
    static uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
    static uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

    // Exactly 1.1, 2.0 or 3.0; anything else is no vertex shaders.
    static ShaderLevel VertexShaderLevel(uint32_t version);
    // 1.1 to 1.4, 2.0 or 3.0; anything else is no pixel shaders.
    static ShaderLevel PixelShaderLevel(uint32_t version);

    // Counts and both levels; without pixel shaders the vertex programs are of no use either.
    // The depth-texture flag is the caller's (a separate format check).
    static void Fill(const DeviceCapsRecord& record, RendererCaps& caps);
};

}

#endif
