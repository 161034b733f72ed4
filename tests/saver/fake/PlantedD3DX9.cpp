// A library planted as d3dx9_43.dll beside a copy of the screensaver, in its current folder: the
// screensaver must never load it. Loaded, it leaves "planted-library-loaded.txt" beside itself.
#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) HRESULT WINAPI D3DXAssembleShader(const char*, UINT, const void*, void*, DWORD, void**, void**)
{
    return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI D3DXFilterTexture(void*, const void*, UINT, DWORD)
{
    return E_FAIL;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    std::wstring marker(path);
    marker = marker.substr(0, marker.find_last_of(L'\\')) + L"\\planted-library-loaded.txt";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}
