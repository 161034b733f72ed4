#include <windows.h>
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
    path += L"\\QyxLog.txt";
    // Created anew: an old log is overwritten. A file that cannot be opened leaves the run silent.
    return new FileMessageOutput(_wfopen(path.c_str(), L"w"), String(ToAnsiText(path).c_str()));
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
