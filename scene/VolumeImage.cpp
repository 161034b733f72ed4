/*
 * Sizes and streams a block of m_depth equal slices: the base image's size counts as one slice,
 * and Save and Load pass the depth to the shared record helpers.
 */
#include "scene/VolumeImage.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(VolumeImage, Image)

VolumeImage::VolumeImage()
    : m_depth(0)
{
}

int64_t VolumeImage::GetSliceSize() const
{
    return Image::GetDataSize();
}

int64_t VolumeImage::GetDataSize() const
{
    if (m_depth <= 0)
        return 0;
    // With a depth of 6, the largest slice accepted is 357913941 bytes.
    int64_t slice = GetSliceSize();
    // Past the int-sized world the block cannot exist; say none rather than wrap.
    if (slice > 0x7FFFFFFF / m_depth)
        return 0;
    return slice * m_depth;
}

int VolumeImage::Save(Stream& stream)
{
    return SaveRecord(stream, &m_depth);
}

int VolumeImage::Load(Stream& stream)
{
    bool fromFile = false;
    int result = LoadNameAndFile(stream, fromFile);
    if (result != 0 || fromFile)
        return result;
    result = LoadSize(stream, &m_depth);
    if (result == 0)
        result = AllocateLoadedPixels();
    return result;
}

}
