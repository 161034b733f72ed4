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

bool Launcher::IsUsableInstallFolder(const std::string& folder)
{
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const bool letter = folder.size() >= 3 && ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
    if (letter && folder[1] == ':' && isSeparator(folder[2]))
        return true;
    return folder.size() >= 3 && isSeparator(folder[0]) && isSeparator(folder[1]) && !isSeparator(folder[2]);
}

int32_t Launcher::Run(const char* commandLine, const std::string& arguments)
{
    const std::string installFolder = m_platform.ReadRegistryString(INSTALL_PATH_VALUE);
    // Without it nothing is started: the paths would lead wherever the current drive is.
    if (!IsUsableInstallFolder(installFolder))
    {
        m_platform.ShowMessage(MESSAGE_START_FAILED, MESSAGE_CAPTION, MESSAGE_STOP);
        return 1;
    }
    const ManagerPaths paths = ManagerPaths::FromInstallFolder(installFolder);

    uint32_t processNumber = 0;
    const LaunchMode mode = ParseLaunchMode(commandLine, &processNumber);

    // The manager asks for a restart when it has fetched an update of itself: it has to be
    // gone before its executable can be replaced. The launcher's own number is no such request,
    // and a process that runs any other program is never ended.
    const bool restart = mode == LAUNCH_RESTART && processNumber != 0 && processNumber != m_platform.GetOwnProcessNumber();
    if (restart)
        m_platform.EndProcess(processNumber, paths.manager);

    const std::string managerCommandLine = BuildManagerCommandLine(paths.manager, restart, arguments);

    // A screensaver start must not wait on a copy or a message box. Only a restart waits for
    // the ended manager to let go of its file, and only where the user is about to see the
    // manager (its settings, or the restarted manager) is a failed copy reported.
    if (mode != LAUNCH_RUN)
        InstallPendingUpdate(paths, restart ? UPDATE_COPY_TRIES : 1, restart || mode == LAUNCH_CONFIGURE);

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

void Launcher::InstallPendingUpdate(const ManagerPaths& paths, int32_t tries, bool tellUser)
{
    ManagerSettings settings;
    if (!settings.Load(paths.settings) || !settings.IsUpdateReady())
        return;
    if (!m_platform.IsRegularFile(paths.update))
        return;

    bool copied = false;
    for (int32_t i = 0; i < tries && !copied; ++i)
    {
        copied = m_platform.CopyFileOver(paths.update, paths.manager);
        if (!copied && i + 1 < tries)
            m_platform.Pause(UPDATE_COPY_PAUSE_MS);
    }
    if (!copied)
    {
        // The update stays where it is, so that the next start can install it.
        if (tellUser)
            m_platform.ShowMessage(MESSAGE_COPY_FAILED, MESSAGE_CAPTION, MESSAGE_PLAIN);
        return;
    }
    m_platform.RemoveFile(paths.update);
}

}
