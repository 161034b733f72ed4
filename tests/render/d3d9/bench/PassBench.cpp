// How much the recording of passes saves: many small nodes, each drawn by its own pass,
// first replaying what was recorded on the first frame, then recording every pass anew in
// every frame (what the renderer would do if it wrote each block to the device each time).
// Under Wine on Mesa's software GL the frame rate is set by the rasteriser at the end of each
// scene; the renderer's own share is the time to apply the passes and issue the draws.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/SystemWindow.h"
#include "render/GeometryNodeEffect.h"
#include "render/Pass.h"
#include "render/RenderStateBlock.h"
#include "render/Technique.h"
#include "render/d3d9/DirectX9Renderer.h"
#include "scene/ColorBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Triangles.h"
#include "scene/Vector3Buffer.h"

using namespace Qyx;

namespace
{

class BenchEffect;

// Position and colour streams, indices, identity transforms: the node's positions are
// clip-space coordinates.
class BenchPass : public Pass
{
public:
    explicit BenchPass(BenchEffect* effect) : m_effect(effect) {}
    int Apply() override;

private:
    BenchEffect* m_effect;
};

class BenchTechnique : public Technique
{
public:
    explicit BenchTechnique(BenchEffect* effect);
    bool Build() override;

private:
    BenchEffect* m_effect;
};

class BenchEffect : public GeometryNodeEffect
{
public:
    BenchEffect() { InsertTechnique(new BenchTechnique(this)); }
};

int BenchPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_effect->GetOwner();
    renderer->SetWorldMatrix(Matrix4::IDENTITY);
    renderer->SetViewMatrix(Matrix4::IDENTITY);
    renderer->SetProjectionMatrix(Matrix4::IDENTITY);
    renderer->SetPositions(node->GetVertices());
    renderer->SetColors(node->GetColors());
    renderer->SetIndices(node->GetIndices());
    return 0;
}

BenchTechnique::BenchTechnique(BenchEffect* effect) : Technique(effect), m_effect(effect)
{
}

bool BenchTechnique::Build()
{
    CreatePasses(1);
    Pass* pass = new BenchPass(m_effect);
    // Every stage written, so that recording costs what a real pass costs.
    RenderStateBlock* block = pass->GetRenderStateBlock();
    if (block)
    {
        block->stages[0].applyMode = APPLY_COMBINE;
        block->stages[0].colorOperation = COMBINE_REPLACE;
        block->stages[0].colorSource1 = SOURCE_PRIMARY_COLOR;
    }
    SetPass(0, pass);
    return true;
}

Triangles* MakeNode(int32_t index, int32_t count)
{
    const float size = 2.0f / static_cast<float>(count);
    const float left = -1.0f + size * static_cast<float>(index);
    Triangles* node = new Triangles;
    node->SetVertices(new Vector3Buffer(4, new Vector3[4]{Vector3(left, 1.0f, 0.5f), Vector3(left + size, 1.0f, 0.5f),
                                                          Vector3(left + size, -1.0f, 0.5f), Vector3(left, -1.0f, 0.5f)}));
    ColorRGBA* colors = new ColorRGBA[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = ColorRGBA(static_cast<float>(index % 7) / 7.0f, 0.5f, 1.0f, 1.0f);
    node->SetColors(new ColorBuffer(4, colors));
    node->SetIndices(new IntBuffer(6, new int32_t[6]{0, 1, 2, 0, 2, 3}));
    node->SetEffect(new BenchEffect);
    return node;
}

struct Figures
{
    double framesPerSecond = 0.0;
    // The renderer's own part: applying the passes and issuing the draws, before the device
    // runs them at the end of the scene.
    double submitMilliseconds = 0.0;
};

// Over frames frames; with rerecord every pass is set up again each frame.
Figures Measure(Renderer& renderer, std::vector<Pointer<Triangles>>& nodes, int32_t frames, bool rerecord)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    LONGLONG submit = 0;
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        PumpMessages();
        if (rerecord)
        {
            for (Pointer<Triangles>& node : nodes)
                node->GetEffect()->SetupPasses();
        }
        renderer.Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        if (renderer.BeginScene() != 0)
            return Figures();
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        QueryPerformanceCounter(&before);
        for (Pointer<Triangles>& node : nodes)
            node->Draw(renderer);
        QueryPerformanceCounter(&after);
        submit += after.QuadPart - before.QuadPart;
        renderer.EndScene();
    }
    QueryPerformanceCounter(&end);
    Figures figures;
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    figures.framesPerSecond = seconds > 0.0 ? frames / seconds : 0.0;
    figures.submitMilliseconds =
        1000.0 * static_cast<double>(submit) / static_cast<double>(frequency.QuadPart) / static_cast<double>(frames);
    return figures;
}

}

int main(int argc, char** argv)
{
    const int32_t count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int32_t frames = argc > 2 ? std::atoi(argv[2]) : 200;
    if (EngineInitialize() != 0 || LoadRenderer(String("DirectX9")) != 0)
    {
        std::printf("no renderer\n");
        return 1;
    }
    Renderer* renderer = GlobalRenderer;
    int32_t mode = -1;
    for (int32_t i = 0; i < renderer->GetVideoModeCount() && mode < 0; ++i)
    {
        if (!renderer->GetVideoMode(i)->fullScreen)
            mode = i;
    }
    if (mode < 0 || renderer->OpenWindow(mode, String("bench"), nullptr, 0, 0, 320, 240) != 0)
    {
        std::printf("no device\n");
        return 1;
    }
    {
        std::vector<Pointer<Triangles>> nodes;
        for (int32_t i = 0; i < count; ++i)
            nodes.push_back(MakeNode(i, count));
        // The first frame records every pass.
        Measure(*renderer, nodes, 1, false);
        const Figures replayed = Measure(*renderer, nodes, frames, false);
        const Figures recorded = Measure(*renderer, nodes, frames, true);
        std::printf("%d passes, %d frames\n", count, frames);
        std::printf("  replayed:              %7.1f frames/s, %7.3f ms a frame to apply and draw\n",
                    replayed.framesPerSecond, replayed.submitMilliseconds);
        std::printf("  recorded every frame:  %7.1f frames/s, %7.3f ms a frame to apply and draw\n",
                    recorded.framesPerSecond, recorded.submitMilliseconds);
    }
    renderer->CloseWindow();
    ReleaseRenderer();
    EngineTerminate();
    return 0;
}
