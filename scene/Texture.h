#ifndef QYX_TEXTURE_H
#define QYX_TEXTURE_H

#include <cstdint>

#include "core/Pointer.h"
#include "scene/BaseTexture.h"
#include "scene/Image.h"

namespace Qyx
{

// The ordinary 2D texture, also used as a render target and a depth target.
class Texture : public BaseTexture
{
    QYX_DECLARE_CLASS(Texture)

public:
    Texture();
    // The texture takes a reference to the image (null allowed).
    Texture(const String& name, Image* image, int32_t mipLevels);
    ~Texture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    void VisitLinks(LinkVisitor& visitor) override;
    void ShowSearchParts(ObjectSearch& search) override;

    Image* GetImage() const { return m_image; }
    // Replaces the image, asks for the full mip chain again and frees the device texture,
    // which the next use makes from the new image.
    void SetImage(Image* image);

private:
    Pointer<Image> m_image;
};

QYX_REGISTER_CLASS(Texture)

}

#endif
