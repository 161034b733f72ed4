#include "core/SystemWindow.h"

#include <cstring>

#include "core/InputManager.h"
#include "core/Log.h"
#include "core/SystemWindowWin32.h"
#include "core/WindowMessage.h"

namespace Qyx
{

namespace
{

// The class name lives in plain storage rather than a String: the global renderer may close
// its window while the program's other globals are being destroyed at exit.
const size_t CLASS_NAME_SIZE = 256;
char s_className[CLASS_NAME_SIZE] = "";

HINSTANCE ProgramInstance()
{
    return GetModuleHandleA(nullptr);
}

bool RegisterWindowClass(const String& title)
{
    String className = title + " Class";
    if (static_cast<size_t>(className.GetLength()) >= CLASS_NAME_SIZE)
    {
        LogError("Невозможно зарегестрировать класс окна [%s].", className.GetText());
        return false;
    }
    char previous[CLASS_NAME_SIZE];
    std::memcpy(previous, s_className, CLASS_NAME_SIZE);
    std::memcpy(s_className, className.GetText(), static_cast<size_t>(className.GetLength()) + 1);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = ProgramInstance();
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = s_className;
    if (!RegisterClassA(&windowClass))
    {
        // The class registered before, if any, keeps its name for its unregistration.
        std::memcpy(s_className, previous, CLASS_NAME_SIZE);
        LogError("Невозможно зарегестрировать класс окна [%s].", className.GetText());
        return false;
    }
    return true;
}

// A display device's desktop rectangle from its current settings.
bool GetDesktopRectangle(const DISPLAY_DEVICEA& device, RECT& rectangle)
{
    DEVMODEA settings = {};
    settings.dmSize = sizeof(settings);
    if (!EnumDisplaySettingsExA(device.DeviceName, ENUM_CURRENT_SETTINGS, &settings, 0))
        return false;
    LONG left = 0;
    LONG top = 0;
    if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
    {
        left = settings.dmPosition.x;
        top = settings.dmPosition.y;
    }
    rectangle.left = left;
    rectangle.top = top;
    rectangle.right = left + static_cast<LONG>(settings.dmPelsWidth);
    rectangle.bottom = top + static_cast<LONG>(settings.dmPelsHeight);
    return true;
}

bool HasMonitor(const DISPLAY_DEVICEA& device)
{
    RECT rectangle;
    return GetDesktopRectangle(device, rectangle) && MonitorFromRect(&rectangle, MONITOR_DEFAULTTONULL) != nullptr;
}

// The first display mode of the device that matches and passes a test switch, with a window
// on it; null when the modes run out.
HWND CreateFullScreenWindow(const DISPLAY_DEVICEA& device, const String& title, HWND parent, int32_t bitsPerPixel,
                            int32_t x, int32_t y, int32_t width, int32_t height)
{
    for (DWORD index = 0;; ++index)
    {
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        if (!EnumDisplaySettingsExA(device.DeviceName, index, &mode, 0))
            return nullptr;
        if (mode.dmPosition.x != x || mode.dmPosition.y != y)
            continue;
        if (mode.dmPelsWidth != static_cast<DWORD>(width) || mode.dmPelsHeight != static_cast<DWORD>(height) ||
            mode.dmBitsPerPel != static_cast<DWORD>(bitsPerPixel))
            continue;
        // Only asks; the device changes the display itself when it goes full screen.
        if (ChangeDisplaySettingsExA(device.DeviceName, &mode, nullptr, CDS_TEST | CDS_FULLSCREEN, nullptr) !=
            DISP_CHANGE_SUCCESSFUL)
            continue;
        HWND window = CreateWindowExA(0, s_className, title.GetText(), WS_POPUP | WS_VISIBLE, x, y, width, height,
                                      parent, nullptr, ProgramInstance(), nullptr);
        if (window)
            return window;
    }
}

HWND CreatePlainWindow(const String& title, HWND parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RECT rectangle = {x, y, x + width, y + height};
    AdjustWindowRect(&rectangle, WS_VISIBLE, FALSE);
    return CreateWindowExA(WS_EX_OVERLAPPEDWINDOW, s_className, title.GetText(), WS_VISIBLE, rectangle.left,
                           rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, parent,
                           nullptr, ProgramInstance(), nullptr);
}

HWND CreateChildWindow(const String& title, HWND host)
{
    RECT rectangle = {};
    GetClientRect(host, &rectangle);
    AdjustWindowRect(&rectangle, WS_CHILD | WS_VISIBLE, FALSE);
    return CreateWindowExA(0, s_className, title.GetText(), WS_CHILD | WS_VISIBLE, rectangle.left, rectangle.top,
                           rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, host, nullptr,
                           ProgramInstance(), nullptr);
}

}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Alt or F10 would take the window into the system menu's loop (the full-screen device
    // gives it a system menu), where nothing is drawn until the menu is left; and a screensaver
    // start must not come from the screensaver itself. Neither goes further.
    if (message == WM_SYSCOMMAND && ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_SCREENSAVE))
        return 0;
    InputEvent event;
    if (TranslateWindowMessage(message, wParam, lParam, event))
        InputManager::PostInputEvent(event);
    return DefWindowProcA(window, message, wParam, lParam);
}

