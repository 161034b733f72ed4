/*
 * Ties a texture to a volume image, which callers can lock for writing or replace. Save and Load
 * handle the base record first and the image link second, and a loaded image goes through SetImage
 * like a new one.
 */
#include "scene/VolumeTexture.h"

#include "core/LinkVisitor.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(VolumeTexture, BaseTexture)

VolumeTexture::VolumeTexture()
{
}

VolumeTexture::VolumeTexture(const String& name, VolumeImage* image, int32_t mipLevels)
    : BaseTexture(name, mipLevels), m_image(image)
{
}

VolumeTexture::~VolumeTexture()
{
    ReleaseDeviceTexture();
}

VolumeImage* VolumeTexture::LockImage(bool write)
{
    // The mark is set before the caller writes through the returned pointer, so each new round of
    // writing needs its own lock.
    if (write)
        SetDirty(true);
    return m_image;
}

void VolumeTexture::SetImage(VolumeImage* image)
{
    m_image = image;
    m_mipLevels = 0;
    ReleaseDeviceTexture();
}

int VolumeTexture::Save(Stream& stream)
{
    if (SaveBase(stream) != 0)
        return 1;
    return SaveImageLink(stream, m_image);
}

int VolumeTexture::Load(Stream& stream)
{
    if (LoadBase(stream) != 0)
        return 1;
    VolumeImage* image = nullptr;
    if (stream.ReadObjectOf(image) != 0)
    {
        LogImageLoadFailure();
        return 1;
    }
    SetImage(image);
    LogLoaded();
    return 0;
}

void VolumeTexture::ShowSearchParts(ObjectSearch& search)
{
    Object::ShowSearchParts(search);
    search.Part(m_image);
}

void VolumeTexture::VisitLinks(LinkVisitor& visitor)
{
    BaseTexture::VisitLinks(visitor);
    visitor.Link(m_image);
}

}
