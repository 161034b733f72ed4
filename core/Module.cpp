/*
 * Runs a module's "Shutdown" through the lookup that the derived class supplies.
 */
#include "core/Module.h"

#include "core/Log.h"

namespace Qyx
{

Module::Module(const String& name)
    : Named(name)
{
}

Module::~Module()
{
}

void Module::RunShutdown()
{
    ModuleFunction shutdown = nullptr;
    if (GetFunction(&shutdown, String("Shutdown")) != 0 || !shutdown)
    {
        LogWarning("В модуле не найдена функция завершения работы модуля [%s].", m_name.GetText());
        return;
    }
    // The failure is only logged, so the module's destruction goes on.
    if (shutdown() != 0)
        LogError("Неудачно завершение работы модуля.");
}

}
