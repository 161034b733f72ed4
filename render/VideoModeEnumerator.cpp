/*
 * Builds the list of device configurations by asking the adapter about candidate combinations in
 * nested loops. Enumerate first gathers the sorted display modes and the formats they use, then
 * walks format, back buffer, windowing, depth-stencil format and multisampling, leaving a branch
 * as soon as the adapter refuses it. Accepted combinations become heap records appended to the
 * caller's array. The loop order fixes the list order, so reordering the loops changes the
 * indices.
 */
#include "render/VideoModeEnumerator.h"

#include <new>

#include "render/DeviceFormats.h"

namespace Qyx
{

namespace
{

// Width, then height (both unsigned), then the format as a signed number.
bool Precedes(const AdapterQuery::DisplayMode& a, const AdapterQuery::DisplayMode& b)
{
    if (a.width != b.width)
        return a.width < b.width;
    if (a.height != b.height)
        return a.height < b.height;
    // The signed view puts a format with its top bit set before the positive ones.
    return static_cast<int32_t>(a.format) < static_cast<int32_t>(b.format);
}

// Leaves the refresh rate out, so 1024x768 at 60 Hz and at 75 Hz in one format count as the same
// mode.
bool SameDisplayMode(const AdapterQuery::DisplayMode& a, const AdapterQuery::DisplayMode& b)
{
    return a.width == b.width && a.height == b.height && a.format == b.format;
}

// One record with the bits of the two formats; null when there is no memory for it.
VideoMode* MakeMode(uint32_t backBufferFormat, uint32_t depthFormat, int32_t samples)
{
    // The size stays 0 and fullScreen false, as a windowed entry needs; the full-screen branch
    // fills them in afterwards.
    VideoMode* mode = new (std::nothrow) VideoMode();
    if (!mode)
        return nullptr;
    DeviceFormats::GetBackBufferBits(backBufferFormat, mode->colorBits, mode->greenBits, mode->alphaBits);
    DeviceFormats::GetDepthStencilBits(depthFormat, mode->depthBits, mode->stencilBits);
    mode->samples = samples;
    return mode;
}

}

void VideoModeEnumerator::CollectDisplayModes(AdapterQuery& adapter, Array<AdapterQuery::DisplayMode>& displayModes,
                                              Array<uint32_t>& formatsFound)
{
    for (int32_t f = 0; f < DeviceFormats::DISPLAY_FORMAT_COUNT; ++f)
    {
        const uint32_t format = DeviceFormats::DISPLAY_FORMATS[f];
        const uint32_t count = adapter.GetAdapterModeCount(format);
        for (uint32_t i = 0; i < count; ++i)
        {
            AdapterQuery::DisplayMode mode;
            if (!adapter.EnumAdapterModes(format, i, mode))
                continue;
            bool known = false;
            for (int32_t k = 0; k < displayModes.GetCount() && !known; ++k)
                known = SameDisplayMode(displayModes[k], mode);
            if (known)
                continue;
            // The first entry of a fold is the one kept, together with its refresh rate.
            displayModes.Append(mode);
            formatsFound.AddUnique(mode.format);
        }
    }
    SortDisplayModes(displayModes);
}

void VideoModeEnumerator::SortDisplayModes(Array<AdapterQuery::DisplayMode>& displayModes)
{
    // A stable insertion sort: the lists are a few dozen entries.
    for (int32_t i = 1; i < displayModes.GetCount(); ++i)
    {
        AdapterQuery::DisplayMode item = displayModes[i];
        int32_t j = i - 1;
        // The strict comparison stops at equal entries, which keeps their order. Widths 1024, 640,
        // 800 become 640, 1024, 800 and then 640, 800, 1024.
        while (j >= 0 && Precedes(item, displayModes[j]))
        {
            displayModes[j + 1] = displayModes[j];
            --j;
        }
        displayModes[j + 1] = item;
    }
}

int32_t VideoModeEnumerator::Enumerate(AdapterQuery& adapter, Array<VideoMode*>& modes)
{
    AdapterQuery::DisplayMode desktop;
    // The contents of desktop count only when this succeeds; otherwise the result stays -1.
    const bool haveDesktop = adapter.GetAdapterDisplayMode(desktop);

    Array<AdapterQuery::DisplayMode> displayModes(16, 16);
    Array<uint32_t> formatsFound(4, 4);
    CollectDisplayModes(adapter, displayModes, formatsFound);

    int32_t desktopIndex = -1;
    const uint32_t type = DEVICE_TYPE_HAL;
    for (int32_t f = 0; f < formatsFound.GetCount(); ++f)
    {
        const uint32_t format = formatsFound[f];
        for (int32_t b = 0; b < DeviceFormats::BACK_BUFFER_FORMAT_COUNT; ++b)
        {
            const uint32_t backBuffer = DeviceFormats::BACK_BUFFER_FORMATS[b];
            for (int pass = 0; pass < 2; ++pass)
            {
                // Full-screen entries of the pair first, then its windowed ones.
                const bool windowed = pass == 1;
                if (!adapter.CheckDeviceType(type, format, backBuffer, windowed))
                    continue;
                for (int32_t d = 0; d < DeviceFormats::DEPTH_STENCIL_FORMAT_COUNT; ++d)
                {
                    const uint32_t depth = DeviceFormats::DEPTH_STENCIL_FORMATS[d];
                    // The format must be usable as a depth-stencil surface by itself and also
                    // together with this back buffer.
                    if (!adapter.CheckDepthStencilFormat(type, format, depth) ||
                        !adapter.CheckDepthStencilMatch(type, format, backBuffer, depth))
                        continue;
                    for (int32_t m = 0; m < DeviceFormats::MULTISAMPLE_COUNT; ++m)
                    {
                        if (!adapter.CheckDeviceMultiSampleType(type, backBuffer, windowed,
                                                                DeviceFormats::MultiSampleTypeAt(m)))
                            continue;
                        if (windowed)
                        {
                            // One record per accepted combination, since the size comes from the
                            // window. The loop index is zero-based, so m = 0 gives samples = 1.
                            VideoMode* mode = MakeMode(backBuffer, depth, m + 1);
                            if (mode)
                                modes.Append(mode);
                            continue;
                        }
                        // Sizes vary fastest: with two sizes of this format and three accepted
                        // sample counts, one depth format adds six records, both sizes of the
                        // first count coming first.
                        for (int32_t k = 0; k < displayModes.GetCount(); ++k)
                        {
                            const AdapterQuery::DisplayMode& display = displayModes[k];
                            if (display.format != format)
                                continue;
                            VideoMode* mode = MakeMode(backBuffer, depth, m + 1);
                            // Without memory this record is dropped and the listing goes on.
                            if (!mode)
                                continue;
                            mode->width = static_cast<int32_t>(display.width);
                            mode->height = static_cast<int32_t>(display.height);
                            mode->fullScreen = true;
                            modes.Append(mode);
                            // Later records can repeat the desktop's size and format with other
                            // depth or sample settings; the first hit stays. The index counts from
                            // the start of modes, including entries it held before the call.
                            if (desktopIndex < 0 && haveDesktop && SameDisplayMode(display, desktop))
                                desktopIndex = modes.GetCount() - 1;
                        }
                    }
                }
            }
        }
    }
    return desktopIndex;
}

}
