/*
 * Answers the messages of the settings dialog, the About box and the preview window, reaching the
 * application through ApplicationInstance, which may be null. The preview procedure works as a
 * pair with RunPreview: one message starts a timer, its tick ends the waiting loop, and a close
 * clears running to end the polling loop. Interface texts come from FindUiText, and a control
 * whose key has none keeps its present text.
 */
#include "saver/ScreensaverProcedures.h"

#include <cstdint>
#include <cstdio>
#include "saver/InterfacePicture.h"
#include "saver/ScreensaverApplication.h"
#include "saver/SettingsDialog.h"

namespace Qyx
{

namespace
{

// The About box's own size in pixels, for centring it on the configuration dialog.
const int AboutWidth = 363;
const int AboutHeight = 232;

const UINT_PTR PreviewTimer = 1;
const UINT PreviewTimerMilliseconds = 500;

InterfacePicture& LogoPicture()
{
    // Built on first use and kept until the program ends, so repaints share one picture object.
    static InterfacePicture picture("logo.bmp");
    return picture;
}

InterfacePicture& PreviewPicture()
{
    static InterfacePicture picture("preview.bmp");
    return picture;
}

void SetTextOf(ScreensaverApplication& application, HWND window, const char* key)
{
    if (const String* text = application.FindUiText(key))
        SetWindowTextA(window, text->GetText());
}

}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApplication* application = ApplicationInstance;
    if (!application)
        return FALSE;
    // Each message gets a new SettingsDialog object, so nothing held in the object itself lasts
    // until the next message.
    int result = SettingsDialog(*application).SettingsDialogProc(dialog, message, wParam, lParam);
    // Only the low byte is passed on: a result of 256 would reach the system as 0.
    return static_cast<uint8_t>(result);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    ScreensaverApplication* application = ApplicationInstance;
    switch (message)
    {
    case WM_INITDIALOG:
        if (!application)
            return TRUE;
        SetTextOf(*application, dialog, "Mes_About_Title");
        SetTextOf(*application, GetDlgItem(dialog, IDOK), "Mes_Button_OK");
        for (int i = 0; i < ABOUT_LINE_COUNT; ++i)
        {
            char key[32];
            // Keys count from 1 and controls from 0: "Mes_About_String1" fills control 1040 and
            // "Mes_About_String8" control 1047.
            std::snprintf(key, sizeof(key), "Mes_About_String%d", i + 1);
            SetTextOf(*application, GetDlgItem(dialog, ABOUT_FIRST_LINE + i), key);
        }
        if (HWND settings = static_cast<HWND>(application->previewWindow))
        {
            RECT rect = {};
            if (GetWindowRect(settings, &rect))
            {
                // Half the spare width goes on each side: a window from 100 to 663 is 563 wide, so
                // x = 100 + (563 - 363) / 2 = 200. The zero sizes below are ignored because of
                // SWP_NOSIZE.
                int x = rect.left + (rect.right - rect.left - AboutWidth) / 2;
                int y = rect.top + (rect.bottom - rect.top - AboutHeight) / 2;
                SetWindowPos(dialog, settings, x, y, 0, 0, SWP_NOSIZE);
            }
        }
        return TRUE;
    case WM_PAINT:
    {
        HWND frame = GetDlgItem(dialog, ABOUT_PICTURE);
        PAINTSTRUCT paint;
        if (HDC dc = BeginPaint(frame, &paint))
        {
            LogoPicture().Paint(frame, dc);
            EndPaint(frame, &paint);
        }
        return FALSE;
    }
    case WM_COMMAND:
        // Only the OK button closes the box; Esc and the close box do not.
        if (LOWORD(wParam) == IDOK)
        {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApplication* application = ApplicationInstance;
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        if (HDC dc = BeginPaint(window, &paint))
        {
            PreviewPicture().Paint(window, dc);
            EndPaint(window, &paint);
        }
        break;
    }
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
        // The close only ends the run; the framework destroys the window afterwards.
        if (application)
            application->StopRunning();
        // Returning here keeps DefWindowProcA from destroying the window on WM_CLOSE, so
        // previewWindow stays valid until DestroyWindows.
        return 1;
    case WM_USER:
        // RunPreview posts this message once, before its waiting loop.
        SetTimer(window, PreviewTimer, PreviewTimerMilliseconds, nullptr);
        break;
    case WM_TIMER:
        // Lets RunPreview leave its waiting loop. The timer would repeat every 500 ms, so it is
        // stopped after this one tick.
        PreviewStartPending = 0;
        KillTimer(window, PreviewTimer);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}
