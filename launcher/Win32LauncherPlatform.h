#ifndef KESTRIN_WIN32LAUNCHERPLATFORM_H
#define KESTRIN_WIN32LAUNCHERPLATFORM_H

#include "launcher/LauncherPlatform.h"

namespace Kestrin
{

// The launcher's system calls on Win32, in their wide-character forms (its texts are UTF-8).
class Win32LauncherPlatform : public LauncherPlatform
{
public:
    Win32LauncherPlatform() = default;
    ~Win32LauncherPlatform() override;
    // A copy would hold the same handle, and both destructors would close it.
    Win32LauncherPlatform(const Win32LauncherPlatform&) = delete;
    Win32LauncherPlatform& operator=(const Win32LauncherPlatform&) = delete;

    std::string ReadRegistryString(const std::string& path) override;
    uint32_t GetOwnProcessNumber() override;
    void EndProcess(uint32_t processNumber, const std::string& program) override;
    bool IsRegularFile(const std::string& path) override;
    bool CopyFileOver(const std::string& source, const std::string& target) override;
    void RemoveFile(const std::string& path) override;
    void Pause(uint32_t milliseconds) override;
    bool StartProcess(const std::string& application, const std::string& commandLine) override;
    void WaitForStartedProcess() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

protected:
    // The HANDLE of the process that StartProcess started, or null.
    void* StartedProcess() const { return m_process; }

private:
    // Clears the handle after closing it, so a second call does nothing.
    void CloseStartedProcess();

    // The HANDLE of the started process, kept without windows.h here.
    void* m_process = nullptr;
};

}

#endif
