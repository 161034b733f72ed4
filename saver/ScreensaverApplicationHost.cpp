#include "saver/ScreensaverApplication.h"

namespace Qyx
{

// Builds without Win32 (the host tests): no process command line, no registry and no
// windows, so the settings stay as the defaults gave them and the dialog and preview loops
// end at once.

const char* HostCommandLine = "vellmora.scr";

int ScreensaverApplication::ParseCommandLine()
{
    return ParseCommandLineText(HostCommandLine);
}

int ScreensaverApplication::ReadRegistryBool(RegistryKey, const char*, bool&)
{
    return 0;
}

int ScreensaverApplication::ReadRegistryInt(RegistryKey, const char*, int32_t&)
{
    return 0;
}

int ScreensaverApplication::LoadSettings()
{
    return 0;
}

int ScreensaverApplication::SaveSettings()
{
    return 0;
}

int ScreensaverApplication::CreateWindows()
{
    return 0;
}

int ScreensaverApplication::DestroyWindows()
{
    return 0;
}

int ScreensaverApplication::RunConfigurationDialog()
{
    return 0;
}

int ScreensaverApplication::RunPreview()
{
    return 0;
}

}
