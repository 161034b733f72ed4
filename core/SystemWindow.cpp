// Builds without a window system: no window can be made, the pump has nothing to do and the
// clock is the monotonic one.
#ifndef _WIN32

#include "core/SystemWindow.h"

#include <ctime>

#include "core/Log.h"

namespace Qyx
{

// Fails on every path: 3 for a null out, otherwise 1 with *out left as it was.
int CreateSystemWindow(WindowHandle* out, const String& title, WindowHandle hostWindow, bool fullScreen,
                       int32_t bitsPerPixel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    (void)hostWindow;
    (void)fullScreen;
    (void)bitsPerPixel;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    LogInfo("Создание системного окна [%s].", title.GetText());
    if (!out)
    {
        LogError("Указатель на окно равен 0.");
        return 3;
    }
    LogError("Невозможно создать окно [%s].", title.GetText());
    return 1;
}

int DestroySystemWindow(WindowHandle window)
{
    if (!window)
        LogWarning("Указатель на окно равен 0.");
    return 0;
}

int PumpMessages()
{
    return 0;
}

double GetTickCountMs()
{
    timespec now;
    // The monotonic clock does not jump when the wall time is set.
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so 4294967301 ms comes out as 5. The count restarts about every 49.7
    // days, and intervals must be taken modulo 2^32.
    return static_cast<double>(static_cast<uint32_t>(milliseconds));
}

const char* GetSystemWindowClassName()
{
    return "";
}

}

#endif
