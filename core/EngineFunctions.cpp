/*
 * Keeps three lists of start and stop steps and runs them. AddRanked creates a list on first use
 * and keeps it sorted by rank. EngineInitialize runs the initialise list and, if that succeeds,
 * the post-initialise list; EngineTerminate runs the terminate list. The lists are shared globals
 * that survive a run and are deleted when the process destroys its static objects.
 */
#include "core/EngineFunctions.h"

#include <climits>
#include <cstdlib>
#include <ctime>

#include "core/Log.h"
#include "core/RegistrationOrder.h"

namespace Qyx
{

namespace
{

const int32_t ENGINE_VERSION_MAJOR = 0;
const int32_t ENGINE_VERSION_MINOR = 1;
const int32_t ENGINE_VERSION_BUILD = 2;

// Created on first use: static registrations may run before any other global is built.
EngineFunctionList* g_initializeFunctions = nullptr;
EngineFunctionList* g_postInitializeFunctions = nullptr;
EngineFunctionList* g_terminateFunctions = nullptr;

// The list is a reference to the global pointer, so a list created here is seen by later calls.
// Sorting is by insertion: with ranks 10 and 30 stored, a new 20 is appended, swapped with 30 and
// stops at 10.
void AddRanked(EngineFunctionList*& list, const char* createFailure, EngineFunction function,
               int32_t rank, const char* name)
{
    if (!list)
    {
        list = new (std::nothrow) EngineFunctionList(1, 2);
        if (!list)
        {
            LogCritical("%s", createFailure);
            return;
        }
    }
    EngineEntry entry;
    entry.function = function;
    // Zero, which the plain adders pass, and negative ranks count as unknown and become INT_MAX,
    // so that they sort last.
    entry.rank = rank > 0 ? rank : INT_MAX;
    // Only the pointer is stored, so the text must outlive the list, as a string literal does.
    entry.name = name;
    list->Append(entry);
    // Keep the list ordered by rank; equal ranks keep their order of arrival.
    for (int32_t i = list->GetCount() - 1; i > 0 && (*list)[i - 1].rank > (*list)[i].rank; --i)
    {
        EngineEntry swap = (*list)[i - 1];
        (*list)[i - 1] = (*list)[i];
        (*list)[i] = swap;
    }
}

const char* const INITIALIZE_LIST_FAILURE = "Недостаточно памяти для создания массива функций инициализации.";
const char* const POST_INITIALIZE_LIST_FAILURE = "Недостаточно памяти для создания массива функций постинициализации.";
const char* const TERMINATE_LIST_FAILURE = "Недостаточно памяти для создания массива функций деинициализации.";

// Runs a list by index, reading the count afresh after each call; the first failure stops it.
bool RunList(EngineFunctionList* list)
{
    if (!list)
        return true;
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        if ((*list)[i].function() != 0)
            return false;
    }
    return true;
}

struct EngineFunctionArraysGuard
{
    ~EngineFunctionArraysGuard() { FreeEngineFunctionArrays(); }
};

EngineFunctionArraysGuard g_engineFunctionArraysGuard;

}

void AddInitializeFunction(EngineFunction function)
{
    AddRanked(g_initializeFunctions, INITIALIZE_LIST_FAILURE, function, 0, nullptr);
}

void AddPostInitializeFunction(EngineFunction function)
{
    AddRanked(g_postInitializeFunctions, POST_INITIALIZE_LIST_FAILURE, function, 0, nullptr);
}

void AddTerminateFunction(EngineFunction function)
{
    AddRanked(g_terminateFunctions, TERMINATE_LIST_FAILURE, function, 0, nullptr);
}

void AddInitializeFunction(EngineFunction function, const char* name)
{
    AddRanked(g_initializeFunctions, INITIALIZE_LIST_FAILURE, function, GetRegistrationRank(name), name);
}

// Ranks come from a separate function here, so a name's place on this list need not match its
// place on the other two.
void AddPostInitializeFunction(EngineFunction function, const char* name)
{
    AddRanked(g_postInitializeFunctions, POST_INITIALIZE_LIST_FAILURE, function, GetPostInitializeRank(name), name);
}

// Uses the same ranking as initialisation, so the terminate list runs in the same rank order as
// the initialise list, not in reverse.
void AddTerminateFunction(EngineFunction function, const char* name)
{
    AddRanked(g_terminateFunctions, TERMINATE_LIST_FAILURE, function, GetRegistrationRank(name), name);
}

EngineFunctionList* GetInitializeFunctions() { return g_initializeFunctions; }
EngineFunctionList* GetPostInitializeFunctions() { return g_postInitializeFunctions; }
EngineFunctionList* GetTerminateFunctions() { return g_terminateFunctions; }

// The random generator is seeded before the first step, so steps can use rand. A failing step ends
// the start with 1, and the steps that ran before it are not undone here.
int EngineInitialize()
{
    EngineVersion version;
    LogInfo("Инициализация движка v.%d.%d.%d:", version.majorVersion, version.minorVersion, version.build);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!RunList(g_initializeFunctions))
    {
        LogError("Инициализация движка неудачно.");
        return 1;
    }
    LogInfo("Инициализация движка завершилась удачно.");
    LogInfo("Постинициализация движка:");
    if (!RunList(g_postInitializeFunctions))
    {
        LogError("Постинициализация движка неудачна.");
        return 1;
    }
    LogInfo("Постинициализация движка завершилась удачно.");
    return 0;
}

int EngineTerminate()
{
    LogInfo("Завершение работы движка:");
    if (!RunList(g_terminateFunctions))
    {
        LogError("Завершение работы движка неудачно.");
        return 1;
    }
    LogInfo("Завершение работы движка завершилось удачно.");
    return 0;
}

// Nulling each pointer lets this run twice, since deleting null does nothing, and lets a later add
// start a new list.
void FreeEngineFunctionArrays()
{
    delete g_initializeFunctions;
    g_initializeFunctions = nullptr;
    delete g_postInitializeFunctions;
    g_postInitializeFunctions = nullptr;
    delete g_terminateFunctions;
    g_terminateFunctions = nullptr;
}

// The flag is set once the entries have been added, so repeated calls add no duplicates. The
// result is true in every case, which lets the call initialise a static variable.
bool RegisterClassOnce(bool& flag, const char* name, EngineFunction initialize, EngineFunction terminate)
{
    if (flag)
        return true;
    AddInitializeFunction(initialize, name);
    AddTerminateFunction(terminate, name);
    flag = true;
    return true;
}

bool RegisterInitializeOnce(bool& flag, const char* name, EngineFunction initialize)
{
    if (flag)
        return true;
    AddInitializeFunction(initialize, name);
    flag = true;
    return true;
}

bool RegisterTerminateOnce(bool& flag, const char* name, EngineFunction terminate)
{
    if (flag)
        return true;
    AddTerminateFunction(terminate, name);
    flag = true;
    return true;
}

bool RegisterPostInitializeOnce(bool& flag, const char* name, EngineFunction registration)
{
    if (flag)
        return true;
    AddPostInitializeFunction(registration, name);
    flag = true;
    return true;
}

EngineVersion::EngineVersion()
    : majorVersion(ENGINE_VERSION_MAJOR), minorVersion(ENGINE_VERSION_MINOR), build(ENGINE_VERSION_BUILD)
{
}

}
