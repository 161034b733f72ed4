#ifndef QYX_TESTS_SAVER_DIALOGDRIVER_H
#define QYX_TESTS_SAVER_DIALOGDRIVER_H

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

namespace QyxTest
{

// Runs a modal dialog and drives it from inside its own loop: the script runs on the first
// tick of a thread timer on which find names the dialog; a second timer ends the dialog
// with 99 should the script leave it open, so that no test can block.
class DialogDriver
{
public:
    // Far more than a dialog takes to show on a machine whose every core is busy.
    static const UINT WatchdogMs = 120000;

    static INT_PTR Run(int resource, HWND owner, DLGPROC procedure, std::function<HWND()> find,
                       std::function<void(HWND)> script)
    {
        s_find = std::move(find);
        s_script = std::move(script);
        s_scriptTimer = SetTimer(nullptr, 0, 30, &ScriptTick);
        s_watchdog = SetTimer(nullptr, 0, WatchdogMs, &WatchdogTick);
        INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), owner, procedure, 0);
        KillTimer(nullptr, s_scriptTimer);
        KillTimer(nullptr, s_watchdog);
        s_find = nullptr;
        s_script = nullptr;
        return result;
    }

    // Handles what is queued (posted control messages, paints) without waiting.
    static void Pump()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // Handles messages as they come until condition holds; false when it did not within the
    // bound. For what the system does in its own time, such as activating a window.
    static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 60000)
    {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        Pump();
        while (!condition())
        {
            const ULONGLONG now = GetTickCount64();
            if (now >= end)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100)), QS_ALLINPUT);
            Pump();
        }
        return true;
    }

    static std::string Text(HWND window)
    {
        char text[512] = {0};
        GetWindowTextA(window, text, sizeof(text));
        return text;
    }

    static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

private:
    static void CALLBACK ScriptTick(HWND, UINT, UINT_PTR id, DWORD)
    {
        // The dialog may not be shown yet on the first ticks.
        HWND dialog = s_find ? s_find() : nullptr;
        if (!dialog)
            return;
        KillTimer(nullptr, id);
        if (s_script)
            s_script(dialog);
    }

    static void CALLBACK WatchdogTick(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        HWND dialog = s_find ? s_find() : nullptr;
        if (dialog)
            EndDialog(dialog, 99);
    }

    static inline std::function<HWND()> s_find;
    static inline std::function<void(HWND)> s_script;
    static inline UINT_PTR s_scriptTimer = 0;
    static inline UINT_PTR s_watchdog = 0;
};

}

#endif
