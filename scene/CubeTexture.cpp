#include "scene/CubeTexture.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(CubeTexture, BaseTexture)

CubeTexture::CubeTexture()
{
}

CubeTexture::CubeTexture(const String& name, Image* image, int32_t mipLevels)
    : BaseTexture(name, mipLevels), m_image(image)
{
}

CubeTexture::~CubeTexture()
{
    ReleaseDeviceTexture();
}

// Null and other image classes are refused before the cast, which is valid only for a VolumeImage.
// A 64 x 64 image of depth 6 passes; 64 x 32 x 6 does not. SetImage does not call this test.
bool CubeTexture::IsCubeImage(const Image* image)
{
    // The renderer uploads six faces of width x width pixels from the image: anything
    // smaller would be read past its end.
    if (!image || !image->IsOfType(VolumeImage::TYPE))
        return false;
    const VolumeImage* volume = static_cast<const VolumeImage*>(image);
    return volume->GetDepth() == 6 && volume->GetWidth() == volume->GetHeight();
}

// The device texture belongs to the previous image, so it goes even when the same image is set
// again. The mip level count given to the constructor is reset to 0.
void CubeTexture::SetImage(Image* image)
{
    m_image = image;
    m_mipLevels = 0;
    ReleaseDeviceTexture();
}

int CubeTexture::Save(Stream& stream)
{
    if (SaveBase(stream) != 0)
        return 1;
    return SaveImageLink(stream, m_image);
}

int CubeTexture::Load(Stream& stream)
{
    if (LoadBase(stream) != 0)
        return 1;
    Image* image = nullptr;
    if (stream.ReadObjectOf(image) != 0)
    {
        LogImageLoadFailure();
        return 1;
    }
    // Going through SetImage also zeroes the mip level count after LoadBase has run.
    SetImage(image);
    LogLoaded();
    return 0;
}

void CubeTexture::ShowSearchParts(ObjectSearch& search)
{
    Object::ShowSearchParts(search);
    search.Part(m_image);
}

void CubeTexture::VisitLinks(LinkVisitor& visitor)
{
    BaseTexture::VisitLinks(visitor);
    visitor.Link(m_image);
}

}
