/*
 * Runs VideoModeEnumerator::Enumerate against an adapter that answers from tables, so no display
 * device is needed. A test fills the tables, Run() enumerates into the fixture's array and turns
 * each entry into a short text, and the test compares the list, its order and the desktop index.
 * Since the adapter answers just single queries, the order of the back buffer and depth formats in
 * a result comes from the enumerator and not from the tables.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "render/DeviceFormats.h"
#include "render/VideoModeEnumerator.h"

using namespace Qyx;

namespace
{

// An adapter described by tables: its display modes per format and the combinations it
// accepts. Everything not listed fails.
class TableAdapter : public AdapterQuery
{
public:
    // When false, the desktop query still fills in its output but reports failure, so the
    // enumerator has to go by the return value.
    bool haveDesktop = true;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    // Indices of modes whose enumeration fails.
    std::set<uint32_t> brokenModes;
    // (display format, back buffer, windowed).
    std::set<std::tuple<uint32_t, uint32_t, bool>> deviceTypes;
    std::set<uint32_t> depthFormats;
    // (back buffer, depth) pairs that do not match.
    std::set<std::pair<uint32_t, uint32_t>> depthMismatches;
    // (back buffer, windowed, type).
    std::set<std::tuple<uint32_t, bool, uint32_t>> multiSamples;

    // Lets one back buffer format through for the chosen screen modes. The entry without
    // multisampling is added for both modes, so tests extend multiSamples only for higher sample
    // counts.
    void AcceptBackBuffer(uint32_t display, uint32_t backBuffer, bool fullScreen, bool windowed)
    {
        if (fullScreen)
            deviceTypes.insert({display, backBuffer, false});
        if (windowed)
            deviceTypes.insert({display, backBuffer, true});
        multiSamples.insert({backBuffer, false, DMULTISAMPLE_NONE});
        multiSamples.insert({backBuffer, true, DMULTISAMPLE_NONE});
    }

    bool GetAdapterDisplayMode(DisplayMode& out) override
    {
        out = desktop;
        return haveDesktop;
    }
    uint32_t GetAdapterModeCount(uint32_t format) override
    {
        return static_cast<uint32_t>(Indices(format).size());
    }
    bool EnumAdapterModes(uint32_t format, uint32_t index, DisplayMode& out) override
    {
        std::vector<uint32_t> indices = Indices(format);
        // The index counts within one format, while brokenModes holds positions in the whole
        // table, so it is translated first. Broken modes still count in GetAdapterModeCount, as on
        // an adapter that fails in the middle of its list.
        if (index >= indices.size() || brokenModes.count(indices[index]))
            return false;
        out = modes[indices[index]];
        return true;
    }
    bool CheckDeviceType(uint32_t type, uint32_t display, uint32_t backBuffer, bool windowed) override
    {
        // Other device types are refused, so an enumerator that asked for one would find nothing.
        return type == VideoModeEnumerator::DEVICE_TYPE_HAL && deviceTypes.count({display, backBuffer, windowed});
    }
    // Looks at the depth format alone. Unsuitable pairs with a back buffer are refused in
    // CheckDepthStencilMatch, where a pair matches unless it is listed.
    bool CheckDepthStencilFormat(uint32_t, uint32_t, uint32_t depth) override { return depthFormats.count(depth) > 0; }
    bool CheckDepthStencilMatch(uint32_t, uint32_t, uint32_t backBuffer, uint32_t depth) override
    {
        return depthMismatches.count({backBuffer, depth}) == 0;
    }
    bool CheckDeviceMultiSampleType(uint32_t, uint32_t backBuffer, bool windowed, uint32_t type) override
    {
        return multiSamples.count({backBuffer, windowed, type}) > 0;
    }

private:
    std::vector<uint32_t> Indices(uint32_t format) const
    {
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < modes.size(); ++i)
        {
            if (modes[i].format == format)
                indices.push_back(i);
        }
        return indices;
    }
};

AdapterQuery::DisplayMode Display(uint32_t width, uint32_t height, uint32_t refresh, uint32_t format)
{
    AdapterQuery::DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.refreshRate = refresh;
    mode.format = format;
    return mode;
}

// "WxH bb/depth/samples" or "win bb/depth/samples", with the bits of the formats.
std::string Describe(const VideoMode& mode)
{
    // For example "800x600 32.8.0/24.0/1": colour, green and alpha bits, then depth and stencil
    // bits, then samples.
    std::string text = mode.fullScreen ? std::to_string(mode.width) + "x" + std::to_string(mode.height) : "win";
    // Windowed entries are expected to have no size. One that has a size gets a mark that no
    // expected text contains, so the comparison fails.
    if (!mode.fullScreen && (mode.width != 0 || mode.height != 0))
        text += "(sized)";
    text += " " + std::to_string(mode.colorBits) + "." + std::to_string(mode.greenBits) + "." +
            std::to_string(mode.alphaBits) + "/" + std::to_string(mode.depthBits) + "." +
            std::to_string(mode.stencilBits) + "/" + std::to_string(mode.samples);
    return text;
}

class VideoModeEnumeration : public testing::Test
{
protected:
    void TearDown() override
    {
        // Enumerate fills the array with heap objects, and the fixture is the one that deletes
        // them.
        for (int32_t i = 0; i < modes.GetCount(); ++i)
            delete modes[i];
    }

    std::vector<std::string> Run()
    {
        desktopIndex = VideoModeEnumerator::Enumerate(adapter, modes);
        std::vector<std::string> described;
        for (int32_t i = 0; i < modes.GetCount(); ++i)
            described.push_back(Describe(*modes[i]));
        return described;
    }

    TableAdapter adapter;
    Array<VideoMode*> modes{1, 1};
    // Starts at -2 because -1 is a real answer, meaning that no entry is the desktop's.
    int32_t desktopIndex = -2;
};

// The two refresh rates of 800x600 become one entry. The table lists 1024x768 first but the result
// puts it second, so the desktop index of 1 refers to the sorted list.
TEST_F(VideoModeEnumeration, RefreshRatesFoldAndSizesAscend)
{
    adapter.desktop = Display(1024, 768, 60, DFMT_X8R8G8B8);
    adapter.modes = {Display(1024, 768, 60, DFMT_X8R8G8B8), Display(800, 600, 60, DFMT_X8R8G8B8),
                     Display(800, 600, 85, DFMT_X8R8G8B8)};
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_X8R8G8B8, true, false);
    adapter.depthFormats = {DFMT_D24X8};

    EXPECT_EQ(Run(), (std::vector<std::string>{"800x600 32.8.0/24.0/1", "1024x768 32.8.0/24.0/1"}));
    EXPECT_EQ(desktopIndex, 1);
}

TEST_F(VideoModeEnumeration, OrderIsFormatBackBufferThenFullScreenThenWindowed)
{
    adapter.desktop = Display(800, 600, 60, DFMT_X8R8G8B8);
    adapter.modes = {Display(800, 600, 60, DFMT_R5G6B5), Display(800, 600, 60, DFMT_X8R8G8B8),
                     Display(640, 480, 60, DFMT_X8R8G8B8)};
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_A8R8G8B8, true, true);
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_X8R8G8B8, true, false);
    adapter.AcceptBackBuffer(DFMT_R5G6B5, DFMT_R5G6B5, true, true);
    // Four samples are accepted for full screen only, which is why the windowed entries of this
    // back buffer stay at 1.
    adapter.multiSamples.insert({DFMT_A8R8G8B8, false, 4});
    // The first back buffer gives 2 depths x 2 sample counts x 2 sizes = 8 full-screen entries and
    // 2 windowed ones. The second gives 4, and the 16-bit format gives 1 and 1 with its single
    // matching depth, 16 in total.
    adapter.depthFormats = {DFMT_D16, DFMT_D24S8};
    // D24S8 does not go with a 16-bit back buffer.
    adapter.depthMismatches = {{DFMT_R5G6B5, DFMT_D24S8}};

    const std::vector<std::string> expected = {
        // X8R8G8B8 comes first among the display formats; depth outermost, then samples, then size.
        "640x480 32.8.8/24.8/1", "800x600 32.8.8/24.8/1", "640x480 32.8.8/24.8/4", "800x600 32.8.8/24.8/4",
        "640x480 32.8.8/16.0/1", "800x600 32.8.8/16.0/1", "640x480 32.8.8/16.0/4", "800x600 32.8.8/16.0/4",
        "win 32.8.8/24.8/1", "win 32.8.8/16.0/1",
        "640x480 32.8.0/24.8/1", "800x600 32.8.0/24.8/1", "640x480 32.8.0/16.0/1", "800x600 32.8.0/16.0/1",
        "800x600 16.6.0/16.0/1", "win 16.6.0/16.0/1",
    };
    EXPECT_EQ(Run(), expected);
    // The first 800x600 entry of the desktop's format.
    EXPECT_EQ(desktopIndex, 1);
}

// The desktop runs at 75 Hz and the listed mode at 60, so the refresh rate plays no part in the
// match. Several entries share the size and format, differing in back buffer, depth and samples,
// and the first of them is taken.
TEST_F(VideoModeEnumeration, DesktopIsTheFirstEntryOfItsSizeAndFormat)
{
    adapter.desktop = Display(1280, 1024, 75, DFMT_X8R8G8B8);
    adapter.modes = {Display(1280, 1024, 60, DFMT_X8R8G8B8), Display(1280, 1024, 60, DFMT_R5G6B5),
                     Display(1600, 1200, 60, DFMT_X8R8G8B8)};
    adapter.AcceptBackBuffer(DFMT_R5G6B5, DFMT_R5G6B5, true, false);
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_A8R8G8B8, true, false);
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_X8R8G8B8, true, false);
    adapter.multiSamples.insert({DFMT_A8R8G8B8, false, 2});
    adapter.depthFormats = {DFMT_D24X8, DFMT_D32};
    Run();
    // Guards the array access below against an index of -1.
    ASSERT_GE(desktopIndex, 0);
    const VideoMode& mode = *modes[desktopIndex];
    EXPECT_EQ(Describe(mode), "1280x1024 32.8.8/24.0/1");
    EXPECT_EQ(desktopIndex, 0);
}

// Both display formats accept the same windowed back buffer, and each contributes its own entry.
// The duplicates are expected to stay in the list.
TEST_F(VideoModeEnumeration, WindowedEntriesRepeatForEveryFormatFound)
{
    adapter.desktop = Display(800, 600, 60, DFMT_X1R5G5B5);
    adapter.modes = {Display(800, 600, 60, DFMT_X8R8G8B8), Display(800, 600, 60, DFMT_X1R5G5B5)};
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_X8R8G8B8, false, true);
    adapter.AcceptBackBuffer(DFMT_X1R5G5B5, DFMT_X8R8G8B8, false, true);
    adapter.depthFormats = {DFMT_D16};
    EXPECT_EQ(Run(), (std::vector<std::string>{"win 32.8.0/16.0/1", "win 32.8.0/16.0/1"}));
    for (int32_t i = 0; i < modes.GetCount(); ++i)
        EXPECT_FALSE(modes[i]->fullScreen);
    // No full-screen entry, so no desktop entry.
    EXPECT_EQ(desktopIndex, -1);
}

// The mode and the depth format are there, but no back buffer is accepted, so nothing can be built
// from them.
TEST_F(VideoModeEnumeration, NothingAcceptedGivesAnEmptyList)
{
    adapter.desktop = Display(800, 600, 60, DFMT_X8R8G8B8);
    adapter.modes = {Display(800, 600, 60, DFMT_X8R8G8B8)};
    adapter.depthFormats = {DFMT_D16};
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(desktopIndex, -1);
}

TEST_F(VideoModeEnumeration, FailingQueriesAreSkipped)
{
    adapter.haveDesktop = false;
    adapter.modes = {Display(640, 480, 60, DFMT_X8R8G8B8), Display(800, 600, 60, DFMT_X8R8G8B8)};
    // Position 0 is the 640x480 mode. Its failure must not end the loop: the next index still has
    // to deliver 800x600.
    adapter.brokenModes = {0};
    adapter.AcceptBackBuffer(DFMT_X8R8G8B8, DFMT_X8R8G8B8, true, false);
    adapter.depthFormats = {DFMT_D24X8};
    EXPECT_EQ(Run(), (std::vector<std::string>{"800x600 32.8.0/24.0/1"}));
    // Without a desktop mode no entry is the desktop's.
    EXPECT_EQ(desktopIndex, -1);
}

}
