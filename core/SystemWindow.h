#ifndef QYX_SYSTEMWINDOW_H
#define QYX_SYSTEMWINDOW_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

// The operating system's window, opaque to the engine.
typedef void* WindowHandle;

// A millisecond tick count: an unsigned 32-bit number held in a double.
typedef double (*TickSource)();

// Creates the engine's window: a child filling hostWindow's client area when hostWindow is
// given, else a popup in a display mode (fullScreen) or a plain visible window. The handle
// goes to *out only when *out is null on entry (a non-null *out is taken as the parent).
// 0 created, 1 failure, 3 null out.
int CreateSystemWindow(WindowHandle* out, const String& title, WindowHandle hostWindow, bool fullScreen,
                       int32_t bitsPerPixel, int32_t x, int32_t y, int32_t width, int32_t height);

// Destroys the window (null: only the clean-up), restores the display settings and
// unregisters the window class. 0, or 1 when destroying or unregistering fails.
int DestroySystemWindow(WindowHandle window);

// Runs the window procedure for every message waiting in the thread's queue; never waits.
int PumpMessages();

// The system's millisecond tick count.
double GetTickCountMs();

// The registered window class's name, "" while none is registered.
const char* GetSystemWindowClassName();

}

#endif
