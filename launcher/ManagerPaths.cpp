/*
 * Joins fixed endings onto the install folder as plain text, so folder "C:\K" gives manager
 * "C:\K\Data\Pellator.exe".
 */
#include "launcher/ManagerPaths.h"

namespace Kestrin
{

ManagerPaths ManagerPaths::FromInstallFolder(const std::string& installFolder)
{
    ManagerPaths paths;
    paths.manager = installFolder + "\\Data\\Pellator.exe";
    paths.update = installFolder + "\\Update\\Pellator.exe";
    paths.settings = installFolder + "\\Data\\settings\\local.xml";
    return paths;
}

}
