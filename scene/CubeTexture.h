#ifndef QYX_CUBETEXTURE_H
#define QYX_CUBETEXTURE_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/BaseTexture.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

// A texture of six square faces, held as a VolumeImage of depth 6; the edge length is the
// image width.
class CubeTexture : public BaseTexture
{
    QYX_DECLARE_CLASS(CubeTexture)

public:
    CubeTexture();
    // An image that is no cube image is refused, as by SetImage.
    CubeTexture(const String& name, Image* image, int32_t mipLevels);
    ~CubeTexture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* FindObjectByName(const String& name) override;
    void CollectObjectsOfType(const TypeRecord* type, ObjectArray& out) override;

    VolumeImage* GetImage() const { return m_image; }
    // Takes null or a six-slice square VolumeImage (0); anything else is refused (3) and
    // changes nothing. Otherwise as Texture::SetImage.
    int SetImage(Image* image);

    static bool IsCubeImage(const Image* image);

private:
    Pointer<VolumeImage> m_image;
};

QYX_REGISTER_CLASS(CubeTexture)

}

#endif
