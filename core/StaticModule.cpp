/*
 * Keeps a module's functions in a hash table keyed by name, so code linked into the program
 * answers symbol lookups through the Module interface. RegisterBuiltIn fills the table before the
 * manager sees the module.
 */
#include "core/StaticModule.h"

#include <new>

#include "core/Log.h"
#include "core/ModuleManager.h"

namespace Qyx
{

StaticModule::StaticModule(const String& name)
    : Module(name), m_symbols(HashString, 32)
{
}

StaticModule::~StaticModule()
{
    // Called here because m_symbols is still alive and GetSymbol still dispatches to this class;
    // in the base destructor neither holds.
    RunShutdown();
}

int StaticModule::GetSymbol(ModuleSymbol* out, const String& name)
{
    if (!out)
    {
        LogWarning("Указатель на символ [%s] равен 0.", name.GetText());
        return 3;
    }
    ModuleSymbol* function = m_symbols.Find(name);
    if (!function)
    {
        LogWarning("Невозможно найти символ [%s] в модуле [%s].", name.GetText(), m_name.GetText());
        return 1;
    }
    *out = *function;
    return 0;
}

bool StaticModule::AddSymbol(const String& name, ModuleSymbol function)
{
    return m_symbols.Insert(name, function);
}

int StaticModule::EmptyFunction()
{
    return 0;
}

int StaticModule::RegisterBuiltIn(const String& name, const String& factoryName, ModuleSymbol factory)
{
    StaticModule* module = new (std::nothrow) StaticModule(name);
    if (!module)
        return 1;
    ModuleSymbol empty = reinterpret_cast<ModuleSymbol>(&EmptyFunction);
    module->AddSymbol(String("Initialize"), empty);
    module->AddSymbol(String("Shutdown"), empty);
    module->AddSymbol(factoryName, factory);
    // Only a refused module is deleted here; after a 0 this function no longer owns it.
    if (ModuleManager::RegisterModule(module) != 0)
    {
        delete module;
        return 1;
    }
    return 0;
}

}
