/*
 * Finds two D3DX functions at run time and forwards calls to them, so this code needs no import of
 * the DLL. Both wrappers run the loader first, and the module handle, stored last, marks both
 * function pointers as usable.
 */
#include "render/d3d9/Direct3DX9Library.h"

#include <windows.h>
#include <d3dx9.h>

namespace Qyx
{

const char DIRECT3DX9_LIBRARY_NAME[] = "d3dx9_43.dll";

namespace
{

// Must match the exported signature and calling convention exactly: the casts from GetProcAddress
// leave the compiler nothing to check.
typedef HRESULT(WINAPI* AssembleShaderFunction)(LPCSTR, UINT, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*,
                                                 LPD3DXBUFFER*);
typedef HRESULT(WINAPI* FilterTextureFunction)(LPDIRECT3DBASETEXTURE9, const PALETTEENTRY*, UINT, DWORD);

HMODULE s_library = nullptr;
AssembleShaderFunction s_assembleShader = nullptr;
FilterTextureFunction s_filterTexture = nullptr;

}

bool LoadDirect3DX9Library()
{
    // Only success is remembered; after a failure the handle stays null and the next call tries
    // again.
    if (s_library)
        return true;
    HMODULE library = LoadLibraryExA(DIRECT3DX9_LIBRARY_NAME, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return false;
    // Through void*, as any symbol found by name.
    s_assembleShader = reinterpret_cast<AssembleShaderFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "D3DXAssembleShader")));
    s_filterTexture =
        reinterpret_cast<FilterTextureFunction>(reinterpret_cast<void*>(GetProcAddress(library, "D3DXFilterTexture")));
    // Both or neither: one missing export clears the other pointer too, before the library it
    // points into is freed.
    if (!s_assembleShader || !s_filterTexture)
    {
        s_assembleShader = nullptr;
        s_filterTexture = nullptr;
        FreeLibrary(library);
        return false;
    }
    // Kept to the end of the process: shaders and textures of any renderer use it.
    s_library = library;
    return true;
}

long AssembleShaderText(const char* text, uint32_t length, ID3DXBuffer** code, ID3DXBuffer** errors)
{
    // Cleared before the load check, so the early return also leaves the caller null pointers to
    // test.
    if (code)
        *code = nullptr;
    if (errors)
        *errors = nullptr;
    if (!LoadDirect3DX9Library())
        return D3DERR_NOTAVAILABLE;
    // The length is passed, so the text needs no terminating zero.
    return s_assembleShader(text, length, nullptr, nullptr, 0, code, errors);
}

long FilterTextureLevels(IDirect3DBaseTexture9* texture)
{
    if (!LoadDirect3DX9Library())
        return D3DERR_NOTAVAILABLE;
    return s_filterTexture(texture, nullptr, 0, D3DX_DEFAULT);
}

}
