#include <gtest/gtest.h>

#include <vector>
#include "saver/VideoModeChoice.h"

using namespace Qyx;

namespace
{

VideoMode Mode(int32_t width, int32_t height, int32_t bits, bool fullScreen = true)
{
    VideoMode mode;
    mode.width = width;
    mode.height = height;
    mode.colorBits = bits;
    mode.fullScreen = fullScreen;
    return mode;
}

int32_t Choose(const std::vector<VideoMode>& list, int32_t desktop, const ScreensaverSettings& settings)
{
    std::vector<const VideoMode*> modes;
    for (const VideoMode& mode : list)
        modes.push_back(&mode);
    return ChooseVideoMode(modes.data(), static_cast<int32_t>(modes.size()), desktop, settings);
}

ScreensaverSettings Asking(int32_t width, int32_t height, int32_t bits, bool desktop = false)
{
    ScreensaverSettings settings;
    settings.UseDesktopSettings = desktop;
    settings.Width = width;
    settings.Height = height;
    settings.ColorDepth = bits;
    return settings;
}

// A windowed entry first, as the device lists them, then the full-screen modes.
const std::vector<VideoMode> Modes = {Mode(0, 0, 32, false), Mode(320, 240, 32), Mode(640, 480, 16),
                                      Mode(800, 600, 16), Mode(800, 600, 32), Mode(800, 600, 32),
                                      Mode(1024, 768, 32)};
const int32_t Desktop = 6;

}

TEST(VideoModeChoice, DesktopSettingsWinOverTheSize)
{
    EXPECT_EQ(Choose(Modes, Desktop, Asking(800, 600, 32, true)), Desktop);
}

TEST(VideoModeChoice, FirstMatchingFullScreenMode)
{
    EXPECT_EQ(Choose(Modes, Desktop, Asking(800, 600, 32)), 4);
    EXPECT_EQ(Choose(Modes, Desktop, Asking(800, 600, 16)), 3);
}

TEST(VideoModeChoice, NoMatchFallsBackToTheDesktop)
{
    EXPECT_EQ(Choose(Modes, Desktop, Asking(1280, 1024, 32)), Desktop);
    EXPECT_EQ(Choose({Mode(1024, 768, 32)}, 0, Asking(800, 600, 32)), 0);
    // Below 640 x 480 never matches, even when listed.
    EXPECT_EQ(Choose(Modes, Desktop, Asking(320, 240, 32)), Desktop);
    // A windowed entry is no full-screen mode: the desktop's, listed after it, is taken.
    EXPECT_EQ(Choose({Mode(800, 600, 32, false), Mode(1024, 768, 32)}, 1, Asking(800, 600, 32)), 1);
}

TEST(VideoModeChoice, NothingWhenTheDesktopIsUnknown)
{
    EXPECT_EQ(Choose(Modes, -1, Asking(1280, 1024, 32)), -1);
    EXPECT_EQ(Choose({}, -1, Asking(800, 600, 32, true)), -1);
    EXPECT_EQ(Choose(Modes, -1, Asking(800, 600, 32)), 4);
}

TEST(VideoModeChoice, SizesCompareUnsigned)
{
    // A negative width reads as a huge unsigned one; it passes the minimum but still has to
    // equal the requested width.
    EXPECT_EQ(Choose({Mode(-800, 600, 32)}, -1, Asking(-800, 600, 32)), 0);
}
