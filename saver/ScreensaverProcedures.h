#ifndef QYX_SCREENSAVERPROCEDURES_H
#define QYX_SCREENSAVERPROCEDURES_H

#include <windows.h>

namespace Qyx
{

// The configuration dialog (resource 113) and the preview window's procedures. They reach
// the application through ApplicationInstance.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}

#endif
