#ifndef KESTRIN_REGISTRYPATH_H
#define KESTRIN_REGISTRYPATH_H

#include <cstdint>
#include <map>
#include <string>

namespace Kestrin
{

// The registry roots a full path may start with; the Win32 side maps them to HKEY values.
enum RegistryRoot : int32_t
{
    REGISTRY_CURRENT_USER,
    REGISTRY_LOCAL_MACHINE
};

// Value names longer than this are cut.
const size_t REGISTRY_VALUE_NAME_MAX = 255;

// "HKEY_CURRENT_USER\", "HKCU\", "HKEY_LOCAL_MACHINE\" and "HKLM\" with their roots.
const std::map<std::string, RegistryRoot>& RegistryRootPrefixes();

// Splits "ROOT\sub\key\Value" into root, "sub\key" and "Value". The prefix must match exactly
// (case-sensitive); false without a known prefix or without a backslash after it.
bool SplitRegistryPath(const std::string& path, RegistryRoot* root, std::string* subKey, std::string* valueName);

}

#endif
