#ifndef KESTRIN_LAUNCHER_H
#define KESTRIN_LAUNCHER_H

#include <cstdint>
#include <string>

#include "launcher/LaunchMode.h"

namespace Kestrin
{

class LauncherPlatform;
struct ManagerPaths;

// The registry value that holds the manager's install folder.
extern const char INSTALL_PATH_VALUE[];

extern const char MESSAGE_CAPTION[];
extern const char MESSAGE_COPY_FAILED[];
extern const char MESSAGE_START_FAILED[];

// Tries of the update copy after a restart, and the pause after each failed one: the manager
// that was just ended may still hold its executable open for a moment. Any other start tries
// once, so that a copy that keeps failing never holds up a preview or a settings window.
const int32_t UPDATE_COPY_TRIES = 100;
const uint32_t UPDATE_COPY_PAUSE_MS = 250;

// The whole run of the launcher: installs a pending update of the manager, starts it with the
// launcher's arguments and, in the run mode, waits for it.
class Launcher
{
public:
    explicit Launcher(LauncherPlatform& platform);

    // commandLine is the full command line, arguments the part after the program name. The
    // result is 0 when the manager was started, 1 when its start failed.
    int32_t Run(const char* commandLine, const std::string& arguments);

    // The quoted manager path, a blank, then "/c" after a restart or else the arguments as
    // they came.
    static std::string BuildManagerCommandLine(const std::string& managerPath, bool restart, const std::string& arguments);

    // True for a full path, on a drive ("C:\...") or a network share ("\\server\..."). Anything
    // else would make the manager's paths resolve against the current drive or folder, where
    // any program may have been put.
    static bool IsUsableInstallFolder(const std::string& folder);

private:
    // tries copies at most; a copy that never succeeds is reported only when tellUser is set.
    void InstallPendingUpdate(const ManagerPaths& paths, int32_t tries, bool tellUser);

    LauncherPlatform& m_platform;
};

}

#endif
