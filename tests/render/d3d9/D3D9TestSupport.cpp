/*
 * Gives the Direct3D 9 tests a real window and device, an effect whose behaviour is set by plain
 * data, small geometry and image builders, and pixel readback. The fixture starts the engine,
 * publishes its renderer as GlobalRenderer and opens a window; a test then attaches an effect to a
 * node, draws inside DrawFrame and compares the pixels copied back. Setup turns the effect's
 * settings into stage states and shaders, while Apply reads them again on each call to bind the
 * node's data and choose how the draw ends. States and shader choice must therefore be in place
 * before Setup runs. Teardown goes in reverse: window, renderer, engine.
 */
#include "tests/render/d3d9/D3D9TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/EngineFunctions.h"
#include "core/Vector2.h"
#include "render/RenderStateBlock.h"
#include "scene/Camera.h"
#include "scene/ColorBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Light.h"
#include "scene/Texture.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"

using namespace Qyx;

namespace QyxTest
{

// Entry 0 is what CurrentVariant falls back on when no suffix matches, so the plain variant has to
// stay first.
const ShaderLevelVariant SHADER_LEVEL_VARIANTS[4] = {
    {"", -1, SHADER_LEVEL_3, SHADER_LEVEL_3},
    {"_sm2", 2, SHADER_LEVEL_2, SHADER_LEVEL_2},
    {"_sm1", 1, SHADER_LEVEL_1, SHADER_LEVEL_1},
    {"_nosm", 0, SHADER_LEVEL_NONE, SHADER_LEVEL_NONE},
};

std::string ProgramBaseName()
{
    // The buffer starts zeroed, so a failed call leaves an empty path and the function returns an
    // empty name.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The directory is gone by now, so a dot in a folder name cannot be taken for the extension.
    // Only the last dot counts: "C:\out\a.b_sm2.exe" gives "a.b_sm2".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

const ShaderLevelVariant& CurrentVariant()
{
    const std::string name = ProgramBaseName();
    for (const ShaderLevelVariant& variant : SHADER_LEVEL_VARIANTS)
    {
        const std::string suffix = variant.suffix;
        // The name must be longer than the suffix, which keeps the start offset from wrapping
        // below zero. For "tests_sm2" the sizes are 9 and 4, so the comparison starts at 5 and
        // matches "_sm2".
        if (!suffix.empty() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return variant;
    }
    return SHADER_LEVEL_VARIANTS[0];
}

// The window.

namespace
{

const char WINDOW_CLASS[] = "QyxDirectX9TestWindow";

void RegisterWindowClass()
{
    // A class name can be registered only once per module, and several windows may be opened in
    // one run. The flag takes the outcome of the call, so a failed registration is tried again by
    // the next window.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    registered = RegisterClassA(&windowClass) != 0;
}

}

// After this destructor virtual calls resolve to the base class, so a later CloseWindow could not
// reach the DestroyRenderWindow override below.
WindowedRenderer::~WindowedRenderer()
{
    // The window is this class's: it goes while this part still exists.
    if (GetWindow())
        CloseWindow();
}

void WindowedRenderer::AddMode(const VideoMode& mode)
{
    // A heap copy goes into the list, so the caller may pass a local or temporary mode.
    VideoMode* copy = new VideoMode(mode);
    AddVideoMode(copy);
}

int32_t FindWindowedMode(const Renderer& renderer)
{
    // Remembers the first windowed mode while the loop looks for an exact match. If modes 0 and 1
    // are full screen, 2 is windowed with 16 colour bits and 5 matches fully, the result is 5;
    // without mode 5 it is 2.
    int32_t fallback = -1;
    for (int32_t i = 0; i < renderer.GetVideoModeCount(); ++i)
    {
        const VideoMode* mode = renderer.GetVideoMode(i);
        if (mode->fullScreen)
            continue;
        if (fallback < 0)
            fallback = i;
        if (mode->colorBits == 32 && mode->alphaBits == 8 && mode->depthBits == 24 && mode->stencilBits == 8 &&
            mode->samples == 1)
            return i;
    }
    return fallback;
}

// Returns 0 on success and 1 on failure. The host window and colour depth are ignored: the window
// is always a top-level one of the class registered here. Width and height are the outer size, so
// with WS_OVERLAPPEDWINDOW the frame takes its share of them.
int WindowedRenderer::CreateRenderWindow(const String& title, WindowHandle hostWindow, bool fullScreen,
                                         int32_t colorBits, int32_t x, int32_t y, int32_t width, int32_t height)
{
    (void)hostWindow;
    (void)colorBits;
    RegisterWindowClass();
    DWORD style = fullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    if (m_visible)
        style |= WS_VISIBLE;
    HWND window = CreateWindowExA(0, WINDOW_CLASS, title.GetText(), style, x, y, width, height, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return 1;
    // The stored handle is what the destructor and DestroyRenderWindow later get from GetWindow.
    SetWindow(window);
    return 0;
}

int WindowedRenderer::CreateDevice(int32_t modeIndex, const String& title, WindowHandle hostWindow, int32_t x,
                                   int32_t y, int32_t width, int32_t height)
{
    const int result = DirectX9Renderer::CreateDevice(modeIndex, title, hostWindow, x, y, width, height);
    // Runs only after the base class has succeeded, since the base class fills the capabilities
    // and would overwrite earlier changes. An override assigned after the device exists does
    // nothing until CreateDevice is called again.
    if (result == 0 && capsOverride)
        capsOverride(GetCapsForUpdate());
    return result;
}

HRESULT WindowedRenderer::CreateDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    // The simulated failure returns before the device is asked and leaves the out pointer
    // untouched. The flag is read on each call, so a test can switch it in the middle of a run.
    if (failDeclarations)
        return E_OUTOFMEMORY;
    return DirectX9Renderer::CreateDeclaration(elements, out);
}

HRESULT WindowedRenderer::CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** out)
{
    if (failDepthSurfaces)
        return E_OUTOFMEMORY;
    return DirectX9Renderer::CreateDepthSurface(width, height, format, out);
}

int WindowedRenderer::DestroyRenderWindow()
{
    HWND window = static_cast<HWND>(GetWindow());
    // Answers 1 both when there is no window and when DestroyWindow refuses.
    return window && DestroyWindow(window) ? 0 : 1;
}

// Reading pixels back.

bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, Pixels& out)
{
    // Every path that returns false leaves the output as it was, because it is written only once
    // the copy is locked.
    D3DSURFACE_DESC desc;
    if (!device || !surface || FAILED(surface->GetDesc(&desc)))
        return false;
    // Both accepted formats store a pixel as one 32-bit value in 0xAARRGGBB order, so rows can be
    // copied without conversion.
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return false;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory destination with the same size and format as the
    // source, hence the values taken from the description.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return false;
    bool read = false;
    if (SUCCEEDED(device->GetRenderTargetData(surface, copy)))
    {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            out.width = static_cast<int32_t>(desc.Width);
            out.height = static_cast<int32_t>(desc.Height);
            out.argb.resize(static_cast<size_t>(out.width) * out.height);
            for (int32_t y = 0; y < out.height; ++y)
            {
                // Rows are copied one at a time because the pitch may be larger than the pixels
                // need. With width 3 and a pitch of 16, row 2 starts at byte 32 in the surface but
                // at element 6 in the output.
                std::memcpy(&out.argb[static_cast<size_t>(y) * out.width],
                            static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                            static_cast<size_t>(out.width) * 4);
            }
            // The top byte of an X8 format has no defined content. Forcing it to 0xFF makes such
            // pixels compare as opaque.
            if (desc.Format == D3DFMT_X8R8G8B8)
            {
                for (uint32_t& pixel : out.argb)
                    pixel |= 0xFF000000u;
            }
            copy->UnlockRect();
            read = true;
        }
    }
    copy->Release();
    return read;
}

