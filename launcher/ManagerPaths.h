#ifndef KESTRIN_MANAGERPATHS_H
#define KESTRIN_MANAGERPATHS_H

#include <string>

namespace Kestrin
{

// The three files of the manager's install folder that the launcher uses.
struct ManagerPaths
{
    std::string manager;
    std::string update;
    std::string settings;

    // Appends to the folder text as it is: the folder has no trailing backslash. The launcher
    // builds them only from a full path (Launcher::IsUsableInstallFolder).
    static ManagerPaths FromInstallFolder(const std::string& installFolder);
};

}

#endif
