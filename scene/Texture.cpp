/*
 * Ties a 2D texture to the image it is made from. A new image drops the device copy, and Save and
 * Load handle the base record first and the image link second, so the two must keep the same
 * order.
 */
#include "scene/Texture.h"

#include "core/LinkVisitor.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(Texture, BaseTexture)

Texture::Texture()
{
}

Texture::Texture(const String& name, Image* image, int32_t mipLevels)
    : BaseTexture(name, mipLevels), m_image(image)
{
}

Texture::~Texture()
{
    // The device texture goes before the image it was made from.
    ReleaseDeviceTexture();
}

void Texture::SetImage(Image* image)
{
    m_image = image;
    m_mipLevels = 0;
    ReleaseDeviceTexture();
}

int Texture::Save(Stream& stream)
{
    if (SaveBase(stream) != 0)
        return 1;
    return SaveImageLink(stream, m_image);
}

int Texture::Load(Stream& stream)
{
    if (LoadBase(stream) != 0)
        return 1;
    Image* image = nullptr;
    if (stream.ReadObjectOf(image) != 0)
    {
        LogImageLoadFailure();
        return 1;
    }
    // Going through SetImage leaves the mip count at 0, whatever LoadBase put there.
    SetImage(image);
    LogLoaded();
    return 0;
}

void Texture::ShowSearchParts(ObjectSearch& search)
{
    Object::ShowSearchParts(search);
    search.Part(m_image);
}

void Texture::VisitLinks(LinkVisitor& visitor)
{
    BaseTexture::VisitLinks(visitor);
    visitor.Link(m_image);
}

}
