#include "saver/ScreensaverApplication.h"

#include <ctime>

namespace Qyx
{

// Builds without Win32 take the C library's local time.
ClockTime ScreensaverApplication::ReadLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    return ClockTime{local.tm_hour, local.tm_min, local.tm_sec};
}

}
