#ifndef QYX_STATICMODULE_H
#define QYX_STATICMODULE_H

#include "core/HashTable.h"
#include "core/Module.h"

namespace Qyx
{

// A module built into the program: a table of functions registered by name.
class StaticModule : public Module
{
public:
    explicit StaticModule(const String& name = String());
    ~StaticModule() override;

    int GetSymbol(ModuleSymbol* out, const String& name) override;

    // False when the name is taken; the first function stays.
    bool AddSymbol(const String& name, ModuleSymbol function);

    // "Initialize" and "Shutdown" of every built-in module: nothing to do.
    static int EmptyFunction();

    // Registration of a built-in module on the post-initialise list: a module with the two
    // empty functions and one factory symbol ("CreateCodec" or "CreateRenderer"), handed to
    // the module manager. 1 when it cannot be made or registered.
    static int RegisterBuiltIn(const String& name, const String& factoryName, ModuleSymbol factory);

private:
    HashTable<String, ModuleSymbol> m_symbols;
};

}

#endif
