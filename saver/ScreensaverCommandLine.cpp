/*
 * Turns the command line into a mode and a host window by scanning past the program name, to the
 * first slash or dash, then to the digits after its letter.
 */
#include "saver/ScreensaverCommandLine.h"

#include <cstdlib>

namespace Qyx
{

namespace
{

const char* SkipProgramName(const char* p)
{
    // A quoted program name may hold spaces, slashes and dashes, which could otherwise pass for
    // the switch.
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
            ++p;
        return *p ? p + 1 : p;
    }
    while (*p && *p != ' ')
        ++p;
    return *p ? p + 1 : p;
}

}

void ParseScreensaverSwitch(const char* commandLine, int32_t& mode, WindowHandle& hostWindow)
{
    if (!commandLine)
        return;
    const char* p = SkipProgramName(commandLine);
    while (*p && *p != '/' && *p != '-')
        ++p;
    if (!*p)
    {
        mode = MODE_CONFIGURATION;
        return;
    }

    ++p;
    char letter = *p;
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    switch (letter)
    {
    case 'a':
        mode = MODE_NOTHING;
        break;
    case 'c':
        mode = MODE_CONFIGURATION;
        break;
    case 'p':
        mode = MODE_PREVIEW;
        break;
    case 't':
        mode = MODE_FULL_SCREEN_TEST;
        return;
    default:
        mode = MODE_FULL_SCREEN;
        return;
    }

    // The handle after a, c or p: "/c:1234", "/p 4567".
    ++p;
    // For "/p 4567" this passes the blank and stops at the 4, so strtol reads 4567. Without a
    // digit the handle becomes null.
    while (*p && (*p < '0' || *p > '9'))
        ++p;
    if (*p)
        hostWindow = reinterpret_cast<WindowHandle>(static_cast<intptr_t>(std::strtol(p, nullptr, 10)));
    else
        hostWindow = nullptr;
}

}
