#ifndef QYX_BASETEXTURE_H
#define QYX_BASETEXTURE_H

#include <cstdint>

#include "core/Object.h"
#include "render/RendererResource.h"

namespace Qyx
{

class Image;

// What effects bind to texture stages: an engine object carrying the binding of its device
// texture and the number of mip levels to make (0 = the full chain; the renderer writes back
// the number the device made).
class BaseTexture : public Object, public RendererResource
{
    QYX_DECLARE_CLASS(BaseTexture)

public:
    BaseTexture();
    BaseTexture(const String& name, int32_t mipLevels);
    ~BaseTexture() override;

    // Runs the texture's controllers; the effect that uses the texture calls it each frame.
    virtual void Update(double time);

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    int32_t GetMipLevels() const { return m_mipLevels; }
    void SetMipLevels(int32_t mipLevels) { m_mipLevels = mipLevels; }

protected:
    // The object data and the mip-level count; every loaded texture asks for the full chain.
    int SaveBase(Stream& stream);
    int LoadBase(Stream& stream);
    // The image as an object link (null allowed).
    int SaveImageLink(Stream& stream, Image* image);
    void LogImageLoadFailure();
    void LogLoaded();
    // Frees the device texture through its owner, when there is one.
    void ReleaseDeviceTexture();

    int32_t m_mipLevels;
};

QYX_REGISTER_CLASS(BaseTexture)

}

#endif
