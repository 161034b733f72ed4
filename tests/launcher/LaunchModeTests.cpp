/*
 * Checks how a command line becomes a launch mode and a process number. A table of lines and
 * expected results drives one parameterized test, and a separate test covers a null line. Both
 * preset the number to a value they do not expect, so a parser that leaves it unwritten fails.
 */
#include "launcher/LaunchMode.h"

#include <gtest/gtest.h>

namespace
{

using Kestrin::LaunchMode;
using Kestrin::ParseLaunchMode;

struct ModeCase
{
    const char* commandLine;
    LaunchMode mode;
    // Zero when no process is named. Numbers after other switches do not count: "/p 4242" expects
    // 0.
    uint32_t processNumber;
};

// A switch starts with a slash or a dash, and its letter may be in either case. No switch at all
// means configure, while an unknown letter or a lone slash means run. The restart number may
// follow a blank or a colon, and the largest accepted here is 4294967295.
const ModeCase MODE_CASES[] = {
    {"kestrin.exe", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe ", Kestrin::LAUNCH_CONFIGURE, 0},
    {"", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe /c", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe /c:1234", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe no switch here", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe /s", Kestrin::LAUNCH_RUN, 0},
    {"kestrin.exe /S", Kestrin::LAUNCH_RUN, 0},
    {"kestrin.exe -s", Kestrin::LAUNCH_RUN, 0},
    {"kestrin.exe /x", Kestrin::LAUNCH_RUN, 0},
    {"kestrin.exe /", Kestrin::LAUNCH_RUN, 0},
    {"kestrin.exe /P 4242", Kestrin::LAUNCH_PREVIEW, 0},
    {"kestrin.exe -p 4242", Kestrin::LAUNCH_PREVIEW, 0},
    {"kestrin.exe /t", Kestrin::LAUNCH_TEST, 0},
    {"kestrin.exe /A 77", Kestrin::LAUNCH_PASSWORD, 0},
    {"kestrin.exe /r 1234", Kestrin::LAUNCH_RESTART, 1234},
    {"kestrin.exe -R:56", Kestrin::LAUNCH_RESTART, 56},
    {"kestrin.exe /r", Kestrin::LAUNCH_RESTART, 0},
    {"kestrin.exe /r none", Kestrin::LAUNCH_RESTART, 0},
    // A number that no process id can have names no process.
    {"kestrin.exe /r 99999999999", Kestrin::LAUNCH_RESTART, 0},
    {"kestrin.exe /r 4294967295", Kestrin::LAUNCH_RESTART, 4294967295u},
    // The program name is skipped whole, dashes and slashes in it included.
    {"\"C:\\Program Files\\my-saver\\kestrin.scr\" /p 12", Kestrin::LAUNCH_PREVIEW, 0},
    {"\"C:\\Program Files\\my-saver\\kestrin.scr\"", Kestrin::LAUNCH_CONFIGURE, 0},
    {"\"C:\\Program Files\\my-saver\\kestrin.scr\"/s", Kestrin::LAUNCH_RUN, 0},
    {"C:\\tools/a-b/kestrin.exe /c", Kestrin::LAUNCH_CONFIGURE, 0},
    // An unterminated quote ends the line.
    {"\"C:\\Program Files\\kestrin.exe /s", Kestrin::LAUNCH_CONFIGURE, 0},
    {"kestrin.exe\t/s", Kestrin::LAUNCH_RUN, 0},
};

class LaunchModeTest : public testing::TestWithParam<ModeCase>
{
};

TEST_P(LaunchModeTest, ReadsTheSwitch)
{
    const ModeCase& c = GetParam();
    uint32_t processNumber = 99;
    EXPECT_EQ(c.mode, ParseLaunchMode(c.commandLine, &processNumber)) << c.commandLine;
    EXPECT_EQ(c.processNumber, processNumber) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, LaunchModeTest, testing::ValuesIn(MODE_CASES));

// A null line gives the same result as an empty one, and the number is still written.
TEST(LaunchMode, NullCommandLineIsConfigure)
{
    uint32_t processNumber = 5;
    EXPECT_EQ(Kestrin::LAUNCH_CONFIGURE, ParseLaunchMode(nullptr, &processNumber));
    EXPECT_EQ(0u, processNumber);
}

}
