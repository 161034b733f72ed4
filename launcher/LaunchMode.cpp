#include "launcher/LaunchMode.h"

namespace Kestrin
{

namespace
{

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII only: bytes above 127 (the command line is UTF-8) are never a switch.
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Decimal digits from text; a number too large for a process id gives 0, so that an overflowing
// switch can never name some other process.
uint32_t ReadProcessNumber(const char* text)
{
    uint64_t value = 0;
    for (; IsDigit(*text); ++text)
    {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > UINT32_MAX)
            return 0;
    }
    return static_cast<uint32_t>(value);
}

}

LaunchMode ParseLaunchMode(const char* commandLine, uint32_t* processNumber)
{
    *processNumber = 0;
    const char* p = commandLine ? commandLine : "";

    // The program name: quoted (it may hold blanks) or up to the first blank.
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p)
            ++p;
    }
    else
    {
        while (*p && !IsBlank(*p))
            ++p;
        if (*p)
            ++p;
    }
    if (!*p)
        return LAUNCH_CONFIGURE;

    while (*p && *p != '/' && *p != '-')
        ++p;
    if (!*p)
        return LAUNCH_CONFIGURE;

    switch (ToLower(p[1]))
    {
    case 'a':
        return LAUNCH_PASSWORD;
    case 'c':
        return LAUNCH_CONFIGURE;
    case 'p':
        return LAUNCH_PREVIEW;
    case 't':
        return LAUNCH_TEST;
    case 'r':
    {
        const char* digits = p + 2;
        while (*digits && !IsDigit(*digits))
            ++digits;
        *processNumber = ReadProcessNumber(digits);
        return LAUNCH_RESTART;
    }
    default:
        return LAUNCH_RUN;
    }
}

}
