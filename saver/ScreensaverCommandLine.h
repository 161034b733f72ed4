#ifndef QYX_SCREENSAVERCOMMANDLINE_H
#define QYX_SCREENSAVERCOMMANDLINE_H

#include <cstdint>
#include "core/SystemWindow.h"

namespace Qyx
{

// What the system asked the screensaver to do.
enum ScreensaverMode : int32_t
{
    MODE_PREVIEW = 0,
    MODE_FULL_SCREEN = 1,
    MODE_FULL_SCREEN_TEST = 2,
    MODE_CONFIGURATION = 3,
    MODE_NOTHING = 4
};

// The first letter after "/" or "-" of a whole command line (program name first) selects the
// mode; a, c and p may be followed by a decimal window handle. Without a switch, mode and
// hostWindow are left as they are.
void ParseScreensaverSwitch(const char* commandLine, int32_t& mode, WindowHandle& hostWindow);

}

#endif
