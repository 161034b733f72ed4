#ifndef QYX_VIDEOMODEENUMERATOR_H
#define QYX_VIDEOMODEENUMERATOR_H

#include <cstdint>

#include "core/Array.h"
#include "render/AdapterQuery.h"
#include "render/VideoMode.h"

namespace Qyx
{

// Lists, once, every combination of display size, back-buffer format, depth-stencil format
// and multisampling that the adapter accepts, full screen and windowed, in the order the
// settings dialog and the mode choice rely on.
class VideoModeEnumerator
{
public:
    // Direct3D's D3DDEVTYPE_HAL: the only device type tried.
    static const uint32_t DEVICE_TYPE_HAL = 1;

    // Appends the new records to modes (the caller owns them) and answers the index of the
    // desktop's own mode among them, -1 when none matched.
    static int32_t Enumerate(AdapterQuery& adapter, Array<VideoMode*>& modes);

    // The adapter's display modes of the candidate formats: one entry per (width, height,
    // format), refresh rates folded together, ascending by width, height, then format.
    // formatsFound receives each format that had a mode, in order of first appearance.
    static void CollectDisplayModes(AdapterQuery& adapter, Array<AdapterQuery::DisplayMode>& displayModes,
                                    Array<uint32_t>& formatsFound);
    static void SortDisplayModes(Array<AdapterQuery::DisplayMode>& displayModes);
};

}

#endif
