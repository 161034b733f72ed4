/*
 * Feeds literal command lines to ParseScreensaverSwitch and checks the mode and host window it
 * writes back through its arguments. A table covers switches, quoted program paths and lines
 * without a switch. Two single tests start from values that differ from the expected result, so a
 * parser that left them untouched would fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include "saver/ScreensaverCommandLine.h"

using namespace Qyx;

TEST(ScreensaverCommandLine, SwitchesGiveModesAndHostWindows)
{
    struct Case
    {
        const char* line;
        int32_t mode;
        intptr_t hostWindow;
    };
    // No switch at all gives configuration, while a lone slash or the unknown letter x gives full
    // screen. Digits count after c and p, past a colon or a blank, but the 123 after -S leaves the
    // window at 0.
    const Case cases[] = {
        {"vellmora.scr /s", MODE_FULL_SCREEN, 0},
        {"vellmora.scr -S", MODE_FULL_SCREEN, 0},
        {"vellmora.scr /t", MODE_FULL_SCREEN_TEST, 0},
        {"vellmora.scr /c:1234", MODE_CONFIGURATION, 1234},
        {"vellmora.scr /C 99", MODE_CONFIGURATION, 99},
        {"vellmora.scr /p 4567", MODE_PREVIEW, 4567},
        {"vellmora.scr /a", MODE_NOTHING, 0},
        {"vellmora.scr", MODE_CONFIGURATION, 0},
        {"vellmora.scr ", MODE_CONFIGURATION, 0},
        {"vellmora.scr /x", MODE_FULL_SCREEN, 0},
        {"vellmora.scr /", MODE_FULL_SCREEN, 0},
        {"\"C:\\Program Files\\Saver-Test\\vellmora.scr\" /s", MODE_FULL_SCREEN, 0},
        {"\"C:\\Saver-Test\\vellmora.scr\"", MODE_CONFIGURATION, 0},
        {"\"C:\\a b\\vellmora.scr\" /p 12", MODE_PREVIEW, 12},
        // The program name is skipped up to its first blank only.
        {"C:\\saver-x\\vellmora.scr /s", MODE_FULL_SCREEN, 0},
        {"vellmora.scr -S 123", MODE_FULL_SCREEN, 0},
    };
    for (const Case& c : cases)
    {
        int32_t mode = MODE_CONFIGURATION;
        WindowHandle hostWindow = nullptr;
        ParseScreensaverSwitch(c.line, mode, hostWindow);
        EXPECT_EQ(mode, c.mode) << c.line;
        EXPECT_EQ(reinterpret_cast<intptr_t>(hostWindow), c.hostWindow) << c.line;
    }
}

TEST(ScreensaverCommandLine, ProgramPathWithHyphenAndNoBlankEndsTheLine)
{
    // A name without a blank takes the whole line, so its hyphen is no switch.
    int32_t mode = MODE_FULL_SCREEN;
    WindowHandle hostWindow = nullptr;
    ParseScreensaverSwitch("C:\\saver\\vellmora-x.scr", mode, hostWindow);
    EXPECT_EQ(mode, MODE_CONFIGURATION);
}

TEST(ScreensaverCommandLine, AWithoutDigitsClearsTheHostWindow)
{
    int32_t mode = MODE_CONFIGURATION;
    // The old value 7 shows that /p without a number writes null instead of keeping the handle
    // passed in.
    WindowHandle hostWindow = reinterpret_cast<WindowHandle>(static_cast<intptr_t>(7));
    ParseScreensaverSwitch("vellmora.scr /p", mode, hostWindow);
    EXPECT_EQ(mode, MODE_PREVIEW);
    EXPECT_EQ(hostWindow, nullptr);
}
