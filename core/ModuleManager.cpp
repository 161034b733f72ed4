/*
 * Keeps the program's modules in one static table, keyed by name, between Initialize and
 * Terminate. LoadModule hands back a registered module when the name is known; otherwise it loads
 * a dynamic one, runs its "Initialize" and passes it to RegisterModule, which gives the table its
 * reference. Outside that span lookups find nothing and registration is refused.
 */
#include "core/ModuleManager.h"

#include <new>

#include "core/DynamicModule.h"
#include "core/Log.h"

namespace Qyx
{

ModuleTable* ModuleManager::s_modules = nullptr;

bool ModuleManager::RegisterInitialize()
{
    // The flag lives in this one function, so the calls from all source files that include the
    // header share it.
    static bool registered = false;
    return RegisterInitializeOnce(registered, "ModuleManager", &ModuleManager::Initialize);
}

bool ModuleManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "ModuleManager", &ModuleManager::Terminate);
}

int ModuleManager::Initialize()
{
    LogInfo("Инициализация менеджера модулей.");
    // A repeated call keeps the existing table and its modules.
    if (!s_modules)
    {
        s_modules = new (std::nothrow) ModuleTable(HashString, 32);
        if (!s_modules)
        {
            LogError("Недостаточно памяти для инициализации менеджера модулей.");
            return 1;
        }
    }
    LogInfo("Менеджер модулей инициализирован.");
    return 0;
}

int ModuleManager::Terminate()
{
    LogInfo("Завершение работы менеджера модулей.");
    // The table is gone before the modules are released, so a "Shutdown" that asks for
    // modules finds none instead of a table being emptied.
    ModuleTable* modules = s_modules;
    s_modules = nullptr;
    if (modules)
    {
        // Pointer empties the entry before it releases the module, so a module's destructor runs
        // with its entry already null and the table's storage still in place.
        for (Pointer<Module>* module = modules->First(); module; module = modules->Next())
            *module = nullptr;
        delete modules;
    }
    LogInfo("Менеджер модулей завершил работу.");
    return 0;
}

ModuleTable* ModuleManager::GetModules()
{
    return s_modules;
}

Module* ModuleManager::FindModule(const String& name)
{
    if (!s_modules)
        return nullptr;
    // The result is borrowed: the table's reference keeps the module alive, and a caller that
    // needs it for longer takes its own.
    Pointer<Module>* module = s_modules->Find(name);
    return module ? module->Get() : nullptr;
}

int ModuleManager::RegisterModule(Module* module)
{
    if (!module)
    {
        LogWarning("Указатель на модуль равен 0 при регистрации.");
        return 3;
    }
    if (FindModule(module->GetName()))
    {
        LogWarning("Модуль с именем [%s] уже зарегестрирован.", module->GetName().GetText());
        return 1;
    }
    // The caller's module must survive a refused insert, so the temporary reference is
    // given back without destroying it.
    bool inserted = false;
    // Without a table nothing is inserted, and the call ends in the same refusal, 1, as a failed
    // insert.
    if (s_modules)
    {
        module->AddReference();
        inserted = s_modules->Insert(module->GetName(), Pointer<Module>(module));
        module->DropReference();
    }
    if (!inserted)
    {
        LogWarning("Невозможно вставить модуль [%s] в таблицу зарегестрированных модулей.", module->GetName().GetText());
        return 1;
    }
    return 0;
}

int ModuleManager::LoadModule(const String& name, Module** out)
{
    if (Module* registered = FindModule(name))
    {
        // A known module is not initialised a second time.
        if (out)
            *out = registered;
        return 0;
    }

    LogInfo("Загружается модуль [%s].", name.GetText());
    DynamicModule* module = nullptr;
    int result = LoadDynamicModule(&module, name);
    if (result != 0)
    {
        LogError("Невозможно загрузить модуль [%s].", name.GetText());
        // The loader's own code goes back to the caller; out is not written on this or any other
        // failure.
        return result;
    }

    ModuleFunction initialize = nullptr;
    if (module->GetFunction(&initialize, String("Initialize")) != 0 || !initialize)
    {
        // "Initialize" is optional: without it the module is still registered below.
        LogWarning("В модуле не найдена функция инициализации модуля [%s].", name.GetText());
    }
    else if (initialize() != 0)
    {
        // A refused module goes at once; it was never initialised, so no "Shutdown" runs.
        LogError("Неудачна инициализация модуля.");
        UnloadDynamicModule(module);
        delete module;
        return 1;
    }

    if (RegisterModule(module) != 0)
    {
        // Initialised but not kept: destroying it runs "Shutdown" and unloads it.
        LogError("Невозможно зарегестрировать модуль [%s].", name.GetText());
        // RegisterModule leaves a refused module alive, so it is still owned here and is deleted
        // exactly once.
        delete module;
        return 1;
    }
    // The caller gets a borrowed pointer; the table holds the reference.
    if (out)
        *out = module;
    return 0;
}

}
