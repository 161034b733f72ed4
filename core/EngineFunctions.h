#ifndef QYX_ENGINEFUNCTIONS_H
#define QYX_ENGINEFUNCTIONS_H

#include <cstdint>

#include "core/Array.h"

namespace Qyx
{

// An engine start or stop step: 0 on success.
typedef int (*EngineFunction)();

// One entry of the engine's function lists. The rank is the entry's place in the fixed
// start-up order (RegistrationOrder), so the lists come out in that order whichever source
// file registers first.
struct EngineEntry
{
    EngineFunction function = nullptr;
    int32_t rank = 0;
    const char* name = nullptr;
};

typedef Array<EngineEntry> EngineFunctionList;

// The plain adders: an entry of unknown rank goes after every ranked one.
void AddInitializeFunction(EngineFunction function);
void AddPostInitializeFunction(EngineFunction function);
void AddTerminateFunction(EngineFunction function);

// Adders used by the registration helpers: the entry is placed by its name's rank.
void AddInitializeFunction(EngineFunction function, const char* name);
void AddPostInitializeFunction(EngineFunction function, const char* name);
void AddTerminateFunction(EngineFunction function, const char* name);

// The lists, or null while nothing was added.
EngineFunctionList* GetInitializeFunctions();
EngineFunctionList* GetPostInitializeFunctions();
EngineFunctionList* GetTerminateFunctions();

int EngineInitialize();
int EngineTerminate();
void FreeEngineFunctionArrays();

// Registration of an engine class: puts its initialise and terminate functions on the lists
// once per process (the flag is the class's own once-flag).
bool RegisterClassOnce(bool& flag, const char* name, EngineFunction initialize, EngineFunction terminate);

// Registration of a manager's Initialize or Terminate, each with its own once-flag.
bool RegisterInitializeOnce(bool& flag, const char* name, EngineFunction initialize);
bool RegisterTerminateOnce(bool& flag, const char* name, EngineFunction terminate);

// Registration of a built-in module on the post-initialise list.
bool RegisterPostInitializeOnce(bool& flag, const char* name, EngineFunction registration);

class EngineVersion
{
public:
    EngineVersion();
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t build;
};

}

#endif
