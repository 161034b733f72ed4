#ifndef KESTRIN_REGISTRYWIN32_H
#define KESTRIN_REGISTRYWIN32_H

#include <cstdint>
#include <string>

namespace Kestrin
{

// Characters of the buffer ReadRegistryValue fills, and how many the query may write; the last
// one stays for the terminator.
const uint32_t REGISTRY_BUFFER_SIZE = 256;
const uint32_t REGISTRY_QUERY_SIZE = 255;

// Reads the value named by a full path in UTF-8 ("HKCU\sub\key\Value") into buffer, of any
// type. 1 when it was read, 0 when the path, the key or the value failed.
int32_t ReadRegistryValue(const std::string& path, wchar_t (&buffer)[REGISTRY_BUFFER_SIZE]);

// The value's text up to its first NUL, in UTF-8, or empty on any failure.
std::string ReadRegistryString(const std::string& path);

}

#endif
