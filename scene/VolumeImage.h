#ifndef QYX_VOLUMEIMAGE_H
#define QYX_VOLUMEIMAGE_H

#include <cstdint>

#include "scene/Image.h"

namespace Qyx
{

// A stack of equally sized slices in the image layout, one after another; a cube map is six
// of them in the order +X, -X, +Y, -Y, +Z, -Z.
class VolumeImage : public Image
{
    QYX_DECLARE_CLASS(VolumeImage)

public:
    VolumeImage();

    int64_t GetDataSize() const override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    int32_t GetDepth() const { return m_depth; }
    // The cube-map codec sets the face count through it.
    void SetDepth(int32_t depth) { m_depth = depth; }
    // Bytes of one slice; slice s starts at s times this.
    int64_t GetSliceSize() const;

private:
    int32_t m_depth;
};

QYX_REGISTER_CLASS(VolumeImage)

}

#endif
