// How fast the shipped scene starts and runs on this machine's Wine: the time from the
// program's entry to the first frame of the scene, phase by phase (and, apart, Wine's own
// start before the entry), then frames a second at 800x600 with every effect, with the
// device limited to fixed function, and a bare clear-and-present loop. Run by hand:
//   bash tests/saver/bench/run-scene-bench.sh build/windows
// The launcher script passes the moment it started Wine in VELLMORA_BENCH_LAUNCH (Unix
// time in milliseconds).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/SystemWindow.h"
#include "render/d3d9/DirectX9Renderer.h"
#include "scene/Image.h"
#include "scene/SceneNode.h"

using namespace Qyx;

namespace
{

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Unix time in milliseconds, on the clock the launcher read.
double UnixMilliseconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<double>(ticks.QuadPart - 116444736000000000ULL) / 10000.0;
}

// The Direct3D 9 renderer, optionally reporting a device without shaders.
class BenchRenderer : public DirectX9Renderer
{
public:
    explicit BenchRenderer(bool noShaders) : m_noShaders(noShaders) {}
    int CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x, int32_t y,
                     int32_t width, int32_t height) override
    {
        const int result = DirectX9Renderer::CreateDevice(modeIndex, title, hostWindow, x, y, width, height);
        if (result == 0 && m_noShaders)
        {
            GetCapsForUpdate().vertexShaderLevel = SHADER_LEVEL_NONE;
            GetCapsForUpdate().pixelShaderLevel = SHADER_LEVEL_NONE;
        }
        return result;
    }

private:
    bool m_noShaders;
};

const int32_t WIDTH = 800, HEIGHT = 600;

bool OpenRenderer(bool noShaders)
{
    BenchRenderer* renderer = new BenchRenderer(noShaders);
    GlobalRenderer = renderer;
    for (int32_t i = 0; i < renderer->GetVideoModeCount(); ++i)
    {
        if (!renderer->GetVideoMode(i)->fullScreen)
            return renderer->OpenWindow(i, String("scene bench"), nullptr, 0, 0, WIDTH, HEIGHT) == 0;
    }
    return false;
}

void CloseRenderer()
{
    if (GlobalRenderer)
        GlobalRenderer->CloseWindow();
    ReleaseRenderer();
}

// Where a frame's time goes: the scene's update, issuing its draws, and the end of the
// frame (the device finishing the picture and presenting it).
struct FrameTimes
{
    double update = 0.0, draw = 0.0, present = 0.0;
};

// One frame as the screensaver draws it, without the fade and the overlay.
bool DrawFrame(SceneNode* root, double dt, FrameTimes* times = nullptr)
{
    Renderer* renderer = GlobalRenderer;
    PumpMessages();
    double t0 = Now();
    if (root)
        root->UpdateSubtree(dt, true);
    double t1 = Now();
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (renderer->BeginFrame() != 0)
        return false;
    if (root)
    {
        root->CullAndDraw(*renderer);
        renderer->FlushSortedDraws();
    }
    double t2 = Now();
    renderer->EndFrame();
    double t3 = Now();
    if (times)
    {
        times->update += t1 - t0;
        times->draw += t2 - t1;
        times->present += t3 - t2;
    }
    return true;
}

// Frames a second over seconds of running, with the frame's parts in milliseconds.
double Run(SceneNode* root, double seconds, const char* label)
{
    double start = Now(), last = start;
    int32_t frames = 0;
    FrameTimes times;
    while (Now() - start < seconds)
    {
        double now = Now();
        if (!DrawFrame(root, now - last, &times))
            return 0.0;
        last = now;
        ++frames;
    }
    double rate = frames / (Now() - start);
    std::printf("  %-34s %7.1f  (%.2f ms: update %.2f, draws %.2f, end of frame %.2f)\n", label, rate, 1000.0 / rate,
                1000.0 * times.update / frames, 1000.0 * times.draw / frames, 1000.0 * times.present / frames);
    return rate;
}

SceneNode* LoadScene()
{
    File* file = FileManager::FindFile(String("Main.STR"));
    Object* loaded = nullptr;
    if (!file || LoadSceneFromFile(file, &loaded) != 0 || !loaded || !loaded->IsOfType(SceneNode::TYPE))
        return nullptr;
    return static_cast<SceneNode*>(loaded);
}

