#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>
#include "core/FileMessageOutput.h"
#include "core/Log.h"
#include "core/Pointer.h"
#include "render/d3d9/Direct3DX9Library.h"
#include "saver/SceneScreensaver.h"
#include "saver/ScreensaverCommandLine.h"
#include "saver/ScreensaverEntry.h"

using namespace Qyx;

namespace
{

// Tells Windows that a screensaver runs for as long as a full-screen mode runs, and takes it
// back when the program ends, whichever way it ends. The other modes leave the flag alone.
class ScreensaverRunningFlag
{
public:
    explicit ScreensaverRunningFlag(bool fullScreen) : m_set(fullScreen)
    {
        if (m_set)
            Set(TRUE);
    }
    ~ScreensaverRunningFlag()
    {
        if (m_set)
            Set(FALSE);
    }
    ScreensaverRunningFlag(const ScreensaverRunningFlag&) = delete;
    ScreensaverRunningFlag& operator=(const ScreensaverRunningFlag&) = delete;

private:
    static void Set(BOOL running)
    {
        BOOL previous = FALSE;
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running, &previous, 0);
    }

    bool m_set;
};

bool IsFullScreenRun()
{
    int32_t mode = MODE_CONFIGURATION;
    WindowHandle hostWindow = nullptr;
    ParseScreensaverSwitch(GetCommandLineA(), mode, hostWindow);
    return mode == MODE_FULL_SCREEN || mode == MODE_FULL_SCREEN_TEST;
}

// A full-screen run that found no DirectX 9 runtime has logged why; the user is told too, once
// the screen is the desktop's again.
void TellAboutMissingDirectX()
{
    const std::string text = std::string("Vellmora 3D Screensaver needs the DirectX 9 runtime (") + DIRECT3DX9_LIBRARY_NAME +
                             "), which is not installed on this computer.\r\n"
                             "Install the DirectX End-User Runtime from Microsoft to show the screensaver.";
    MessageBoxA(nullptr, text.c_str(), "Vellmora 3D Screensaver", MB_OK | MB_ICONSTOP);
}

// The path in the program's 8-bit text, for the log's own lines.
std::string ToAnsiText(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::vector<char> out(static_cast<size_t>(size), 0);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return std::string(out.data());
}

// Logs tried in turn in the log folder: "QyxLog.txt", then numbered ones for instances that run
// at the same time (the settings dialog open while Windows starts the screensaver).
const int LOG_NAMES = 16;

std::wstring LogName(int index)
{
    return index == 0 ? std::wstring(L"\\QyxLog.txt") : L"\\QyxLog" + std::to_wstring(index + 1) + L".txt";
}

// The first log of the folder that no other instance holds, created anew (an old one is
// overwritten); its path goes to path. Each is opened without write sharing, so that the open
// of a log another instance writes fails before it could cut that log short. Null when none
// can be opened.
std::FILE* OpenOwnLog(const std::wstring& folder, std::wstring& path)
{
    path = folder + LogName(0);
    for (int index = 0; index < LOG_NAMES; ++index)
    {
        const std::wstring name = folder + LogName(index);
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
        {
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                continue;
            return nullptr;
        }
        path = name;
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
        if (descriptor == -1)
        {
            CloseHandle(handle);
            return nullptr;
        }
        std::FILE* file = _fdopen(descriptor, "w");
        if (!file)
            _close(descriptor);
        return file;
    }
    return nullptr;
}

// The log file under the user's application-data folder, made on the way (an existing folder
// is fine), or null when the shell has no such folder for the user. Folder and file are
// opened by their wide paths, so that any user name reaches them.
FileMessageOutput* OpenLogFile()
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list) != S_OK || !list)
        return nullptr;
    wchar_t folder[MAX_PATH] = {0};
    BOOL found = SHGetPathFromIDListW(list, folder);
    CoTaskMemFree(list);
    if (!found)
        return nullptr;

    std::wstring path(folder);
    path += L"\\VASMOREL Studio";
    SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    CreateDirectoryW(path.c_str(), &attributes);
    std::wstring opened;
    std::FILE* file = OpenOwnLog(path, opened);
    // A file that cannot be opened leaves the run silent.
    return new FileMessageOutput(file, String(ToAnsiText(opened).c_str()));
}

}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const bool fullScreen = IsFullScreenRun();
    ScreensaverRunningFlag runningFlag(fullScreen);

    FileMessageOutput* logFile = nullptr;
    try
    {
        logFile = OpenLogFile();
        if (logFile)
            RegisterMessageOutput(logFile);

        Pointer<ScreensaverApplication> application = new SceneScreensaver();
        RunSaverPhases(*application);
        ShowCursor(TRUE);
        application = nullptr;
        if (fullScreen && !LoadDirect3DX9Library())
            TellAboutMissingDirectX();
        LogInfo("Конец лога.");
        return 0;
    }
    catch (...)
    {
        LogError("Конец лога вследствии ошибки");
        if (logFile)
            UnregisterMessageOutput(logFile);
        return 1;
    }
}
