/*
 * Creates and destroys the one table of fonts by name, kept in a file-local pointer that GetFonts
 * hands out. Initialize keeps a table that already exists and Terminate skips a missing one, so
 * either can be repeated.
 */
#include "core/FontManager.h"

#include <new>

#include "core/Font.h"
#include "core/Log.h"

namespace Qyx
{

namespace
{

FontTable* s_fonts = nullptr;

}

bool FontManager::RegisterInitialize()
{
    // Shared by the whole program, while the header's constant makes this call from each source
    // file that includes it.
    static bool registered = false;
    return RegisterInitializeOnce(registered, "FontManager", &FontManager::Initialize);
}

bool FontManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "FontManager", &FontManager::Terminate);
}

int FontManager::Initialize()
{
    LogInfo("Инициализация менеджера шрифтов.");
    if (!s_fonts)
    {
        s_fonts = new (std::nothrow) FontTable(HashString, 32);
        if (!s_fonts)
        {
            LogError("Недостаточно памяти для инициализации менеджера шрифтов.");
            return 1;
        }
    }
    LogInfo("Менеджер шрифтов инициализирован.");
    return 0;
}

int FontManager::Terminate()
{
    LogInfo("Завершение работы менеджера шрифтов.");
    if (s_fonts)
    {
        // The font references are dropped while the table's nodes all still exist.
        for (Pointer<Font>* font = s_fonts->First(); font; font = s_fonts->Next())
            *font = nullptr;
        delete s_fonts;
        s_fonts = nullptr;
    }
    LogInfo("Менеджер шрифтов завершил работу.");
    return 0;
}

FontTable* FontManager::GetFonts()
{
    return s_fonts;
}

}
