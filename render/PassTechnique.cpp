/*
 * Decides whether the device meets a technique's needs, which Build asks before it makes a pass.
 */
#include "render/PassTechnique.h"

#include "render/Renderer.h"

namespace Qyx
{

bool TechniqueNeeds::HasLevel(ShaderLevel device, ShaderLevel needed)
{
    if (needed == SHADER_LEVEL_NONE)
        return true;
    // The separate test makes a device without programs fail a real need, whatever number
    // SHADER_LEVEL_NONE has.
    return device != SHADER_LEVEL_NONE && device >= needed;
}

bool TechniqueNeeds::AreMet() const
{
    if (programs == SHADER_LEVEL_NONE && textures <= 0 && lights <= 0 && !depthTextures)
        return true;
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return false;
    const RendererCaps& caps = renderer->GetCaps();
    return HasLevel(caps.vertexShaderLevel, programs) && HasLevel(caps.pixelShaderLevel, programs) &&
           caps.maxSimultaneousTextures >= textures && caps.maxActiveLights >= lights &&
           (!depthTextures || caps.depthTextures);
}

}
