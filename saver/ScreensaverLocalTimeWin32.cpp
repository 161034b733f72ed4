/*
 * Reads the clock's time from Windows, already in the local time zone.
 */
#include "saver/ScreensaverApplication.h"

#include <windows.h>

namespace Qyx
{

ClockTime ScreensaverApplication::ReadLocalTime()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ClockTime{now.wHour, now.wMinute, now.wSecond};
}

}
