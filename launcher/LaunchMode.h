#ifndef KESTRIN_LAUNCHMODE_H
#define KESTRIN_LAUNCHMODE_H

#include <cstdint>

namespace Kestrin
{

// What the screensaver switch asks of the launcher. Only LAUNCH_RUN and LAUNCH_RESTART change
// what it does; the other modes start the manager with the same arguments and return.
enum LaunchMode : int32_t
{
    LAUNCH_CONFIGURE = 0,  // no switch, or c
    LAUNCH_PREVIEW = 1,    // p
    LAUNCH_RUN = 2,        // s and every letter not listed here: wait for the manager
    LAUNCH_TEST = 3,       // t
    LAUNCH_PASSWORD = 4,   // a
    LAUNCH_RESTART = 6     // r and a process number: end that process, start the manager with /c
};

// Reads the mode from a full command line, program name included. processNumber is the number
// after r, or 0 when there is none (or it does not fit in 32 bits).
LaunchMode ParseLaunchMode(const char* commandLine, uint32_t* processNumber);

}

#endif
