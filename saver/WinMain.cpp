#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "core/FileMessageOutput.h"
#include "core/Log.h"
#include "core/Pointer.h"
#include "saver/SceneScreensaver.h"
#include "saver/ScreensaverEntry.h"

using namespace Qyx;

namespace
{

// The log file's full path in 8-bit text, or "" when the shell has no application-data
// folder for the user. The folder is made on the way; an existing one is fine.
std::string PrepareLogPath()
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list) != S_OK || !list)
        return std::string();
    wchar_t folder[MAX_PATH] = {0};
    BOOL found = SHGetPathFromIDListW(list, folder);
    CoTaskMemFree(list);
    if (!found)
        return std::string();

    std::wstring path(folder);
    path += L"\\VASMOREL Studio";
    SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    CreateDirectoryW(path.c_str(), &attributes);
    path += L"\\QyxLog.txt";

    size_t length = std::wcstombs(nullptr, path.c_str(), 0);
    if (length == static_cast<size_t>(-1))
        return std::string();
    std::vector<char> text(length + 1, 0);
    std::wcstombs(text.data(), path.c_str(), length + 1);
    return std::string(text.data(), length);
}

}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Tells Windows a screensaver runs, in every mode; nothing sets it back.
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previous, 0);

    FileMessageOutput* logFile = nullptr;
    try
    {
        std::string logPath = PrepareLogPath();
        if (!logPath.empty())
        {
            logFile = new FileMessageOutput(String(logPath.c_str()), String());
            RegisterMessageOutput(logFile);
        }

        Pointer<ScreensaverApplication> application = new SceneScreensaver();
        RunSaverPhases(*application);
        ShowCursor(TRUE);
        application = nullptr;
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
