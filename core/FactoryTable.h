#ifndef QYX_FACTORYTABLE_H
#define QYX_FACTORYTABLE_H

#include <new>

#include "core/HashTable.h"

namespace Qyx
{

class Object;

// A class factory: stores a new instance with an empty name and returns 0, or 2 when it
// cannot be allocated.
typedef int (*CreateFunction)(Object** out);

typedef HashTable<String, CreateFunction> FactoryMap;

// The global table from type name to factory; filled while the engine runs.
FactoryMap& GetFactoryTable();

// Factory of abstract classes: creates nothing, logs nothing.
int NotCreatableFactory(Object** out);

// Creates an object through the factory table; 1 when the name is unknown or the factory
// fails.
int CreateObjectByName(const String& typeName, Object** out);

template <typename T>
int CreateInstance(Object** out)
{
    T* object = new (std::nothrow) T();
    if (!object)
        return 2;
    *out = object;
    return 0;
}

}

#endif
