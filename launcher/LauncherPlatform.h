#ifndef KESTRIN_LAUNCHERPLATFORM_H
#define KESTRIN_LAUNCHERPLATFORM_H

#include <cstdint>
#include <string>

namespace Kestrin
{

enum MessageIcon : int32_t
{
    MESSAGE_PLAIN,
    MESSAGE_STOP
};

// Everything the launcher asks of the system. Win32LauncherPlatform is the real one; tests put
// their own in its place to see what the launcher would do without blocking on a message box.
// Every text is UTF-8.
class LauncherPlatform
{
public:
    virtual ~LauncherPlatform() = default;

    // The text of a registry value named by its full path, or empty on any failure.
    virtual std::string ReadRegistryString(const std::string& path) = 0;
    // The number of the launcher's own process.
    virtual uint32_t GetOwnProcessNumber() = 0;
    // Ends the process with this number when it runs the program file program: up to a second
    // for it to end by itself, then it is terminated. Nothing happens when it cannot be opened
    // or runs another program.
    virtual void EndProcess(uint32_t processNumber, const std::string& program) = 0;
    // True for an existing file that is not a directory.
    virtual bool IsRegularFile(const std::string& path) = 0;
    // Replaces target with a copy of source in one step: when the copy fails, target is left
    // as it was.
    virtual bool CopyFileOver(const std::string& source, const std::string& target) = 0;
    virtual void RemoveFile(const std::string& path) = 0;
    virtual void Pause(uint32_t milliseconds) = 0;
    // Starts application with the whole command line (program name first).
    virtual bool StartProcess(const std::string& application, const std::string& commandLine) = 0;
    // Waits without limit for the process that StartProcess started.
    virtual void WaitForStartedProcess() = 0;
    // A modal message box without owner.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

}

#endif
