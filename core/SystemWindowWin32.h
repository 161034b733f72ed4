#ifndef QYX_SYSTEMWINDOWWIN32_H
#define QYX_SYSTEMWINDOWWIN32_H

#include <windows.h>

namespace Qyx
{

// The engine window's procedure: known messages become input events for the input manager,
// and every message then gets the default processing, except the system commands that would
// enter the system menu or start a screensaver.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}

#endif
