/*
 * Queues RegisterDirectX9Module during static initialisation; when run, it publishes
 * DirectX9Renderer::CreateRenderer as a module symbol, cast to the generic ModuleSymbol type.
 */
#include "render/d3d9/DirectX9Module.h"

#include "core/EngineFunctions.h"
#include "core/StaticModule.h"
#include "render/d3d9/DirectX9Renderer.h"

namespace Qyx
{

int RegisterDirectX9Module()
{
    return StaticModule::RegisterBuiltIn(String("DirectX9"), String("CreateRenderer"),
                                         reinterpret_cast<ModuleSymbol>(&DirectX9Renderer::CreateRenderer));
}

namespace
{
bool g_moduleQueued = false;
// The constant exists for the side effect of its initialiser.
[[maybe_unused]] const bool g_moduleRegistration =
    RegisterPostInitializeOnce(g_moduleQueued, "DirectX9", &RegisterDirectX9Module);
}

}
