#ifndef QYX_SCREENSAVERPROCEDURES_H
#define QYX_SCREENSAVERPROCEDURES_H

#include <windows.h>

namespace Qyx
{

// The platform's callbacks of the configuration dialog (resource 113), the About dialog
// (resource 106) and the preview window. They reach the application through
// ApplicationInstance.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Controls of the About dialog.
const int ABOUT_PICTURE = 1037;
const int ABOUT_FIRST_LINE = 1040;
const int ABOUT_LINE_COUNT = 8;

}

#endif
