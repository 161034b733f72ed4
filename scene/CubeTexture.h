#ifndef QYX_CUBETEXTURE_H
#define QYX_CUBETEXTURE_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/BaseTexture.h"
#include "scene/VolumeImage.h"

namespace Qyx
{

// A texture of six square faces, held as a VolumeImage of depth 6; the edge length is the
// image width. It takes any image, as a Texture does; the renderer shows only a cube image
// and uses any other for its size and format alone (a render target).
class CubeTexture : public BaseTexture
{
    QYX_DECLARE_CLASS(CubeTexture)

public:
    CubeTexture();
    CubeTexture(const String& name, Image* image, int32_t mipLevels);
    ~CubeTexture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;
    void ShowSearchParts(ObjectSearch& search) override;

    Image* GetImage() const { return m_image; }
    // As Texture::SetImage.
    void SetImage(Image* image);

    // A VolumeImage of six square faces: the only image whose pixels can fill a cube.
    static bool IsCubeImage(const Image* image);

private:
    Pointer<Image> m_image;
};

QYX_REGISTER_CLASS(CubeTexture)

}

#endif
