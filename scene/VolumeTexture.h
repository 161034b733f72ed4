#ifndef QYX_VOLUMETEXTURE_H
#define QYX_VOLUMETEXTURE_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/BaseTexture.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

// A texture over a VolumeImage. The Direct3D 9 renderer makes no device texture for it.
class VolumeTexture : public BaseTexture
{
    QYX_DECLARE_CLASS(VolumeTexture)

public:
    VolumeTexture();
    VolumeTexture(const String& name, VolumeImage* image, int32_t mipLevels);
    ~VolumeTexture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;
    void ShowSearchParts(ObjectSearch& search) override;

    // The image; with write true the texture is marked dirty so that its device copy is
    // refreshed.
    virtual VolumeImage* LockImage(bool write);
    // As Texture::SetImage.
    virtual void SetImage(VolumeImage* image);
    VolumeImage* GetImage() const { return m_image; }

private:
    Pointer<VolumeImage> m_image;
};

QYX_REGISTER_CLASS(VolumeTexture)

}

#endif
