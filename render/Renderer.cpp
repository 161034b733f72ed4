#include "render/Renderer.h"

#include "core/Log.h"
#include "core/ModuleManager.h"
#include "render/RendererResource.h"

namespace Qyx
{

Pointer<Renderer> GlobalRenderer;

Renderer::Renderer()
    : m_letterbox(false), m_frameNumber(0), m_videoModes(1, 1), m_desktopModeIndex(-1), m_window(nullptr),
      m_camera(nullptr), m_currentGeometry(nullptr), m_currentPass(nullptr), m_clearColor(0.0f, 0.0f, 0.0f, 0.0f),
      m_mirror(false), m_lights(1, 1), m_postUpdates(1, 1), m_sortedDraws(1, 1), m_resources(HashId, 32)
{
}

Renderer::~Renderer()
{
    // The implementation's part is gone already, so nothing here may reach a virtual slot.
    SetModule(nullptr);
    DeleteVideoModes();
    DropSceneReferences();
    if (m_window)
    {
        if (Renderer::DestroyRenderWindow() != 0)
            LogError("Закрытие окна неудачно.");
        m_window = nullptr;
    }
    m_caps.Reset();
}

void Renderer::DeleteVideoModes()
{
    for (int32_t i = 0; i < m_videoModes.GetCount(); ++i)
        delete m_videoModes[i];
    m_videoModes.RemoveAll();
    m_desktopModeIndex = -1;
}

void Renderer::AddVideoMode(VideoMode* mode)
{
    if (mode)
        m_videoModes.Append(mode);
}

VideoMode* Renderer::GetVideoMode(int32_t index) const
{
    if (index < 0 || index >= m_videoModes.GetCount())
        return nullptr;
    return m_videoModes[index];
}

int Renderer::OpenWindow(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x, int32_t y,
                         int32_t width, int32_t height)
{
    if (m_window && CloseWindow() != 0)
    {
        LogError("Закрытие окна неудачно.");
        return 1;
    }
    const VideoMode* mode = GetVideoMode(modeIndex);
    if (!mode)
        return 3;
    // A full-screen window covers its mode; the caller's rectangle still goes to the device.
    int32_t windowX = x;
    int32_t windowY = y;
    int32_t windowWidth = width;
    int32_t windowHeight = height;
    if (mode->fullScreen)
    {
        windowX = 0;
        windowY = 0;
        windowWidth = mode->width;
        windowHeight = mode->height;
    }
    if (CreateRenderWindow(title, hostWindow, mode->fullScreen, mode->colorBits, windowX, windowY, windowWidth,
                           windowHeight) != 0)
    {
        LogError("Создание окна неудачно.");
        return 1;
    }
    return CreateDevice(modeIndex, title, hostWindow, x, y, width, height);
}

int Renderer::CloseWindow()
{
    DropSceneReferences();
    if (!m_window)
        return 3;
    if (DestroyDevice() != 0)
        return 1;
    if (DestroyRenderWindow() != 0)
    {
        LogError("Закрытие окна неудачно.");
        return 1;
    }
    m_window = nullptr;
    return 0;
}

int Renderer::CreateRenderWindow(const String& title, WindowHandle hostWindow, bool fullScreen, int32_t colorBits,
                                 int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A null handle on entry asks for a new top-level or child window, not a parent.
    WindowHandle window = nullptr;
    int result = CreateSystemWindow(&window, title, hostWindow, fullScreen, colorBits, x, y, width, height);
    if (result == 0)
        m_window = window;
    return result;
}

int Renderer::DestroyRenderWindow()
{
    return DestroySystemWindow(m_window);
}

int Renderer::BeginFrame()
{
    ++m_frameNumber;
    if (UpdateFrameCamera() != 0)
        return 1;
    int result = BeginScene();
    // A lost device has released its objects: nothing may draw, so the enrolled renders
    // are dropped unrun.
    if (result == 0)
        RunPostUpdates();
    m_postUpdates.RemoveAll();
    OrientListener();
    return result;
}

int Renderer::EndFrame()
{
    FlushSortedDraws();
    SetCurrentGeometry(nullptr);
    return EndScene();
}

void Renderer::AddPostUpdate(PostUpdateController* controller)
{
    if (controller)
        m_postUpdates.AddUnique(controller);
}

void Renderer::RemovePostUpdate(PostUpdateController* controller)
{
    // Emptied, not removed: the frame start may be walking the list.
    for (int32_t i = 0; i < m_postUpdates.GetCount(); ++i)
    {
        if (m_postUpdates[i] == controller)
            m_postUpdates[i] = nullptr;
    }
}

void Renderer::AddSortedDraw(GeometryNode* node, float key)
{
    SortedDraw draw;
    draw.node = node;
    draw.key = key;
    m_sortedDraws.Append(draw);
}

namespace
{

int CompareKeys(float a, float b)
{
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

// Quicksort with bounded scans, so keys that compare inconsistently (NaN) cannot run it off
// the array; the smaller side recurses, which keeps the stack shallow.
void QuickSort(SortedDraw* items, int32_t low, int32_t high)
{
    while (low < high)
    {
        float pivot = items[low + (high - low) / 2].key;
        int32_t i = low;
        int32_t j = high;
        while (i <= j)
        {
            while (i <= high && CompareKeys(items[i].key, pivot) < 0)
                ++i;
            while (j >= low && CompareKeys(items[j].key, pivot) > 0)
                --j;
            if (i <= j)
            {
                SortedDraw swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                ++i;
                --j;
            }
        }
        if (j - low < high - i)
        {
            QuickSort(items, low, j);
            low = i;
        }
        else
        {
            QuickSort(items, i, high);
            high = j;
        }
    }
}

}

void Renderer::SortDraws(Array<SortedDraw>& draws)
{
    if (draws.GetCount() > 1)
        QuickSort(&draws[0], 0, draws.GetCount() - 1);
}

void Renderer::FlushSortedDraws()
{
    // The list is moved aside before anything is drawn: a draw may flush again (a render
    // target it pops, a reflection drawn inside it), and that flush must see only the nodes
    // queued since, never these again.
    Array<SortedDraw> draws(0, 1);
    draws.Swap(m_sortedDraws);
    SortDraws(draws);
    for (int32_t i = 0; i < draws.GetCount(); ++i)
        DrawSorted(draws[i].node);
    // The storage goes back for the next frame unless the draws queued more.
    draws.RemoveAll();
    if (m_sortedDraws.GetCount() == 0)
        m_sortedDraws.Swap(draws);
}

void Renderer::SetModule(Module* module)
{
    m_module = module;
}

Pointer<Renderer> Renderer::KeepAlive()
{
    if (GetReferences() > 0)
        return Pointer<Renderer>(this);
    return Pointer<Renderer>();
}

void Renderer::BindResource(int32_t id, RendererResource& resource, void* handle)
{
    resource.BindTo(this, static_cast<int32_t>(sizeof(handle)), &handle);
    InsertResource(id, &resource);
}

void Renderer::InsertResource(int32_t id, RendererResource* resource)
{
    if (resource)
        m_resources.Insert(id, resource);
}

void Renderer::RemoveResource(int32_t id)
{
    m_resources.Remove(id);
}

RendererResource* Renderer::FindResource(int32_t id)
{
    RendererResource** found = m_resources.Find(id);
    return found ? *found : nullptr;
}

void Renderer::ReleaseResource(int32_t id, RendererResource& resource)
{
    // Clearing the record drops its reference to this renderer, possibly the last one: the
    // table is done with first, and a local reference keeps the renderer until the end.
    Pointer<Renderer> keep = KeepAlive();
    void* handle = resource.GetHandle();
    if (handle)
        ReleaseDeviceHandle(handle);
    RemoveResource(id);
    resource.Clear();
}

void Renderer::ReleaseAllDeviceResources()
{
    Pointer<Renderer> keep = KeepAlive();
    for (RendererResource** entry = m_resources.First(); entry; entry = m_resources.Next())
    {
        RendererResource* resource = *entry;
        void* handle = resource->GetHandle();
        if (handle)
            ReleaseDeviceHandle(handle);
        resource->Clear();
    }
    m_resources.RemoveAll();
}

int LoadRenderer(const String& moduleName)
{
    Module* module = nullptr;
    if (ModuleManager::LoadModule(moduleName, &module) != 0 || !module)
    {
        LogWarning("Невозможно загрузить библиотеку рендерера [%s].", moduleName.GetText());
        return 3;
    }
    CreateRendererFunction create = nullptr;
    if (module->GetFunction(&create, String("CreateRenderer")) != 0 || !create)
    {
        LogError("В модуле не найдена функция создания рендерера [%s].", moduleName.GetText());
        return 3;
    }
    Renderer* renderer = nullptr;
    if (create(&renderer) != 0 || !renderer)
    {
        LogError("Создание рендерера [%s] неудачно.", moduleName.GetText());
        return 1;
    }
    GlobalRenderer = renderer;
    renderer->SetModule(module);
    return 0;
}

int ReleaseRenderer()
{
    GlobalRenderer = nullptr;
    return 0;
}

}
