/*
 * Cuts a full registry path into root, subkey and value name by text alone, without asking the
 * registry.
 */
#include "launcher/RegistryPath.h"

namespace Kestrin
{

const std::map<std::string, RegistryRoot>& RegistryRootPrefixes()
{
    static const std::map<std::string, RegistryRoot> prefixes = {
        {"HKEY_CURRENT_USER\\", REGISTRY_CURRENT_USER},
        {"HKCU\\", REGISTRY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE\\", REGISTRY_LOCAL_MACHINE},
        {"HKLM\\", REGISTRY_LOCAL_MACHINE},
    };
    return prefixes;
}

bool SplitRegistryPath(const std::string& path, RegistryRoot* root, std::string* subKey, std::string* valueName)
{
    for (const auto& prefix : RegistryRootPrefixes())
    {
        if (path.compare(0, prefix.first.size(), prefix.first) != 0)
            continue;
        const std::string rest = path.substr(prefix.first.size());
        // The last backslash separates key from value: "HKCU\A\B\C" leaves "A\B\C", which gives
        // "A\B" and "C". "HKCU\C" has none left, so it fails with the outputs untouched.
        const size_t slash = rest.rfind('\\');
        if (slash == std::string::npos)
            return false;
        *root = prefix.second;
        *subKey = rest.substr(0, slash);
        *valueName = rest.substr(slash + 1, REGISTRY_VALUE_NAME_MAX);
        return true;
    }
    return false;
}

}
