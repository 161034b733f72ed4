// kestrin: hands a screensaver start over to the manager program.
#include <windows.h>

#include "launcher/Launcher.h"
#include "launcher/WideTextWin32.h"
#include "launcher/Win32LauncherPlatform.h"

// The wide entry (linked with -municode): the command line reaches the manager whatever
// characters it holds.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR arguments, int)
{
    Kestrin::Win32LauncherPlatform platform;
    Kestrin::Launcher launcher(platform);
    return launcher.Run(Kestrin::ToUtf8(GetCommandLineW()).c_str(), Kestrin::ToUtf8(arguments ? arguments : L""));
}
