/*
 * Carries out the launcher's requests with the ANSI Win32 calls. The one thing kept between calls
 * is the started process's handle in m_process: StartProcess stores it, WaitForStartedProcess
 * waits on it, and CloseStartedProcess releases it.
 */
#include "launcher/Win32LauncherPlatform.h"

#include <vector>

#include <windows.h>

#include "launcher/RegistryWin32.h"

namespace Kestrin
{

namespace
{

// How long a process to be ended gets to go by itself, and then to go after TerminateProcess.
const DWORD END_PROCESS_WAIT_MS = 1000;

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

void Win32LauncherPlatform::EndProcess(uint32_t processNumber)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, TRUE, processNumber);
    if (!process)
        return;
    // The wait doubles as a grace period: a process that exits within the first second is not
    // terminated. With the second wait, the call can take about two seconds.
    if (WaitForSingleObject(process, END_PROCESS_WAIT_MS) != WAIT_OBJECT_0)
    {
        TerminateProcess(process, 1);
        // TerminateProcess returns before the process is gone, so this gives it time to disappear.
        WaitForSingleObject(process, END_PROCESS_WAIT_MS);
    }
    CloseHandle(process);
}

bool Win32LauncherPlatform::IsRegularFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it has to be ruled out by its own test.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32LauncherPlatform::CopyFileOver(const std::string& source, const std::string& target)
{
    // FALSE lets the copy replace an existing target.
    return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

void Win32LauncherPlatform::RemoveFile(const std::string& path)
{
    DeleteFileA(path.c_str());
}

void Win32LauncherPlatform::Pause(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

bool Win32LauncherPlatform::StartProcess(const std::string& application, const std::string& commandLine)
{
    // The earlier handle goes first, so a failed start leaves none held and a following wait
    // returns at once.
    CloseStartedProcess();

    // CreateProcessA may write into the command line.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    // The application is named, so that no text of the command line can choose another
    // program or send the search along the PATH.
    if (!CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return false;
    // Only the process is waited on later, so its thread handle is closed here.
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
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | (icon == MESSAGE_STOP ? MB_ICONSTOP : 0));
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
