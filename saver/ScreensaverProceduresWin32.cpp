#include "saver/ScreensaverProcedures.h"

#include "saver/ScreensaverApplication.h"

namespace Qyx
{

// The configuration dialog: its controls and pictures come with the dialog itself; until
// then the application sees every message and OK or Cancel closes the box.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApplication* application = ApplicationInstance;
    if (application)
        application->OnSettingsDialogMessage(dialog, message, static_cast<uintptr_t>(wParam),
                                             static_cast<intptr_t>(lParam));
    switch (message)
    {
    case WM_INITDIALOG:
        if (application)
            application->OnSettingsDialogFilled();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            if (application)
                application->SaveSettings();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The preview child window: the picture is painted by the About and preview pictures' code;
// here the window answers the close requests and ends the start-up wait.
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApplication* application = ApplicationInstance;
    switch (message)
    {
    case WM_SYSCOMMAND:
        if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_CLOSE)
        {
            if (application)
                application->StopRunning();
            return 1;
        }
        // A screen saver is not started from the preview.
        if (wParam == SC_SCREENSAVE)
            return 0;
        break;
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
        if (application)
            application->StopRunning();
        return 1;
    case WM_USER:
        SetTimer(window, 1, 500, nullptr);
        break;
    case WM_TIMER:
        PreviewStartPending = 0;
        KillTimer(window, 1);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}
