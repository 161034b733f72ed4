#ifndef QYX_PASSTECHNIQUE_H
#define QYX_PASSTECHNIQUE_H

#include <cstdint>
#include <new>

#include "render/RendererCaps.h"
#include "render/Technique.h"

namespace Qyx
{

// What a technique asks of the device before it builds. Asking nothing builds even without a
// renderer; asking anything needs one.
struct TechniqueNeeds
{
    // The lowest vertex and pixel program level; SHADER_LEVEL_NONE: no programs.
    ShaderLevel programs;
    int32_t textures;
    int32_t lights;
    bool depthTextures;

    static TechniqueNeeds Nothing() { return {SHADER_LEVEL_NONE, 0, 0, false}; }
    static TechniqueNeeds Programs(ShaderLevel level, int32_t textures = 0, int32_t lights = 0)
    {
        return {level, textures, lights, false};
    }
    static TechniqueNeeds FixedFunction(int32_t textures, int32_t lights = 0)
    {
        return {SHADER_LEVEL_NONE, textures, lights, false};
    }

    // Against the global renderer's capabilities.
    bool AreMet() const;
    static bool HasLevel(ShaderLevel device, ShaderLevel needed);
};

// A technique of the given passes, made in order with the effect, when the device meets its
// needs. Every effect of the family builds its techniques from this one template.
template <class EffectType, class... PassTypes>
class PassTechnique : public Technique
{
public:
    PassTechnique(EffectType* effect, const TechniqueNeeds& needs)
        : Technique(effect), m_effect(effect), m_needs(needs)
    {
    }

    bool Build() override
    {
        if (!m_needs.AreMet())
            return false;
        Pass* passes[] = {new (std::nothrow) PassTypes(m_effect)...};
        return StorePasses(passes, static_cast<int32_t>(sizeof...(PassTypes)));
    }

protected:
    EffectType* m_effect;
    TechniqueNeeds m_needs;
};

// Puts a technique of these passes at the front of the effect's list (see
// Effect::InsertTechnique for the answer).
template <class... PassTypes, class EffectType>
int InsertPassTechnique(EffectType* effect, const TechniqueNeeds& needs)
{
    return effect->InsertTechnique(new (std::nothrow) PassTechnique<EffectType, PassTypes...>(effect, needs));
}

}

#endif
