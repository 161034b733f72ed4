#ifndef QYX_ONELIGHTEFFECT_H
#define QYX_ONELIGHTEFFECT_H

#include <cstdint>

#include "render/LightReference.h"

namespace Qyx
{

// What the one-light effects share over their texture effect Base (TextureEffect,
// LightmapTextureEffect, NormalmapTextureEffect): the light as a second base, stored after
// the base's fields and reached after the base's parts by searches and graph walks, and one
// program column for both programs (LightReference::GetLitProgramLevel). The concrete class
// adds its type record, its techniques and its passes.
template <class Base>
class OneLightEffect : public Base, public LightReference
{
public:
    // The base's record, then the light link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void ShowSearchParts(ObjectSearch& search) override;
    void VisitLinks(LinkVisitor& visitor) override;
    void GetProgramLevels(int32_t& vertexLevel, int32_t& pixelLevel) const override
    {
        vertexLevel = pixelLevel = GetLitProgramLevel();
    }

protected:
    // The base without its techniques: the concrete class puts its own list together.
    explicit OneLightEffect(const String& name) : Base(name, false) {}
};

// Its operations are instantiated once, for the three bases, in OneLightEffect.cpp.

}

#endif
