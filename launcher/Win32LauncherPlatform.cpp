#include "launcher/Win32LauncherPlatform.h"

#include <windows.h>

#include "launcher/RegistryWin32.h"
#include "launcher/WideTextWin32.h"

namespace Kestrin
{

namespace
{

// How long a process to be ended gets to go by itself, and then to go after TerminateProcess.
const DWORD END_PROCESS_WAIT_MS = 1000;

// The update is copied beside the manager under this suffix, then moved over it.
const wchar_t STAGED_SUFFIX[] = L".new";

// Volume and index of an existing file, which name it whatever path spelling reaches it.
bool IdentifyFile(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool found = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return found;
}

// Whether the open process runs the program file at path.
bool RunsProgram(HANDLE process, const std::wstring& path)
{
    wchar_t image[32768] = {};
    DWORD size = sizeof(image) / sizeof(image[0]);
    if (!QueryFullProcessImageNameW(process, 0, image, &size))
        return false;
    BY_HANDLE_FILE_INFORMATION running = {};
    BY_HANDLE_FILE_INFORMATION wanted = {};
    return IdentifyFile(image, running) && IdentifyFile(path, wanted) &&
           running.dwVolumeSerialNumber == wanted.dwVolumeSerialNumber &&
           running.nFileIndexHigh == wanted.nFileIndexHigh && running.nFileIndexLow == wanted.nFileIndexLow;
}

}

Win32LauncherPlatform::~Win32LauncherPlatform()
{
    // Closing the handle does not end the process, which may outlive the launcher.
    CloseStartedProcess();
}

std::string Win32LauncherPlatform::ReadRegistryString(const std::string& path)
{
    return Kestrin::ReadRegistryString(path);
}

uint32_t Win32LauncherPlatform::GetOwnProcessNumber()
{
    return GetCurrentProcessId();
}

void Win32LauncherPlatform::EndProcess(uint32_t processNumber, const std::string& program)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, TRUE, processNumber);
    if (!process)
        return;
    // Checked on the handle that is then waited on and ended, so that the number cannot have
    // passed to another process in between.
    if (!RunsProgram(process, ToWide(program)))
    {
        CloseHandle(process);
        return;
    }
    if (WaitForSingleObject(process, END_PROCESS_WAIT_MS) != WAIT_OBJECT_0)
    {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, END_PROCESS_WAIT_MS);
    }
    CloseHandle(process);
}

bool Win32LauncherPlatform::IsRegularFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32LauncherPlatform::CopyFileOver(const std::string& source, const std::string& target)
{
    // A copy straight over the target would leave a broken one when it failed midway: the
    // copy is made beside it, on the same volume, and then takes its place in one step.
    const std::wstring wideTarget = ToWide(target);
    const std::wstring staged = wideTarget + STAGED_SUFFIX;
    if (CopyFileW(ToWide(source).c_str(), staged.c_str(), FALSE) &&
        MoveFileExW(staged.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(staged.c_str());
    return false;
}

void Win32LauncherPlatform::RemoveFile(const std::string& path)
{
    DeleteFileW(ToWide(path).c_str());
}

void Win32LauncherPlatform::Pause(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

bool Win32LauncherPlatform::StartProcess(const std::string& application, const std::string& commandLine)
{
    CloseStartedProcess();

    // CreateProcessW may write into the command line.
    std::wstring line = ToWide(commandLine);
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    // The application is named, so that no text of the command line can choose another
    // program or send the search along the PATH.
    if (!CreateProcessW(ToWide(application).c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return false;
    CloseHandle(started.hThread);
    m_process = started.hProcess;
    return true;
}

void Win32LauncherPlatform::WaitForStartedProcess()
{
    if (m_process)
        WaitForSingleObject(static_cast<HANDLE>(m_process), INFINITE);
}

void Win32LauncherPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK | (icon == MESSAGE_STOP ? MB_ICONSTOP : 0));
}

void Win32LauncherPlatform::CloseStartedProcess()
{
    if (m_process)
    {
        CloseHandle(static_cast<HANDLE>(m_process));
        m_process = nullptr;
    }
}

}
