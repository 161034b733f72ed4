/*
 * Keeps one table from type names to factories and creates objects by name through it.
 */
#include "core/FactoryTable.h"

namespace Qyx
{

namespace
{

// Built before every static registration and destroyed after every type record.
struct FactoryStorage
{
    FactoryStorage() : table(HashString) {}
    FactoryMap table;
};

FactoryStorage g_factories __attribute__((init_priority(102)));

}

FactoryMap& GetFactoryTable()
{
    return g_factories.table;
}

int NotCreatableFactory(Object**)
{
    return 1;
}

// Any factory failure comes back as 1, so a factory's 2 for lack of memory is not passed on.
int CreateObjectByName(const String& typeName, Object** out)
{
    CreateFunction* create = GetFactoryTable().Find(typeName);
    if (!create)
        return 1;
    return (*create)(out) == 0 ? 0 : 1;
}

}
