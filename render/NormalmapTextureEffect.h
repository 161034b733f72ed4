#ifndef QYX_NORMALMAPTEXTUREEFFECT_H
#define QYX_NORMALMAPTEXTUREEFFECT_H

#include <cstdint>

#include "core/Pointer.h"
#include "render/TextureEffect.h"
#include "scene/Texture.h"

namespace Qyx
{

// A TextureEffect that carries a normal map and its coordinate set for the classes built on
// it. It draws exactly as a TextureEffect: its own passes never bind the normal map.
class NormalmapTextureEffect : public TextureEffect
{
    QYX_DECLARE_CLASS(NormalmapTextureEffect)

public:
    explicit NormalmapTextureEffect(const String& name = String());

    // The textures' controllers run after the shared update.
    void Update(double time) override;

    void ShowSearchParts(ObjectSearch& search) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;

    void SetNormalmap(Texture* texture) { m_normalmap = texture; }
    Texture* GetNormalmap() const { return m_normalmap; }
    // Clamped to 0..7.
    void SetNormalmapTexCoordSet(int32_t set);
    int32_t GetNormalmapTexCoordSet() const { return m_normalmapTexCoordSet; }

protected:
    NormalmapTextureEffect(const String& name, bool createTechniques);
    void CreateTechniques();

    Pointer<Texture> m_normalmap;
    int32_t m_normalmapTexCoordSet;
};

QYX_REGISTER_CLASS(NormalmapTextureEffect)

}

#endif
