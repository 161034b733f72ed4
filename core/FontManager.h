#ifndef QYX_FONTMANAGER_H
#define QYX_FONTMANAGER_H

#include "core/EngineFunctions.h"
#include "core/HashTable.h"
#include "core/Pointer.h"
#include "core/String.h"

namespace Qyx
{

class Font;

typedef HashTable<String, Pointer<Font>> FontTable;

// The engine's table of fonts by name; only its start and stop are used in this system.
class FontManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    // Null before Initialize and after Terminate.
    static FontTable* GetFonts();
};

namespace
{
[[maybe_unused]] const bool g_registeredFontManager =
    FontManager::RegisterInitialize() && FontManager::RegisterTerminate();
}

}

#endif
