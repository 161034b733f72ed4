#include "saver/SceneScreensaver.h"

#include <windows.h>
#include "saver/InterfacePicture.h"
#include "saver/SettingsDialog.h"

namespace Qyx
{

// The scene screensaver's part of the configuration dialog: its picture.

bool SceneScreensaver::OnSettingsDialogMessage(WindowHandle window, uint32_t message, uintptr_t, intptr_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        // The system then gives the first control the focus.
        return true;
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_NOTIFY:
    case WM_NCPAINT:
        PaintSettingsPicture(window);
        return false;
    default:
        return false;
    }
}

void SceneScreensaver::PaintSettingsPicture(WindowHandle dialog)
{
    HWND frame = GetDlgItem(static_cast<HWND>(dialog), SETTINGS_PICTURE);
    if (!frame)
        return;
    // Without the picture the frame stays empty.
    if (!settingsBitmapPath[0] && !InterfacePicture::WriteTemporaryFile(SETTINGS_PICTURE_FILE, settingsBitmapPath))
        return;
    PAINTSTRUCT paint;
    if (HDC dc = BeginPaint(frame, &paint))
    {
        InterfacePicture::DrawFile(settingsBitmapPath, frame, dc);
        EndPaint(frame, &paint);
    }
    // The paint above reached only what was invalid; the next one draws the whole frame.
    InvalidateRect(frame, nullptr, FALSE);
}

void SceneScreensaver::RemoveSettingsPicture()
{
    if (!settingsBitmapPath[0])
        return;
    DeleteFileA(settingsBitmapPath);
    settingsBitmapPath[0] = 0;
}

}
