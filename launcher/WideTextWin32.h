#ifndef KESTRIN_WIDETEXTWIN32_H
#define KESTRIN_WIDETEXTWIN32_H

#include <string>

namespace Kestrin
{

// The launcher keeps its texts (paths, command lines) in UTF-8 and hands them to the system's
// wide-character calls, so that an install folder outside the ANSI code page still works.
std::wstring ToWide(const std::string& utf8);
std::string ToUtf8(const std::wstring& wide);

}

#endif