bool ReadRenderTarget(IDirect3DDevice9* device, Pixels& out)
{
    // GetRenderTarget adds a reference to the surface, so it has to be released after reading
    // whether or not the read succeeds.
    IDirect3DSurface9* target = nullptr;
    if (!device || FAILED(device->GetRenderTarget(0, &target)))
        return false;
    const bool read = ReadSurface(device, target, out);
    target->Release();
    return read;
}

bool ReadTexture(IDirect3DDevice9* device, Texture* texture, Pixels& out)
{
    IDirect3DTexture9* deviceTexture = texture ? static_cast<IDirect3DTexture9*>(texture->GetHandle()) : nullptr;
    IDirect3DSurface9* level = nullptr;
    // Only a texture created as a render target can be read this way; for others
    // GetRenderTargetData fails and the result is false.
    if (!deviceTexture || FAILED(deviceTexture->GetSurfaceLevel(0, &level)))
        return false;
    const bool read = ReadSurface(device, level, out);
    level->Release();
    return read;
}

int32_t CountOtherThan(const Pixels& pixels, uint32_t argb)
{
    int32_t count = 0;
    // Uses NearColor's defaults, so a channel may differ by 3 and alpha is not looked at.
    for (uint32_t pixel : pixels.argb)
        count += NearColor(pixel, argb) ? 0 : 1;
    return count;
}

