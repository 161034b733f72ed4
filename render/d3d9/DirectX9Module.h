#ifndef QYX_DIRECTX9MODULE_H
#define QYX_DIRECTX9MODULE_H

namespace Qyx
{

// Registers the built-in module "DirectX9" ("Initialize", "Shutdown", "CreateRenderer") with
// the module manager; on the engine's post-initialise list. 1 when it cannot be registered.
int RegisterDirectX9Module();

}

#endif
