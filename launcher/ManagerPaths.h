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

    // Appends to the folder text as it is: the folder has no trailing backslash, and an empty
    // folder gives paths from the root of the current drive.
    static ManagerPaths FromInstallFolder(const std::string& installFolder);
};

}

#endif