std::string ColorText(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(argb));
    return text;
}

testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int32_t tolerance, bool alpha)
{
    // Goes through blue, green and red at shifts 0, 8 and 16, and reaches alpha at 24 only when
    // asked.
    for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8)
    {
        const int32_t a = static_cast<int32_t>((actual >> shift) & 0xFF);
        const int32_t e = static_cast<int32_t>((expected >> shift) & 0xFF);
        // The difference is inclusive: with tolerance 3, 0x80 against 0x83 passes and 0x84 fails.
        // The first channel out of range ends the check, but the message shows both whole colours.
        if (std::abs(a - e) > tolerance)
            return testing::AssertionFailure() << "colour " << ColorText(actual) << ", expected " << ColorText(expected);
    }
    return testing::AssertionSuccess();
}

// The test effect.

namespace
{

// Unlit programs: clip position = position x c0-c3 (the matrix by rows, so a point is
// x.c0 + y.c1 + z.c2 + w.c3), colour passed through, texture coordinate 0 when textured. One
// pair per shader level.
struct ProgramPair
{
    const char* vertex;
    const char* pixel;
};

// The argument is pasted between string literals, so it must itself be a literal: the name of the
// position output, which is oPos up to vs_2_0 and a declared o register in vs_3_0.
#define QYX_TRANSFORM(out) "mul r0, v0.x, c0\nmad r0, v0.y, c1, r0\nmad r0, v0.z, c2, r0\nmad " out ", v0.w, c3, r0\n"

// TestPass::Setup uses the ShaderLevel value itself as the index, so the order of the pairs is
// tied to the enumerators. The same holds for the textured table.
const ProgramPair COLOR_PROGRAMS[3] = {
    {"vs_1_1\ndcl_position v0\ndcl_color v1\n" QYX_TRANSFORM("oPos") "mov oD0, v1\n", "ps.1.1\nmov r0, v0\n"},
    {"vs_2_0\ndcl_position v0\ndcl_color v1\n" QYX_TRANSFORM("oPos") "mov oD0, v1\n", "ps_2_0\ndcl v0\nmov oC0, v0\n"},
    {"vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\n" QYX_TRANSFORM("o0") "mov o1, v1\n",
     "ps_3_0\ndcl_color v0\nmov oC0, v0\n"},
};

// The pixel programs multiply the texel by the vertex colour, so a white vertex shows the texture
// unchanged. In the 3.0 pair outputs and inputs are linked by their declared semantics, not by
// number: o2 arrives as v1 because both are texcoord.
const ProgramPair TEXTURED_PROGRAMS[3] = {
    {"vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n" QYX_TRANSFORM("oPos") "mov oD0, v1\nmov oT0, v2\n",
     "ps.1.1\ntex t0\nmul r0, t0, v0\n"},
    {"vs_2_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n" QYX_TRANSFORM("oPos") "mov oD0, v1\nmov oT0, v2\n",
     "ps_2_0\ndcl v0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n"},
    {"vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\ndcl_position o0\ndcl_color o1\ndcl_texcoord o2\n"
     QYX_TRANSFORM("o0") "mov o1, v1\nmov o2, v2\n",
     "ps_3_0\ndcl_color v0\ndcl_texcoord v1.xy\ndcl_2d s0\ntexld r0, v1, s0\nmul r0, r0, v0\nmov oC0, r0\n"},
};

#undef QYX_TRANSFORM

}

// The effect is held by a plain pointer, which does not keep it alive, so the pass must not be
// used after the effect is gone.
TestPass::TestPass(TestEffect* effect) : m_effect(effect)
{
}

TestPass::~TestPass()
{
}

