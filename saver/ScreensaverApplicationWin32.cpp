/*
 * Ties the screensaver's run to Win32: the process command line, user settings kept under
 * HKEY_CURRENT_USER, the preview or full-screen window, and the message loops of the dialog and
 * the preview. Settings travel by index through shared name tables and accessors, so reading and
 * writing cover the same values in the same order. The mode decides which window CreateWindows
 * makes, and RunPreview then pumps messages for the preview window stored there. Failures come
 * back as 1, while a single unreadable registry value merely leaves its setting as it was.
 */
#include "saver/ScreensaverApplication.h"

#include <windows.h>
#include "core/Array.h"
#include "core/Log.h"
#include "core/SoundManager.h"
#include "render/Renderer.h"
#include "saver/ScreensaverProcedures.h"
#include "saver/VideoModeChoice.h"

namespace Qyx
{

namespace
{

// Used when the interface texts have no "AppName"; creating and unregistering the preview class
// both fall back to this same name.
const char* const BuiltInClassName = "VASMORELSTUDIO 3D SCREENSAVER APPLICATION";
const char* const BuiltInTitle = "3D SCREENSAVER";

HKEY ToKey(RegistryKey key)
{
    return static_cast<HKEY>(key);
}

// The system allocates the message text itself, which is why the address of the pointer is passed
// and LocalFree must release it. A code without a message text shows nothing.
void ShowSystemError(LONG code)
{
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                      | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<char*>(&text), 0, nullptr);
    if (length != 0 && text)
    {
        MessageBoxA(nullptr, text, "Error", MB_ICONINFORMATION);
        LocalFree(text);
    }
}

// A value of exactly four bytes, whatever its type. Longer data fails the query; shorter
// data would leave part of the buffer unset, so it counts as unreadable too.
bool QueryFourBytes(RegistryKey key, const char* name, uint32_t& data)
{
    // Size goes in as the buffer's capacity and comes back as the length of the stored data, which
    // is what the second check looks at.
    BYTE buffer[4] = {0, 0, 0, 0};
    DWORD size = sizeof(buffer);
    if (RegQueryValueExA(ToKey(key), name, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    if (size != sizeof(buffer))
        return false;
    // The lowest byte comes first: the bytes 20 03 00 00 (hex) give 0x320, or 800.
    data = static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8)
        | (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
    return true;
}

void WriteDword(HKEY key, const char* name, uint32_t value)
{
    DWORD data = value;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

// The result points into the given String, so it must not outlive that text.
const char* TextOrDefault(const String* text, const char* fallback)
{
    return text ? text->GetText() : fallback;
}

}

// The module handle is stored first because the window and dialog code later take their resources
// and classes from it.
int ScreensaverApplication::ParseCommandLine()
{
    instance = GetModuleHandleA(nullptr);
    return ParseCommandLineText(GetCommandLineA());
}

// Registry -----------------------------------------------------------------------------------

int ScreensaverApplication::ReadRegistryBool(RegistryKey key, const char* name, bool& target)
{
    // A missing or unreadable value still returns 0 and leaves target untouched, so the default
    // already in it survives. Any non-zero number counts as true.
    uint32_t data = 0;
    if (QueryFourBytes(key, name, data))
        target = (data != 0);
    return 0;
}

int ScreensaverApplication::ReadRegistryInt(RegistryKey key, const char* name, int32_t& target)
{
    uint32_t data = 0;
    // The cast restores the sign that saving removed: a Gamma of -100 is stored as 0xFFFFFF9C and
    // reads back as -100.
    if (QueryFourBytes(key, name, data))
        target = static_cast<int32_t>(data);
    return 0;
}

// Expects the defaults to be in settings already, since they are what a first run writes out and
// what stands in for missing values.
int ScreensaverApplication::LoadSettings()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key or creates it when absent; disposition tells the two apart and so detects the
    // first run.
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, RegistryPath.GetText(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ, nullptr, &key, &disposition);
    if (result != ERROR_SUCCESS)
    {
        LogError("Неудачна попытка открытия пути реестра [%s].", RegistryPath.GetText());
        ShowSystemError(result);
        return 1;
    }

    if (disposition == REG_CREATED_NEW_KEY)
    {
        // This handle was opened for reading only. SaveSettings opens the key again with write
        // access, so this one is finished with here.
        RegCloseKey(key);
        LogInfo("Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр...");
        if (SaveSettings() != 0)
        {
            LogError("Невозможно записать в реестр значения по-умолчанию.");
            return 1;
        }
        LogInfo("Значения параметров по-умолчанию записаны в реестр.");
        return 0;
    }

    for (int32_t i = 0; i < SETTINGS_BOOL_COUNT; ++i)
        ReadRegistryBool(key, SettingsBoolNames[i], *GetSettingsBool(settings, i));
    for (int32_t i = 0; i < SETTINGS_INT_COUNT; ++i)
        ReadRegistryInt(key, SettingsIntNames[i], *GetSettingsInt(settings, i));
    // The registry is the user's to edit; keep the two ranged values usable.
    ClampSettings(settings);
    // The concrete screensaver reads its own values while the key is still open; the key is closed
    // here afterwards, not by the hook.
    ReadExtraSettings(key);
    if (RegCloseKey(key) != ERROR_SUCCESS)
    {
        LogError("Неудачна попытка закрытия пути реестра [%s].", RegistryPath.GetText());
        return 1;
    }
    return 0;
}

// Unlike loading, a failed open is only logged, with no message box.
int ScreensaverApplication::SaveSettings()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, RegistryPath.GetText(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE, nullptr, &key, &disposition);
    if (result != ERROR_SUCCESS)
    {
        LogError("Неудачна попытка открытия пути реестра [%s].", RegistryPath.GetText());
        return 1;
    }
    for (int32_t i = 0; i < SETTINGS_BOOL_COUNT; ++i)
        WriteDword(key, SettingsBoolNames[i], *GetSettingsBool(settings, i) ? 1u : 0u);
    for (int32_t i = 0; i < SETTINGS_INT_COUNT; ++i)
        WriteDword(key, SettingsIntNames[i], static_cast<uint32_t>(*GetSettingsInt(settings, i)));
    WriteExtraSettings(key);
    // Forces the values to disk now instead of leaving that to the system's delayed write.
    RegFlushKey(key);
    if (RegCloseKey(key) != ERROR_SUCCESS)
    {
        LogError("Неудачна попытка закрытия пути реестра [%s].", RegistryPath.GetText());
        return 1;
    }
    return 0;
}

// Windows ------------------------------------------------------------------------------------

int ScreensaverApplication::CreateWindows()
{
    HINSTANCE module = static_cast<HINSTANCE>(instance ? instance : GetModuleHandleA(nullptr));
    if (mode == MODE_PREVIEW)
    {
        const char* className = TextOrDefault(FindUiText("AppName"), BuiltInClassName);
        WNDCLASSA windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &PreviewWindowProc;
        windowClass.hInstance = module;
        windowClass.hIcon = LoadIconA(module, nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);

        // Without a host window the preview is 50 by 50 at (100, 100). With one, the client
        // rectangle starts at (0, 0), so the child covers the host's client area.
        RECT rect = {100, 100, 150, 150};
        if (hostWindow)
            GetClientRect(static_cast<HWND>(hostWindow), &rect);
        AdjustWindowRect(&rect, WS_CHILD | WS_VISIBLE, FALSE);
        previewWindow = CreateWindowExA(0, className, className, WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top,
                                        static_cast<HWND>(hostWindow), nullptr, module, nullptr);
        return previewWindow ? 0 : 1;
    }
    if (mode != MODE_FULL_SCREEN && mode != MODE_FULL_SCREEN_TEST)
        return 0;

    Renderer* renderer = GlobalRenderer;
    // Stays -1 both when there is no renderer and when no mode fits, so passing the check below
    // also proves that renderer is not null.
    int32_t index = -1;
    if (renderer)
    {
        int32_t count = renderer->GetVideoModeCount();
        Array<const VideoMode*> modes(count > 0 ? count : 1, 1);
        for (int32_t i = 0; i < count; ++i)
            modes.Append(renderer->GetVideoMode(i));
        // An empty list has no first element to point at, hence the null pointer when count is 0.
        index = ChooseVideoMode(count > 0 ? &modes[0] : nullptr, count, renderer->GetDesktopModeIndex(), settings);
    }
    if (index == -1)
    {
        LogError("Невозможно найти подходящий видео режим.");
        return 1;
    }

    const char* title = TextOrDefault(FindUiText("AppName"), BuiltInTitle);
    if (renderer->OpenWindow(index, String(title), hostWindow, 0, 0, 640, 480) != 0)
    {
        LogError("Невозможно создать окно выбранного режима.");
        return 1;
    }

    // The sound manager opened the library at engine start; this ties the output to the
    // new window. Its answer is only logged. Without the library there is nothing to start.
    if (BASS_Init && BASS_GetDevice && BASS_GetDeviceDescription && BASS_ErrorGetCode)
    {
        if (BASS_Init(-1, 44100, 4, renderer->GetWindow(), nullptr))
        {
            int32_t device = BASS_GetDevice();
            const char* description = BASS_GetDeviceDescription(device);
            LogInfo("Звук инициализирован. Устройство [%d] [%s]", static_cast<int>(device),
                    description ? description : "");
        }
        else
        {
            // Read before the other BASS calls, because each of them may replace the last error
            // code.
            int32_t code = BASS_ErrorGetCode();
            const char* description = BASS_GetDeviceDescription(BASS_GetDevice());
            LogError("Невозможно инициализировать звук. Причина [%d]. Устройство [%s]", static_cast<int>(code),
                     description ? description : "");
        }
    }
    if (BASS_Set3DFactors && BASS_Apply3D)
    {
        // New 3D factors take effect only when BASS_Apply3D is called.
        BASS_Set3DFactors(1.0f, 7.0f, 1.0f);
        BASS_Apply3D();
    }
    ShowCursor(FALSE);
    return 0;
}

int ScreensaverApplication::DestroyWindows()
{
    if (mode != MODE_PREVIEW)
        return 0;
    if (previewWindow)
    {
        // The window goes first, since a class cannot be unregistered while a window of it still
        // exists.
        DestroyWindow(static_cast<HWND>(previewWindow));
        previewWindow = nullptr;
        HINSTANCE module = static_cast<HINSTANCE>(instance ? instance : GetModuleHandleA(nullptr));
        UnregisterClassA(TextOrDefault(FindUiText("AppName"), BuiltInClassName), module);
    }
    ShowCursor(TRUE);
    return 0;
}

// Loops ----------------------------------------------------------------------------------------

int ScreensaverApplication::RunConfigurationDialog()
{
    HINSTANCE module = static_cast<HINSTANCE>(instance ? instance : GetModuleHandleA(nullptr));
    INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(DIALOG_SETTINGS), static_cast<HWND>(hostWindow),
                                     &SettingsDialogProc, 0);
    // 0: the owner is no window; -1: the dialog could not be made at all.
    return result == 0 || result == -1 ? 1 : 0;
}

int ScreensaverApplication::RunPreview()
{
    // At idle priority the preview runs only when other programs leave processor time over.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    HWND window = static_cast<HWND>(previewWindow);
    // Set before any message is dispatched, so that the first loop lasts until a handler clears it
    // or running ends.
    PreviewStartPending = 1;
    PostMessageA(window, WM_USER, 0, 0);

    MSG message;
    while (PreviewStartPending && running)
    {
        BOOL got = GetMessageA(&message, window, 0, 0);
        if (got == 0)
        {
            PostQuitMessage(0);
            break;
        }
        if (got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Nothing in the picture changes between messages: the loop sleeps until the next one
    // comes, until the window's procedure clears running. A message sent from the host's
    // thread (its close, its destruction of the window) wakes the wait too, and is handled
    // inside the PeekMessage that follows.
    while (running)
    {
        // With no handles to wait for, only messages end the wait. It does not wake for messages
        // that were already seen in the queue, so the inner loop takes out everything pending for
        // the window before waiting again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        while (running && PeekMessageA(&message, window, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return 0;
}

}
