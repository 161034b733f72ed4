/*
 * Drives one screensaver run from start to end, skipping RunSaver when CreateSaver fails.
 */
#include "saver/ScreensaverEntry.h"

#include "core/Log.h"
#include "saver/ScreensaverApplication.h"

namespace Qyx
{

void RunSaverPhases(ScreensaverApplication& application)
{
    if (application.CreateSaver() != 0)
    {
        LogError("Невозможно создать скринсейвер.");
    }
    else
    {
        LogInfo("Сейвер создан.");
        if (application.RunSaver() != 0)
            LogError("Работа скринсейвера завершена некорректно.");
        else
            LogInfo("Работа скринсейвера завершена корректно.");
    }
    // CloseSaver has to cope with a partly created saver, since a failed CreateSaver leads here
    // too.
    if (application.CloseSaver() != 0)
        LogError("Ошибка при окончании работы скринсейвера.");
}

}