// Prepares the block and the shaders from the settings before handing over to Pass::Setup. Changes
// made later to the states callback or the shaders flag have no effect until Setup runs again.
void TestPass::Setup()
{
    RenderStateBlock* block = GetRenderStateBlock();
    const TestPassSettings& settings = m_effect->settings;
    if (block)
    {
        // Untextured stages pass the vertex colour on, whatever the device does with an
        // empty stage.
        for (int32_t stage = 0; stage < RenderStateBlock::STAGE_COUNT; ++stage)
        {
            // A stage past the end of the list counts as untextured, just like a null entry.
            // Textured stages keep what the block already holds.
            const bool textured = stage < static_cast<int32_t>(settings.textures.size()) && settings.textures[stage];
            TextureStageState& state = block->stages[stage];
            if (textured)
                continue;
            state.applyMode = APPLY_COMBINE;
            state.colorOperation = COMBINE_REPLACE;
            state.alphaOperation = COMBINE_REPLACE;
            // Stage 0 brings in the vertex colour and later stages hand on the previous result.
            // With one texture at stage 0, stage 1 replaces its input with that stage's output;
            // taking the vertex colour there would lose the texture.
            state.colorSource1 = stage == 0 ? SOURCE_PRIMARY_COLOR : SOURCE_PREVIOUS;
            state.alphaSource1 = stage == 0 ? SOURCE_PRIMARY_COLOR : SOURCE_PREVIOUS;
        }
        // Called after the defaults are written, so a test can override any of them.
        if (settings.states)
            settings.states(*block);
    }
    const ShaderLevel level = GlobalRenderer ? GlobalRenderer->GetCaps().vertexShaderLevel : SHADER_LEVEL_NONE;
    const ShaderLevel pixelLevel = GlobalRenderer ? GlobalRenderer->GetCaps().pixelShaderLevel : SHADER_LEVEL_NONE;
    // Dropping the old shaders first means that a repeated Setup can go back to fixed function.
    m_vertexShader = nullptr;
    m_pixelShader = nullptr;
    // Both levels must be available, so there is never a vertex shader without its pixel shader.
    if (settings.shaders && level != SHADER_LEVEL_NONE && pixelLevel != SHADER_LEVEL_NONE)
    {
        // Only stage 0 decides, because the textured programs sample nothing else.
        const bool textured = !settings.textures.empty() && settings.textures[0];
        const ProgramPair* programs = textured ? TEXTURED_PROGRAMS : COLOR_PROGRAMS;
        m_vertexShader = new VertexShader;
        m_pixelShader = new PixelShader;
        // Vertex and pixel programs are picked by their own levels, which the capabilities report
        // separately.
        m_vertexShader->SetProgram(programs[level].vertex);
        m_pixelShader->SetProgram(programs[pixelLevel].pixel);
    }
    Pass::Setup();
}

// Binds everything for one draw and answers whether the drawing is already dealt with: 1 keeps the
// node from drawing, 0 lets it draw.
int TestPass::Apply()
{
    // Counted before the early exit, so calls that bind nothing are included.
    ++applyCount;
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_effect->GetOwner();
    const TestPassSettings& settings = m_effect->settings;
    if (!renderer || !node)
        return 1;
    // These identities stay in force when useCamera is off or the renderer has no camera, and the
    // node's own transform is then ignored too.
    Matrix4 world = Matrix4::IDENTITY;
    Matrix4 view = Matrix4::IDENTITY;
    Matrix4 projection = Matrix4::IDENTITY;
    Camera* camera = renderer->GetCamera();
    if (settings.useCamera && camera)
    {
        world = node->GetWorldTransform().ToMatrix4();
        view = camera->GetView();
        projection = camera->GetProjection();
    }
    renderer->SetWorldMatrix(world);
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);
    renderer->SetPositions(node->GetVertices());
    if (settings.colors)
        renderer->SetColors(node->GetColors());
    if (settings.normals)
        renderer->SetNormals(node->GetNormals());
    for (int32_t set : settings.texCoordSets)
        renderer->SetTexCoords(node->GetTexCoords(set), set);
    renderer->SetIndices(node->GetIndices());
    for (size_t stage = 0; stage < settings.textures.size(); ++stage)
    {
        if (settings.textures[stage])
            renderer->SetTexture(settings.textures[stage], static_cast<int32_t>(stage));
    }
    if (m_vertexShader && m_pixelShader)
    {
        renderer->SetVertexShader(m_vertexShader);
        renderer->SetPixelShader(m_pixelShader);
        // Points are row vectors, so the world matrix comes first. The four rows go to c0-c3, with
        // translation in c3: under a move by (1, 0, 0) the point (0, 0, 0.5, 1) becomes (1, 0,
        // 0.5, 1).
        const Matrix4 clip = world * view * projection;
        renderer->SetVertexShaderConstants(0, clip.m, 4);
    }
    if (settings.light)
    {
        renderer->GetLights().Append(settings.light);
        renderer->EnableLight(settings.light);
    }
    // Only the width is tested; at 0 the viewport stays as it was.
    if (settings.viewportSize.x > 0.0f)
        renderer->SetViewport(settings.viewportOrigin, settings.viewportSize);
    // Runs after all the bindings and before any draw, so it can replace whatever was set above.
    if (settings.extra)
        settings.extra(*renderer);
    // The endings are checked in a fixed order: drawsNothing beats primitiveCount, which beats
    // endWithEmptyDraw. afterEmptyDraw is called in the last case only.
    if (settings.drawsNothing)
        return 1;
    if (settings.primitiveCount > 0)
    {
        renderer->Draw(settings.primitiveCount);
        return 1;
    }
    if (settings.endWithEmptyDraw)
    {
        renderer->Draw(0);
        if (settings.afterEmptyDraw)
            settings.afterEmptyDraw(*renderer);
        return 1;
    }
    return 0;
}

