// The DLL's entry: a host that unloads the library without BASS_Free must not hang in the
// loader, where the output's thread could never end.

#include <windows.h>

#include "audio/AudioExports.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // At the process's exit (reserved set) every other thread is gone already: nothing to do.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        QyxAudio::AbandonDevice();
    return TRUE;
}
