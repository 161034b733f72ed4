#ifndef QYX_DIRECT3DX9LIBRARY_H
#define QYX_DIRECT3DX9LIBRARY_H

#include <cstdint>

struct ID3DXBuffer;
struct IDirect3DBaseTexture9;

namespace Qyx
{

// The D3DX library that the renderer takes two operations from. It comes with the DirectX 9
// runtime, not with Windows, so it is loaded only when a device is made (the dialogs and the
// preview make none), and only from the system folders: never from the program's folder,
// the current folder or along PATH, where any file of that name may lie.

// The library's file name, for messages.
extern const char DIRECT3DX9_LIBRARY_NAME[];

// Loads the library once; true while it is loaded.
bool LoadDirect3DX9Library();

// D3DXAssembleShader of a whole text, without defines or includes; a failure result (and no
// code) when the library is not loaded.
long AssembleShaderText(const char* text, uint32_t length, ID3DXBuffer** code, ID3DXBuffer** errors);

// D3DXFilterTexture from level 0 down, with the default filter; a failure result when the
// library is not loaded.
long FilterTextureLevels(IDirect3DBaseTexture9* texture);

}

#endif