int CreateSystemWindow(WindowHandle* out, const String& title, WindowHandle hostWindow, bool fullScreen,
                       int32_t bitsPerPixel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    LogInfo("Создание системного окна [%s].", title.GetText());
    if (!out)
    {
        LogError("Указатель на окно равен 0.");
        return 3;
    }
    if (!RegisterWindowClass(title))
        return 1;

    if (hostWindow)
    {
        HWND window = CreateChildWindow(title, static_cast<HWND>(hostWindow));
        if (!window)
        {
            DestroySystemWindow(nullptr);
            LogError("Невозможно создать окно [%s].", title.GetText());
            return 1;
        }
        if (!*out)
            *out = window;
        return 0;
    }

    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    if (!EnumDisplayDevicesA(nullptr, 0, &device, 0) || (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) ||
        !HasMonitor(device))
    {
        DestroySystemWindow(nullptr);
        return 1;
    }

    // A handle already in *out becomes the parent; the renderer always passes null.
    HWND parent = static_cast<HWND>(*out);
    HWND window = fullScreen ? CreateFullScreenWindow(device, title, parent, bitsPerPixel, x, y, width, height)
                             : CreatePlainWindow(title, parent, x, y, width, height);
    if (!window)
    {
        DestroySystemWindow(nullptr);
        return 1;
    }
    if (!*out)
        *out = window;
    return 0;
}

int DestroySystemWindow(WindowHandle window)
{
    if (!window)
    {
        LogWarning("Указатель на окно равен 0.");
    }
    else if (IsWindow(static_cast<HWND>(window)))
    {
        if (!DestroyWindow(static_cast<HWND>(window)))
        {
            LogError("Невозможно удалить системное окно.");
            return 1;
        }
    }
    // Otherwise the system destroyed the window already (Alt+F4, a system close); the
    // display and the class still need their clean-up.

    // Undoes any full-screen mode change the device made. A display that was never changed
    // may refuse the call; that leaves it as it is, which is all that is asked.
    for (DWORD index = 0;; ++index)
    {
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesA(nullptr, index, &device, 0))
            break;
        if ((device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) || HasMonitor(device))
            ChangeDisplaySettingsExA(device.DeviceName, nullptr, nullptr, 0, nullptr);
    }

    if (!UnregisterClassA(s_className, ProgramInstance()))
    {
        LogError("Невозможно разрегестрировать класс системного окна.");
        return 1;
    }
    s_className[0] = '\0';
    return 0;
}

int PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        // A quit message belongs to the thread, not to a window, so no window procedure
        // would see it; it is a close all the same.
        if (message.message == WM_QUIT && !message.hwnd)
        {
            InputEvent event;
            if (TranslateWindowMessage(message.message, message.wParam, message.lParam, event))
                InputManager::PostInputEvent(event);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

double GetTickCountMs()
{
    return static_cast<double>(static_cast<uint32_t>(GetTickCount()));
}

const char* GetSystemWindowClassName()
{
    return s_className;
}

}