// Takes the nodes named in VELLMORA_BENCH_WITHOUT (comma-separated) out of the scene, to see
// what each part of it costs.
void RemoveNamedNodes(SceneNode* root)
{
    const char* names = std::getenv("VELLMORA_BENCH_WITHOUT");
    std::string list = names ? names : "";
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        start = end + 1;
        Object* found = root->FindObjectByName(String(name.c_str()));
        if (!found || !found->IsOfType(Node::TYPE))
            continue;
        Node* node = static_cast<Node*>(found);
        SceneNode* parent = node->GetParent() && node->GetParent()->IsOfType(SceneNode::TYPE)
                                ? static_cast<SceneNode*>(node->GetParent())
                                : nullptr;
        for (int32_t i = 0; parent && i < parent->GetChildCount(); ++i)
            if (parent->GetChild(i) == node)
            {
                parent->SetChild(i, nullptr);
                std::printf("  without \"%s\"\n", name.c_str());
                break;
            }
    }
}

// Decodes every picture of the archive once, the work the scene load repeats.
int32_t DecodeTextures(int32_t& files)
{
    int32_t count = 0;
    Directory* media = FileManager::GetRoot()->GetDirectory(0);
    Directory* textures = media ? media->FindDirectory(String("Textures")) : nullptr;
    files = textures ? textures->GetFileCount() : 0;
    for (int32_t i = 0; i < files; ++i)
    {
        Pointer<Image> image = new Image(textures->GetFile(i), String());
        count += image->GetData() ? 1 : 0;
    }
    return count;
}

}

int main()
{
    const double entry = Now();
    const double entryUnix = UnixMilliseconds();
    const char* launch = std::getenv("VELLMORA_BENCH_LAUNCH");
    const double seconds = std::getenv("VELLMORA_BENCH_SECONDS") ? std::atof(std::getenv("VELLMORA_BENCH_SECONDS")) : 8.0;

    if (EngineInitialize() != 0)
    {
        std::printf("the engine did not start\n");
        return 1;
    }
    for (const char* name : {"BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec", "STRSceneCodec", "RAR2FileCodec"})
        CodecManager::LoadCodec(String(name), nullptr);
    if (!OpenRenderer(false))
    {
        std::printf("no 800x600 device\n");
        return 1;
    }
    const double started = Now();
    if (FileManager::AttachResourceArchive(227, String("Media.rar2"), String()) != 0 ||
        FileManager::AttachResourceArchive(134, String("CustomData.rar2"), String()) != 0)
    {
        std::printf("the archives did not attach\n");
        return 1;
    }
    const double attached = Now();
    int32_t files = 0;
    const int32_t pictures = DecodeTextures(files);
    const double decoded = Now();
    Pointer<SceneNode> root = LoadScene();
    const double loaded = Now();
    if (!root || !DrawFrame(root, 0.0))
    {
        std::printf("the scene did not load or draw\n");
        return 1;
    }
    const double first = Now();

    const double textures = decoded - attached;
    const double engine = started - entry, archives = attached - started;
    const double scene = (loaded - decoded) - textures, upload = first - loaded;
    const double total = engine + archives + textures + scene + upload;
    std::printf("start-up\n");
    if (launch)
        std::printf("  Wine, before the entry:     %7.0f ms\n", entryUnix - std::atof(launch));
    std::printf("  entry to the first frame:   %7.0f ms\n", 1000.0 * total);
    const struct
    {
        const char* name;
        double time;
    } phases[] = {{"engine, codecs, device", engine},
                  {"archives", archives},
                  {"textures (decoding)", textures},
                  {"scene load (the rest)", scene},
                  {"first frame (uploads)", upload}};
    for (const auto& phase : phases)
        std::printf("    %-25s %7.0f ms  %4.0f %%\n", phase.name, 1000.0 * phase.time, 100.0 * phase.time / total);
    std::printf("  (%d of %d pictures decoded)\n", pictures, files);

    const RendererCaps& caps = GlobalRenderer->GetCaps();
    std::printf("frames a second at %dx%d over %.0f s\n", WIDTH, HEIGHT, seconds);
    RemoveNamedNodes(root);
    char label[64];
    std::snprintf(label, sizeof(label), "scene, every effect (vs %d, ps %d):", caps.vertexShaderLevel,
                  caps.pixelShaderLevel);
    const double full = Run(root, seconds, label);
    const double bare = Run(nullptr, seconds, "bare clear and present:");

    ReleaseObjectGraph(root);
    root = nullptr;
    CloseRenderer();
    if (!OpenRenderer(true))
    {
        std::printf("no device without shaders\n");
        return 1;
    }
    root = LoadScene();
    RemoveNamedNodes(root);
    DrawFrame(root, 0.0);
    const double fixed = Run(root, seconds, "scene, no shaders:");
    std::printf("ratios to the bare loop: every effect %.2f, no shaders %.2f\n", bare / full, bare / fixed);

    ReleaseObjectGraph(root);
    root = nullptr;
    CloseRenderer();
    EngineTerminate();
    return 0;
}
