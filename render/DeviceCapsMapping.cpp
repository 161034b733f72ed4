/*
 * Translates Direct3D's shader version tokens and device limits into the renderer's own capability
 * record. Versions are compared for equality, not by range, so an unlisted one counts as no
 * support.
 */
#include "render/DeviceCapsMapping.h"

namespace Qyx
{

ShaderLevel DeviceCapsMapping::VertexShaderLevel(uint32_t version)
{
    if (version == VertexShaderVersion(1, 1))
        return SHADER_LEVEL_1;
    if (version == VertexShaderVersion(2, 0))
        return SHADER_LEVEL_2;
    if (version == VertexShaderVersion(3, 0))
        return SHADER_LEVEL_3;
    return SHADER_LEVEL_NONE;
}

ShaderLevel DeviceCapsMapping::PixelShaderLevel(uint32_t version)
{
    // All four 1.x versions share one level; 1.4, for example, is the token 0xFFFF0104.
    for (uint32_t minor = 1; minor <= 4; ++minor)
    {
        if (version == PixelShaderVersion(1, minor))
            return SHADER_LEVEL_1;
    }
    if (version == PixelShaderVersion(2, 0))
        return SHADER_LEVEL_2;
    if (version == PixelShaderVersion(3, 0))
        return SHADER_LEVEL_3;
    return SHADER_LEVEL_NONE;
}

void DeviceCapsMapping::Fill(const DeviceCapsRecord& record, RendererCaps& caps)
{
    caps.maxSimultaneousTextures = record.maxSimultaneousTextures;
    caps.maxActiveLights = record.maxActiveLights;
    caps.vertexShaderLevel = VertexShaderLevel(record.vertexShaderVersion);
    caps.pixelShaderLevel = PixelShaderLevel(record.pixelShaderVersion);
    // Works in one direction only: vertex 3.0 without pixel shaders ends as none for both, while a
    // pixel level survives a missing vertex level. Both levels must be set before this test.
    if (caps.pixelShaderLevel == SHADER_LEVEL_NONE)
        caps.vertexShaderLevel = SHADER_LEVEL_NONE;
}

}
