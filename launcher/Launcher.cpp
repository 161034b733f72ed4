#include "launcher/Launcher.h"

#include "launcher/LauncherPlatform.h"
#include "launcher/ManagerPaths.h"
#include "launcher/ManagerSettings.h"

namespace Kestrin
{

const char INSTALL_PATH_VALUE[] = "HKEY_CURRENT_USER\\Software\\Halvex Software\\Pellator 2\\InstallPath";

const char MESSAGE_CAPTION[] = "Halvex Pellator";
const char MESSAGE_COPY_FAILED[] = "Unable to copy Pellator.exe";
const char MESSAGE_START_FAILED[] =
    "Halvex Pellator was installed by the other user.\r\n"
    "To launch the program you need to login under the other user name\r\n"
    "or install the manager under the current user name\r\n"
    "that will not affect operation of the manager.";

Launcher::Launcher(LauncherPlatform& platform)
    : m_platform(platform)
{
}

std::string Launcher::BuildManagerCommandLine(const std::string& managerPath, bool restart, const std::string& arguments)
{
    return "\"" + managerPath + "\" " + (restart ? std::string("/c") : arguments);
}

int32_t Launcher::Run(const char* commandLine, const std::string& arguments)
{
    const ManagerPaths paths = ManagerPaths::FromInstallFolder(m_platform.ReadRegistryString(INSTALL_PATH_VALUE));

    uint32_t processNumber = 0;
    const LaunchMode mode = ParseLaunchMode(commandLine, &processNumber);

    // The manager asks for a restart when it has fetched an update of itself: it has to be
    // gone before its executable can be replaced.
    const bool restart = mode == LAUNCH_RESTART && processNumber != 0;
    if (restart)
        m_platform.EndProcess(processNumber);

    const std::string managerCommandLine = BuildManagerCommandLine(paths.manager, restart, arguments);

    // A screensaver start must not wait on a copy or a message box.
    if (mode != LAUNCH_RUN)
        InstallPendingUpdate(paths);

    if (!m_platform.StartProcess(paths.manager, managerCommandLine))
    {
        m_platform.ShowMessage(MESSAGE_START_FAILED, MESSAGE_CAPTION, MESSAGE_STOP);
        return 1;
    }
    // Windows sees the screensaver running for as long as this process lives.
    if (mode == LAUNCH_RUN)
        m_platform.WaitForStartedProcess();
    return 0;
}

void Launcher::InstallPendingUpdate(const ManagerPaths& paths)
{
    ManagerSettings settings;
    if (!settings.Load(paths.settings) || !settings.IsUpdateReady())
        return;
    if (!m_platform.IsRegularFile(paths.update))
        return;

    bool copied = false;
    for (int32_t i = 0; i < UPDATE_COPY_TRIES && !copied; ++i)
    {
        copied = m_platform.CopyFileOver(paths.update, paths.manager);
        if (!copied)
            m_platform.Pause(UPDATE_COPY_PAUSE_MS);
    }
    if (!copied)
    {
        // The update stays where it is, so that the next start can install it.
        m_platform.ShowMessage(MESSAGE_COPY_FAILED, MESSAGE_CAPTION, MESSAGE_PLAIN);
        return;
    }
    m_platform.RemoveFile(paths.update);
}

}
