// kestrin: hands a screensaver start over to the manager program.
#include <windows.h>

#include "launcher/Launcher.h"
#include "launcher/Win32LauncherPlatform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int)
{
    Kestrin::Win32LauncherPlatform platform;
    Kestrin::Launcher launcher(platform);
    return launcher.Run(GetCommandLineA(), arguments ? arguments : "");
}
