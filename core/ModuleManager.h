#ifndef QYX_MODULEMANAGER_H
#define QYX_MODULEMANAGER_H

#include "core/EngineFunctions.h"
#include "core/HashTable.h"
#include "core/Module.h"
#include "core/Pointer.h"

namespace Qyx
{

typedef HashTable<String, Pointer<Module>> ModuleTable;

// The registered modules by name; each entry holds one reference.
class ModuleManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    static Module* FindModule(const String& name);
    static int RegisterModule(Module* module);
    // A registered module, or a dynamic one loaded from name + ".dll", initialised and
    // registered. out may be null.
    static int LoadModule(const String& name, Module** out);

    // Null before Initialize and after Terminate.
    static ModuleTable* GetModules();

private:
    static ModuleTable* s_modules;
};

namespace
{
[[maybe_unused]] const bool g_registeredModuleManager =
    ModuleManager::RegisterInitialize() && ModuleManager::RegisterTerminate();
}

}

#endif
