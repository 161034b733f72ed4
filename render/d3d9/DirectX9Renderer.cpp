#include "render/d3d9/DirectX9Renderer.h"

#include <new>

#include "core/Log.h"
#include "render/DeviceCapsMapping.h"
#include "render/DeviceFormats.h"
#include "render/OcclusionQuery.h"
#include "render/Pass.h"
#include "render/RenderStateBlock.h"
#include "render/Shader.h"
#include "render/VideoModeEnumerator.h"
#include "render/d3d9/Direct3D9AdapterQuery.h"
#include "render/d3d9/Direct3DX9Library.h"
#include "scene/BaseTexture.h"
#include "scene/Buffer.h"

namespace Qyx
{

namespace
{
// The SDK version the program was built for (Direct3D 9.0b).
const UINT SDK_VERSION = 31;
}

DirectX9Renderer::DirectX9Renderer()
    : m_direct3D(nullptr), m_device(nullptr), m_vertexElementCount(0), m_currentDeclaration(nullptr),
      m_currentStateBlock(nullptr), m_recording(false), m_recordingIncomplete(false), m_renderTargets(1, 1),
      m_failedTargets(1, 1)
{
    ZeroMemory(&m_presentParameters, sizeof(m_presentParameters));
    ZeroMemory(m_vertexElements, sizeof(m_vertexElements));
    m_direct3D = Direct3DCreate9(SDK_VERSION);
    if (!m_direct3D)
    {
        LogError("Невозможно создать экземпляр D3D9.");
        return;
    }
    EnumerateVideoModes();
}

DirectX9Renderer::~DirectX9Renderer()
{
    if (GetWindow() && CloseWindow() != 0)
        LogError("Невозможно закрыть окно рендеринга.");
    // Closing the window destroys the device; a window that was never opened leaves one only
    // when the device outlived a failed close.
    if (m_device)
        DestroyDevice();
    if (m_direct3D)
    {
        m_direct3D->Release();
        m_direct3D = nullptr;
    }
}

int DirectX9Renderer::CreateRenderer(Renderer** out)
{
    if (GlobalRenderer || !out)
        return 1;
    // Only to see that the system has Direct3D 9.
    HMODULE library = LoadLibraryA("d3d9.dll");
    if (!library)
        return 1;
    FreeLibrary(library);
    DirectX9Renderer* renderer = new (std::nothrow) DirectX9Renderer();
    if (!renderer)
    {
        *out = nullptr;
        return 1;
    }
    *out = renderer;
    return 0;
}

D3DFORMAT DirectX9Renderer::BackBufferFormat(const VideoMode& mode)
{
    return static_cast<D3DFORMAT>(DeviceFormats::BackBufferFormat(mode));
}

D3DFORMAT DirectX9Renderer::DisplayFormat(const VideoMode& mode)
{
    return static_cast<D3DFORMAT>(DeviceFormats::DisplayFormat(mode));
}

D3DFORMAT DirectX9Renderer::DepthStencilFormat(int32_t depthBits, int32_t stencilBits)
{
    return static_cast<D3DFORMAT>(DeviceFormats::DepthStencilFormat(depthBits, stencilBits));
}

void DirectX9Renderer::EnumerateVideoModes()
{
    Direct3D9AdapterQuery adapter(m_direct3D);
    Array<VideoMode*> modes(64, 64);
    const int32_t desktop = VideoModeEnumerator::Enumerate(adapter, modes);
    for (int32_t i = 0; i < modes.GetCount(); ++i)
        AddVideoMode(modes[i]);
    SetDesktopModeIndex(desktop);
}

int DirectX9Renderer::CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x,
                                   int32_t y, int32_t width, int32_t height)
{
    // Without the DirectX 9 runtime no shader assembles and no texture gets its smaller levels.
    if (!LoadDirect3DX9Library())
    {
        LogError("Невозможно загрузить библиотеку [%s] из системной папки: не установлен DirectX 9.",
                 DIRECT3DX9_LIBRARY_NAME);
        return 1;
    }
    // The window exists already: title, host and position were OpenWindow's.
    (void)title;
    (void)hostWindow;
    (void)x;
    (void)y;
    const VideoMode* mode = GetVideoMode(modeIndex);
    if (!mode || !m_direct3D || m_device)
        return 1;

    HWND window = static_cast<HWND>(GetWindow());
    D3DPRESENT_PARAMETERS parameters;
    ZeroMemory(&parameters, sizeof(parameters));
    parameters.BackBufferWidth = static_cast<UINT>(mode->fullScreen ? mode->width : width);
    parameters.BackBufferHeight = static_cast<UINT>(mode->fullScreen ? mode->height : height);
    parameters.BackBufferFormat = BackBufferFormat(*mode);
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(DeviceFormats::MultiSampleType(mode->samples));
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = mode->fullScreen ? FALSE : TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = DepthStencilFormat(mode->depthBits, mode->stencilBits);
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    // Each attempt gets its own copy: a failed creation may have written to it.
    m_presentParameters = parameters;
    HRESULT result = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_presentParameters, &m_device);
    bool hardware = SUCCEEDED(result) && m_device;
    if (!hardware)
    {
        m_device = nullptr;
        m_presentParameters = parameters;
        result = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &m_presentParameters, &m_device);
        if (FAILED(result) || !m_device)
        {
            m_device = nullptr;
            return 1;
        }
    }
    LogInfo(hardware ? "Created HARDWARE VERTEXPROCESSING" : "Created SOFTWARE VERTEXPROCESSING");
    LogInfo("COLOR BPP %d", mode->colorBits);
    LogInfo("Alpha BPP %d", mode->alphaBits);
    LogInfo("Depth BPP %d", mode->depthBits);
    LogInfo("Stencil BPP %d", mode->stencilBits);
    LogInfo("Samples %d", mode->samples);

    FillCapabilities(*mode);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    return 0;
}