TestTechnique::TestTechnique(TestEffect* effect) : Technique(effect), m_effect(effect)
{
}

// GetTestPass relies on slot 0 holding a TestPass, so its cast has to change along with this
// method.
bool TestTechnique::Build()
{
    CreatePasses(1);
    SetPass(0, new TestPass(m_effect));
    return true;
}

TestEffect::TestEffect()
{
    // Only the effect's address is passed down, so the settings can still be filled in after
    // construction.
    InsertTechnique(new TestTechnique(this));
}

TestPass* TestEffect::GetTestPass() const
{
    Technique* technique = GetCurrentTechnique();
    return technique ? static_cast<TestPass*>(technique->GetPass(0)) : nullptr;
}

// Geometry.

Triangles* MakeTriangles(const std::vector<Vector3>& positions, const std::vector<ColorRGBA>& colors,
                         const std::vector<Vector2>& texCoords, const std::vector<int32_t>& indices)
{
    // The vertex count comes from the positions. Colours must be absent, a single one, or at least
    // one per position; texture coordinates keep their own count.
    const int32_t count = static_cast<int32_t>(positions.size());
    Triangles* node = new Triangles;
    Vector3* points = new Vector3[positions.size()];
    for (int32_t i = 0; i < count; ++i)
        points[i] = positions[i];
    node->SetVertices(new Vector3Buffer(count, points));
    if (!colors.empty())
    {
        ColorRGBA* values = new ColorRGBA[positions.size()];
        for (int32_t i = 0; i < count; ++i)
            values[i] = colors.size() == 1 ? colors[0] : colors[i];
        node->SetColors(new ColorBuffer(count, values));
    }
    if (!texCoords.empty())
    {
        Vector2* values = new Vector2[texCoords.size()];
        for (size_t i = 0; i < texCoords.size(); ++i)
            values[i] = texCoords[i];
        node->SetTexCoords(0, new Vector2Buffer(static_cast<int32_t>(texCoords.size()), values));
    }
    std::vector<int32_t> order = indices;
    // Without indices the vertices are used in order, so three consecutive positions form a
    // triangle.
    if (order.empty())
    {
        for (int32_t i = 0; i < count; ++i)
            order.push_back(i);
    }
    int32_t* values = new int32_t[order.size()];
    for (size_t i = 0; i < order.size(); ++i)
        values[i] = order[i];
    node->SetIndices(new IntBuffer(static_cast<int32_t>(order.size()), values));
    return node;
}

Image* MakeImage(int32_t width, int32_t height, int32_t format, const std::vector<uint8_t>& pixels)
{
    Image* image = new Image;
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetFormat(format);
    // The size of the vector is taken as given and not checked against the dimensions. The caller
    // must supply the whole image: 2 by 2 pixels in RGB take 12 bytes.
    uint8_t* data = new uint8_t[pixels.size()];
    std::memcpy(data, pixels.data(), pixels.size());
    image->SetData(data);
    return image;
}

