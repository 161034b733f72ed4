#include "launcher/RegistryWin32.h"

#include <cwchar>

#include <windows.h>

#include "launcher/RegistryPath.h"
#include "launcher/WideTextWin32.h"

namespace Kestrin
{

int32_t ReadRegistryValue(const std::string& path, wchar_t (&buffer)[REGISTRY_BUFFER_SIZE])
{
    RegistryRoot root;
    std::string subKey;
    std::string valueName;
    if (!SplitRegistryPath(path, &root, &subKey, &valueName))
        return 0;

    HKEY rootKey = root == REGISTRY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key = nullptr;
    if (RegOpenKeyW(rootKey, ToWide(subKey).c_str(), &key) != ERROR_SUCCESS)
        return 0;
    DWORD size = REGISTRY_QUERY_SIZE * sizeof(wchar_t);
    const LONG status =
        RegQueryValueExW(key, ToWide(valueName).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

std::string ReadRegistryString(const std::string& path)
{
    // Zeroed, so that a value stored without its terminator still ends within the buffer.
    wchar_t buffer[REGISTRY_BUFFER_SIZE] = {};
    if (!ReadRegistryValue(path, buffer))
        return std::string();
    return ToUtf8(std::wstring(buffer, wcsnlen(buffer, REGISTRY_QUERY_SIZE)));
}

}