void DirectX9Renderer::FillCapabilities(const VideoMode& mode)
{
    RendererCaps& caps = GetCapsForUpdate();
    caps.Reset();
    D3DCAPS9 deviceCaps;
    ZeroMemory(&deviceCaps, sizeof(deviceCaps));
    // A failed query keeps the defaults: no textures, no lights, no shaders.
    const bool queried = SUCCEEDED(m_device->GetDeviceCaps(&deviceCaps));
    DeviceCapsRecord record;
    if (queried)
    {
        record.maxSimultaneousTextures = static_cast<int32_t>(deviceCaps.MaxSimultaneousTextures);
        record.maxActiveLights = static_cast<int32_t>(deviceCaps.MaxActiveLights);
        record.vertexShaderVersion = deviceCaps.VertexShaderVersion;
        record.pixelShaderVersion = deviceCaps.PixelShaderVersion;
        DeviceCapsMapping::Fill(record, caps);
    }
    // The vertex level as the device reports it, before no pixel shaders take it away.
    LogInfo("VERTEX SHADER %d",
            queried ? static_cast<int>(DeviceCapsMapping::VertexShaderLevel(record.vertexShaderVersion))
                    : static_cast<int>(caps.vertexShaderLevel));
    LogInfo("PIXEL SHADER %d", static_cast<int>(caps.pixelShaderLevel));

    caps.depthTextures = SUCCEEDED(m_direct3D->CheckDeviceFormat(
        D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, DisplayFormat(mode), D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
        m_presentParameters.AutoDepthStencilFormat));
}

int DirectX9Renderer::DestroyDevice()
{
    // Clearing the records may drop the last outside reference to this renderer.
    Pointer<Renderer> keep = KeepAlive();
    ReleaseDeviceObjects();
    if (m_device)
    {
        m_device->Release();
        m_device = nullptr;
    }
    return 0;
}

void DirectX9Renderer::ReleaseDeviceObjects()
{
    AbandonRecording();
    UnbindDeviceObjects();
    ReleaseAllDeviceResources();
    m_currentDeclaration = nullptr;
    m_currentStateBlock = nullptr;
}

void DirectX9Renderer::ReleaseDeviceHandle(void* handle)
{
    // Every device object the renderer makes is a COM object.
    IUnknown* object = static_cast<IUnknown*>(handle);
    // A target's depth surface is a counted reference in its texture's private data, and it
    // holds the device. Wine keeps a texture that was drawn with until the device's next
    // draw, so the surface could outlive every other reference to the device: it goes now.
    IDirect3DResource9* resource = nullptr;
    if (SUCCEEDED(object->QueryInterface(__uuidof(IDirect3DResource9), reinterpret_cast<void**>(&resource))) &&
        resource)
    {
        resource->FreePrivateData(DEPTH_SURFACE_KEY);
        resource->Release();
    }
    object->Release();
}

void DirectX9Renderer::BindDeviceObject(Object* object, RendererResource& resource, IUnknown* deviceObject)
{
    BindResource(object->GetId(), resource, deviceObject);
}

void DirectX9Renderer::ReleaseBuffer(Buffer* buffer)
{
    if (buffer)
        ReleaseResource(buffer->GetId(), *buffer);
}

void DirectX9Renderer::ReleaseTexture(BaseTexture* texture)
{
    if (texture)
        ReleaseResource(texture->GetId(), *texture);
}

void DirectX9Renderer::ReleaseShader(Shader* shader)
{
    if (shader)
        ReleaseResource(shader->GetId(), *shader);
}

void DirectX9Renderer::ReleaseQuery(OcclusionQuery* query)
{
    if (query)
        ReleaseResource(query->GetId(), *query);
}

void DirectX9Renderer::ReleaseRenderStateBlock(RenderStateBlock* block)
{
    if (!block)
        return;
    if (block->GetHandle() == m_currentStateBlock)
        m_currentStateBlock = nullptr;
    ReleaseResource(block->GetId(), *block);
}

void DirectX9Renderer::ReleasePass(Pass* pass)
{
    if (!pass)
        return;
    // The pass may hold the last reference to this renderer through its record.
    Pointer<Renderer> keep = KeepAlive();
    ReleaseRenderStateBlock(pass->GetRenderStateBlock());
    if (pass->GetHandle() == m_currentDeclaration)
        m_currentDeclaration = nullptr;
    ReleaseResource(pass->GetId(), *pass);
}

uint32_t DirectX9Renderer::GetMaxVertexIndex()
{
    D3DCAPS9 caps;
    ZeroMemory(&caps, sizeof(caps));
    if (!m_device || FAILED(m_device->GetDeviceCaps(&caps)))
        return 0;
    return caps.MaxVertexIndex;
}

}