// The faces are stored as six depth slices, one after the other, so the list must hold at least
// six colours.
VolumeImage* MakeCubeImage(int32_t edge, const std::vector<uint32_t>& faceColors)
{
    VolumeImage* image = new VolumeImage;
    image->SetWidth(edge);
    image->SetHeight(edge);
    image->SetDepth(6);
    image->SetFormat(IMAGE_FORMAT_RGB);
    // Bytes in one face at three bytes a pixel. For edge 2 that is 12, so the whole image takes 72
    // and face 3 starts at byte 36.
    const size_t face = static_cast<size_t>(edge) * edge * 3;
    uint8_t* data = new uint8_t[face * 6];
    for (size_t f = 0; f < 6; ++f)
    {
        for (size_t i = 0; i < face; i += 3)
        {
            // Colours are read as 0xRRGGBB and narrowed to a byte for each channel; 0xFF8000 is
            // stored as FF, 80, 00. Bits above the red are dropped.
            data[f * face + i] = static_cast<uint8_t>(faceColors[f] >> 16);
            data[f * face + i + 1] = static_cast<uint8_t>(faceColors[f] >> 8);
            data[f * face + i + 2] = static_cast<uint8_t>(faceColors[f]);
        }
    }
    image->SetData(data);
    return image;
}

// Expects left below right and top above bottom; swapping one pair reverses the winding. (-1, 1,
// 1, -1) fills the viewport.
Triangles* MakeQuad(float left, float top, float right, float bottom, const ColorRGBA& color, float z)
{
    // Clip space: y grows upwards. Clockwise on screen is what the default culling keeps.
    const std::vector<Vector3> positions = {Vector3(left, top, z), Vector3(right, top, z), Vector3(right, bottom, z),
                                            Vector3(left, bottom, z)};
    const std::vector<Vector2> texCoords = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f),
                                            Vector2(0.0f, 1.0f)};
    // Both triangles start at the top left corner, share the diagonal to the bottom right and run
    // the same way round.
    return MakeTriangles(positions, {color}, texCoords, {0, 1, 2, 0, 2, 3});
}

// The fixture.

void DeviceTest::SetUp()
{
    // A failed ASSERT ends SetUp and skips the test body, but TearDown still runs, which is why it
    // checks the renderer for null.
    ASSERT_EQ(EngineInitialize(), 0);
    renderer = new WindowedRenderer;
    // Set before the window opens, since TestPass finds its renderer only through this global.
    GlobalRenderer = renderer;
    const int32_t mode = renderer->FindWindowedMode();
    ASSERT_GE(mode, 0) << "no windowed mode";
    ASSERT_EQ(renderer->OpenWindow(mode, String("d3d9 test"), nullptr, 0, 0, WIDTH, HEIGHT), 0);
    device = renderer->GetDevice();
    ASSERT_NE(device, nullptr);
}

void DeviceTest::TearDown()
{
    if (renderer)
        renderer->CloseWindow();
    // The window is closed first, while the renderer is still there to do it, and the engine ends
    // last.
    ReleaseRenderer();
    EngineTerminate();
}

void DeviceTest::DrawFrame(const std::function<void()>& draw, Pixels* pixels)
{
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, clearColor, 1.0f, 0);
    // A failure here leaves DrawFrame only; the calling test goes on with its pixels unchanged.
    ASSERT_EQ(renderer->BeginScene(), 0);
    draw();
    if (pixels)
    {
        // Reads whatever is bound as render target 0 once the callback is done, while the scene is
        // still open. EXPECT rather than ASSERT lets EndScene run after a failed read.
        EXPECT_TRUE(ReadRenderTarget(device, *pixels));
    }
    EXPECT_EQ(renderer->EndScene(), 0);
}

void DeviceTest::DrawNode(GeometryNode* node, Pixels* pixels)
{
    DrawFrame([&]() { node->Draw(*renderer); }, pixels);
}

ULONG DeviceTest::CloseAndReleaseDevice()
{
    IDirect3DDevice9* kept = device;
    // The extra reference keeps the device alive through CloseWindow so that its count can be read
    // afterwards. If the renderer gave back all of its own, the last Release goes from 1 to 0; a
    // higher result means something still holds the device.
    kept->AddRef();
    renderer->CloseWindow();
    device = nullptr;
    // Wine destroys released objects on its command thread, and an object's references go
    // when it is destroyed. An event query waited for with a flush has that thread run past
    // everything queued before it.
    IDirect3DQuery9* event = nullptr;
    if (SUCCEEDED(kept->CreateQuery(D3DQUERYTYPE_EVENT, &event)))
    {
        event->Issue(D3DISSUE_END);
        // S_FALSE means the event is still pending; success or an error ends the wait. The limit
        // on polls keeps a device that never answers from hanging the test.
        for (int poll = 0; poll < 1000000 && event->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE; ++poll)
        {
        }
        // The query must go before the count is taken, as a live one can hold a reference to the
        // device itself.
        event->Release();
    }
    return kept->Release();
}

// The returned effect has default settings, to be changed before the node is first drawn.
TestEffect* DeviceTest::Attach(GeometryNode* node)
{
    TestEffect* effect = new TestEffect;
    node->SetEffect(effect);
    return effect;
}

uint32_t Argb(int r, int g, int b)
{
    // Components must lie in 0 to 255, as nothing is masked: a green of 256 would set the lowest
    // red bit. Argb(255, 128, 0) gives 0xFFFF8000.
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The node must have at least four vertices, as one from MakeQuad does, because exactly four are
// copied.
SkinController* AttachOneBoneSkin(Triangles* node, Pointer<SceneNode>& bone)
{
    Vector3Buffer* positions = static_cast<Vector3Buffer*>(node->GetVertices());
    Vector3Buffer* bind = new Vector3Buffer(4, nullptr);
    Vector3Buffer* normals = new Vector3Buffer(4, nullptr);
    Vector3Buffer* tangents = new Vector3Buffer(4, nullptr);
    Vector4Buffer* weights = new Vector4Buffer(4, nullptr);
    Vector4Buffer* indices = new Vector4Buffer(4, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        bind->GetElements()[i] = positions->GetElements()[i];
        normals->GetElements()[i] = Vector3(0.0f, 0.0f, -1.0f);
        tangents->GetElements()[i] = Vector3(1.0f, 0.0f, 0.0f);
        // All the weight is on the first influence, whose bone index is 0, so the other three add
        // nothing.
        weights->GetElements()[i] = Vector4(1, 0, 0, 0);
        indices->GetElements()[i] = Vector4(0, 0, 0, 0);
    }
    bone = new SceneNode(String("bone"));
    // With an identity bind transform the bone's whole movement shows in the vertices: (-1, 1,
    // 0.5) ends up at (0, 1, 0.5). The caller keeps the bone and can move it later.
    bone->SetWorldTransform(Transform(Vector3(1, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    SkinController* skin = new SkinController(String("skin"));
    skin->AppendBone(bone, Transform::IDENTITY);
    skin->SetBindVertices(bind);
    skin->SetNormals(normals);
    skin->SetTangents(tangents);
    skin->SetWeights(weights);
    skin->SetBoneIndices(indices);
    node->AttachController(skin);
    return skin;
}

void ClipSpaceTest::SetUp()
{
    DeviceTest::SetUp();
    camera = new Camera(String("eye"));
    camera->SetView(Matrix4::IDENTITY);
    camera->SetProjection(Matrix4::IDENTITY);
    // The combined matrix is set by hand as well, so a reader of any of the three gets the
    // identity.
    camera->SetViewProjection(Matrix4::IDENTITY);
    renderer->SetCamera(camera);
    light = new Light(Light::DIRECTIONAL, String("sun"));
    // Ambient is strongest in green and diffuse in red, so the pixels show which of the two terms
    // is missing.
    light->ambient = ColorRGBA(0.2f, 0.4f, 0.2f, 1.0f);
    light->diffuse = ColorRGBA(1.0f, 0.5f, 0.5f, 1.0f);
    light->specular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    // 2 by 2 pixels at three bytes each make the 12 bytes of 255.
    white = new Texture(String("white"), MakeImage(2, 2, IMAGE_FORMAT_RGB, std::vector<uint8_t>(12, 255)), 0);
}

void ClipSpaceTest::TearDown()
{
    // The renderer lets go of its current geometry and the fixture drops its own objects before
    // the base class closes the window and ends the engine.
    if (renderer)
        renderer->SetCurrentGeometry(nullptr);
    camera = nullptr;
    light = nullptr;
    white = nullptr;
    DeviceTest::TearDown();
}

void ClipSpaceTest::PrepareLit(TextureEffect* effect, LightReference* reference)
{
    effect->color = ColorRGBA(1, 1, 1, 1);
    effect->SetMaterial(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0.2f, 0.2f, 0.2f, 1), ColorRGBA(0, 0, 0, 1),
                        ColorRGBA(0, 0, 0, 1), 8.0f);
    effect->SetTexture(white);
    // Pass null for an effect that takes no light.
    if (reference)
        reference->SetLight(light);
}

}
