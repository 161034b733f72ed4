/*
 * Exercises the Direct3D 9 renderer around its device: the registry settings that fix shader
 * models, loading it as a module, opening and closing windowed devices, and losing a full-screen
 * one. DirectX9Module starts only the engine, so its tests meet a renderer that has no window or
 * device yet. The Device tests begin with a window already open, and FullScreen opens the desktop
 * mode and waits until the device answers as usable. The fixtures keep a raw `device` pointer
 * beside the renderer, so a test that closes the window has to fetch that pointer again or clear
 * it before going on.
 */
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/EngineFunctions.h"
#include "core/ModuleManager.h"
#include "render/OcclusionQuery.h"
#include "render/d3d9/DirectX9Renderer.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxTest;

namespace
{

// Writes Wine's per-program shader-model settings for the copies of this program; ctest runs
// it before the copies start (their Direct3D reads the settings when it loads).
TEST(ShaderLevelSettings, WriteTheSettingsOfEachVariant)
{
    const std::string base = ProgramBaseName();
    for (const ShaderLevelVariant& variant : SHADER_LEVEL_VARIANTS)
    {
        // A negative model means the variant gets no key of its own, so nothing is written for it.
        if (variant.maxShaderModel < 0)
            continue;
        // The key names an executable: a base of "prog" and a suffix of "_a" give
        // AppDefaults\prog_a.exe\Direct3D. It takes effect only if the copy's file name is exactly
        // base plus suffix.
        const std::string key = "Software\\Wine\\AppDefaults\\" + base + variant.suffix + ".exe\\Direct3D";
        HKEY handle = nullptr;
        // Opens the key if an earlier run left it and creates it, with any absent parent keys, if
        // not, so the test can be repeated. The assertion stops here on failure because the writes
        // below need a valid handle.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS)
            << key;
        // REG_DWORD data is four bytes read through a pointer, so the number is first put into a
        // DWORD of its own.
        const DWORD value = static_cast<DWORD>(variant.maxShaderModel);
        // Expectations rather than assertions from here on, so a failed write still reaches
        // RegCloseKey.
        EXPECT_EQ(RegSetValueExA(handle, "MaxShaderModelVS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(handle, "MaxShaderModelPS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
}

// Starts the engine but loads no renderer: each test calls LoadRenderer itself and can check its
// result.
class DirectX9Module : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    void TearDown() override
    {
        // The renderer goes before the engine it runs on. This also runs after a test that has
        // already released its renderer.
        ReleaseRenderer();
        EngineTerminate();
    }
};

TEST_F(DirectX9Module, CreatesTheRendererWithTheAdaptersModes)
{
    ASSERT_EQ(LoadRenderer(String("DirectX9")), 0);
    ASSERT_TRUE(GlobalRenderer);
    // The global is held as the base Renderer. The cast proves that the loaded module supplied
    // this class, and gives null for another one, which the next assertion catches.
    DirectX9Renderer* renderer = dynamic_cast<DirectX9Renderer*>(GlobalRenderer.Get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->GetDirect3D(), nullptr);
    // Loading creates only the Direct3D interface; device and window stay null until OpenWindow.
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    EXPECT_EQ(renderer->GetWindow(), nullptr);

    // The one display mode Wine can switch to is the desktop's own.
    ASSERT_GT(renderer->GetVideoModeCount(), 0);
    const VideoMode* desktop = renderer->GetVideoMode(renderer->GetDesktopModeIndex());
    ASSERT_NE(desktop, nullptr);
    D3DDISPLAYMODE mode;
    // The expected size is asked of Direct3D directly, so the test holds on any desktop size.
    ASSERT_EQ(renderer->GetDirect3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_TRUE(desktop->fullScreen);
    EXPECT_EQ(desktop->width, static_cast<int32_t>(mode.Width));
    EXPECT_EQ(desktop->height, static_cast<int32_t>(mode.Height));
    EXPECT_EQ(desktop->colorBits, 32);
    // Valid indices run from 0 to count - 1; the count itself is the first one outside and has to
    // give null.
    EXPECT_EQ(renderer->GetVideoMode(renderer->GetVideoModeCount()), nullptr);

    // Every entry turns back into formats the adapter accepts.
    bool windowed = false;
    // The list mixes full-screen modes with at least one windowed entry, whose size is 0 x 0
    // because OpenWindow supplies it.
    for (int32_t i = 0; i < renderer->GetVideoModeCount(); ++i)
    {
        const VideoMode* entry = renderer->GetVideoMode(i);
        EXPECT_NE(DirectX9Renderer::BackBufferFormat(*entry), D3DFMT_UNKNOWN);
        EXPECT_NE(DirectX9Renderer::DepthStencilFormat(entry->depthBits, entry->stencilBits), D3DFMT_UNKNOWN);
        if (!entry->fullScreen)
        {
            windowed = true;
            EXPECT_EQ(entry->width, 0);
            EXPECT_EQ(entry->height, 0);
        }
    }
    EXPECT_TRUE(windowed);
}

TEST_F(DirectX9Module, AsksForNoSecondRenderer)
{
    ASSERT_EQ(LoadRenderer(String("DirectX9")), 0);
    Renderer* second = nullptr;
    // While one renderer is loaded, creation answers 1 and leaves the output pointer null.
    EXPECT_EQ(DirectX9Renderer::CreateRenderer(&second), 1);
    EXPECT_EQ(second, nullptr);
    ReleaseRenderer();
    // With the first renderer released, the null output pointer is what is left to cause the
    // refusal.
    EXPECT_EQ(DirectX9Renderer::CreateRenderer(nullptr), 1);
}

using Device = DeviceTest;

// The same body runs in every copy of the program. The expected levels come from the variant of
// the running copy, whose name is printed on failure.
TEST_F(Device, ReportsTheShaderLevelsOfThisProgram)
{
    const ShaderLevelVariant& variant = CurrentVariant();
    const RendererCaps& caps = renderer->GetCaps();
    EXPECT_EQ(caps.vertexShaderLevel, variant.vertexLevel) << ProgramBaseName();
    EXPECT_EQ(caps.pixelShaderLevel, variant.pixelLevel) << ProgramBaseName();
    EXPECT_EQ(caps.maxSimultaneousTextures, 8);
    EXPECT_EQ(caps.maxActiveLights, 8);
    // The windowed mode has a D24S8 depth buffer, which Wine offers as a texture too.
    EXPECT_TRUE(caps.depthTextures);
    EXPECT_EQ(renderer->GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D24S8);
}

TEST_F(Device, WindowedModeTakesTheSizeItIsGiven)
{
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    // GetBackBuffer added a reference, which is given back here; `desc` is a copy and stays valid.
    backBuffer->Release();
    EXPECT_EQ(desc.Width, static_cast<UINT>(WIDTH));
    EXPECT_EQ(desc.Height, static_cast<UINT>(HEIGHT));
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);
    EXPECT_EQ(renderer->GetViewportHeight(), HEIGHT);

    // Starts at 1 so that a failed query cannot pass for FALSE.
    DWORD lighting = 1;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
}

TEST_F(Device, LogsHowTheDeviceWasMade)
{
    // The fixture's window was opened before any capture, so it is closed and opened again with
    // the log being recorded.
    renderer->CloseWindow();
    ScopedLogCapture log;
    ASSERT_EQ(renderer->OpenWindow(renderer->FindWindowedMode(), String("log"), nullptr, 0, 0, WIDTH, HEIGHT), 0);
    const std::vector<std::string> expected = {
        "Created HARDWARE VERTEXPROCESSING", "COLOR BPP 32", "Alpha BPP 8", "Depth BPP 24", "Stencil BPP 8",
        "Samples 1"};
    for (const std::string& line : expected)
        EXPECT_TRUE(log->Contains(LOG_INFO, line)) << line;
    const ShaderLevelVariant& variant = CurrentVariant();
    EXPECT_TRUE(log->Contains(LOG_INFO, "PIXEL SHADER " + std::to_string(variant.pixelLevel)));
    // Reopening made a new device, and the fixture's pointer still refers to the closed one.
    device = renderer->GetDevice();
}

TEST_F(Device, DestructionLeavesNoReferenceOnTheDevice)
{
    // Everything that takes references: buffers, a texture, shaders, a recorded pass, a
    // target with its depth surface left bound to a stage, and a target left pushed twice.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    TestEffect* effect = Attach(node);
    effect->settings.shaders = true;
    Pointer<Texture> sampled = new Texture(String("sampled"), new Image(String(""), IMAGE_FORMAT_RGB, 16, 16), 1);
    Pointer<Texture> target = new Texture(String("target"), new Image(String(""), IMAGE_FORMAT_RGB, 16, 16), 1);
    // The position in the list is the stage: none at 0 and `sampled` at 1, which is why stage 1 is
    // queried below.
    effect->settings.textures = {nullptr, sampled};
    effect->settings.texCoordSets = {0};
    DrawFrame([&]() {
        renderer->PushTextureTarget(sampled);
        // Pushing null undoes the last push. The depth goes 1, 0, 1, 2, which is the 2 expected
        // after the frame, and `sampled` is no longer a target when the quad samples it.
        renderer->PushTextureTarget(nullptr);
        node->Draw(*renderer);
        renderer->PushTextureTarget(target);
        node->Draw(*renderer);
        renderer->PushTextureTarget(target);
    });
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(1, &bound);
    EXPECT_EQ(bound, sampled->GetHandle());
    // GetTexture added a reference that would otherwise be counted against the device below. The
    // check is needed because a failed EXPECT does not stop the test.
    if (bound)
        bound->Release();
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 2);
    EXPECT_GT(renderer->CountResources(), 0);

    EXPECT_EQ(CloseAndReleaseDevice(), 0u);
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    EXPECT_EQ(renderer->CountResources(), 0);
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
    // The node and textures outlive the device, so they must have dropped their handles and must
    // not refer to freed objects.
    EXPECT_TRUE(node->GetVertices()->IsDirty());
    EXPECT_EQ(node->GetVertices()->GetHandle(), nullptr);
    EXPECT_FALSE(target->IsBound());
}

TEST_F(Device, FailedDeviceCreationLeavesARendererThatCanBeDestroyed)
{
    renderer->CloseWindow();
    VideoMode impossible;
    impossible.fullScreen = true;
    impossible.width = 333;
    impossible.height = 222;
    impossible.colorBits = 24;
    impossible.depthBits = 24;
    impossible.stencilBits = 8;
    renderer->AddMode(impossible);
    // AddMode appends, so the new mode is the last entry.
    const int32_t index = renderer->GetVideoModeCount() - 1;
    ScopedLogCapture log;
    EXPECT_EQ(renderer->OpenWindow(index, String("none"), nullptr, 0, 0, 10, 10), 1);
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    // The window is made before the device, so it exists although OpenWindow failed.
    EXPECT_NE(renderer->GetWindow(), nullptr);
    // No device: nothing to draw with, and every slot stays harmless.
    EXPECT_EQ(renderer->BeginScene(), 1);
    renderer->Clear(CLEAR_COLOR, clearColor, 1.0f, 0);
    renderer->SetGamma(10);
    EXPECT_EQ(renderer->GetViewportWidth(), 0);
    // The test's renderer goes with ReleaseRenderer; its window with it.
    device = nullptr;
    // Destroys the renderer inside the test, in its deviceless state. Clearing the pointer
    // afterwards keeps later code from using the destroyed object.
    ReleaseRenderer();
    renderer = nullptr;
}

TEST_F(Device, DepthTexturesAreReportedAsTheAdapterAnswers)
{
    // The device's own depth format as a texture: Wine has D24S8 depth textures, not D32.
    const D3DFORMAT depth = renderer->GetPresentParameters().AutoDepthStencilFormat;
    D3DDISPLAYMODE display;
    ASSERT_EQ(renderer->GetDirect3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &display), D3D_OK);
    // Asks the adapter about the same format, as a depth-stencil texture under the current display
    // format, and expects the caps to agree.
    const bool supported = SUCCEEDED(renderer->GetDirect3D()->CheckDeviceFormat(
        D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, depth));
    EXPECT_EQ(renderer->GetCaps().depthTextures, supported);
    // The comparison alone would also pass if both answers were false.
    EXPECT_TRUE(renderer->GetCaps().depthTextures) << "Wine reports D24S8 depth textures";
}

TEST_F(Device, ViewportIsTruncatedToWholePixels)
{
    // Position and size are each cut on their own: 1.9 becomes 1 and 30.7 becomes 30. Rounding
    // would give 2 and 31, and cutting the right edge (32.6 to 32) would give a width of 31.
    renderer->SetViewport(Vector2(1.9f, 2.5f), Vector2(30.7f, 20.2f));
    D3DVIEWPORT9 viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 1u);
    EXPECT_EQ(viewport.Y, 2u);
    EXPECT_EQ(viewport.Width, 30u);
    EXPECT_EQ(viewport.Height, 20u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    EXPECT_EQ(renderer->GetViewportWidth(), 30);
    EXPECT_EQ(renderer->GetViewportHeight(), 20);
}

TEST_F(Device, TextureMatrixSwitchesTheStageTransform)
{
    Matrix4 scale = Matrix4::IDENTITY;
    scale(0, 0) = 2.0f;
    renderer->SetTextureMatrix(3, scale);
    DWORD flags = 0;
    device->GetTextureStageState(3, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, static_cast<DWORD>(D3DTTFF_COUNT3));
    Matrix4 back(false);
    renderer->GetTextureMatrix(back, 3);
    EXPECT_EQ(back(0, 0), 2.0f);

    // An identity matrix turns the stage's transform off instead of multiplying by it, so the
    // flags must go back from COUNT3 to DISABLE.
    renderer->SetTextureMatrix(3, Matrix4::IDENTITY);
    device->GetTextureStageState(3, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, static_cast<DWORD>(D3DTTFF_DISABLE));
}


// Full screen: the desktop's own mode, the one Wine can switch to. A shown window, so these
// cost Wine's two seconds of closing each. (Xvfb has no gamma ramp: GetGammaRamp cannot show
// what SetGamma set, so the ramp is tested on the host only.)
// Wine gives a full-screen device its display once its window is the active one, which the
// system makes it in its own time (late on a loaded machine): waited for, with a generous bound.
bool WaitUntilTheDeviceIsUsable(IDirect3DDevice9* device, HWND window)
{
    SetForegroundWindow(window);
    const ULONGLONG end = GetTickCount64() + 60000;
    for (;;)
    {
        // Activation reaches the window through this thread's messages, so the queue is emptied
        // before each look at the device.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Tested before the deadline, so a device that became usable during the last wait still
        // counts.
        if (device->TestCooperativeLevel() == D3D_OK)
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        // The check above guarantees end > now, so the unsigned difference cannot wrap. With 40 ms
        // left it waits 40, with 5000 left 100. Messages end the wait early, and the 100 ms cap
        // makes the device be polled even when none arrive.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100)), QS_ALLINPUT);
    }
}

// Opens a real full-screen device on the desktop's mode. SetUp returns normally only once that
// device is usable, so tests may draw at once.
class FullScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = new WindowedRenderer(true);
        GlobalRenderer = renderer;
        ASSERT_GE(renderer->GetDesktopModeIndex(), 0);
        // The position and size are the window's business only when windowed.
        ASSERT_EQ(renderer->OpenWindow(renderer->GetDesktopModeIndex(), String("full"), nullptr, 10, 10, 32, 32), 0);
        device = renderer->GetDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(WaitUntilTheDeviceIsUsable(device, static_cast<HWND>(renderer->GetWindow())));
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion ended SetUp early, possibly before there was a
        // renderer.
        if (renderer)
            renderer->CloseWindow();
        ReleaseRenderer();
        EngineTerminate();
    }

    WindowedRenderer* renderer = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(FullScreen, DesktopModeDraws)
{
    const VideoMode* mode = renderer->GetVideoMode(renderer->GetDesktopModeIndex());
    EXPECT_FALSE(renderer->GetPresentParameters().Windowed);
    // The back buffer follows the mode, not the 32 x 32 passed to OpenWindow.
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferWidth, static_cast<UINT>(mode->width));
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferHeight, static_cast<UINT>(mode->height));
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferFormat, DirectX9Renderer::BackBufferFormat(*mode));

    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    ASSERT_EQ(renderer->BeginScene(), 0);
    Pixels pixels;
    ASSERT_TRUE(ReadRenderTarget(device, pixels));
    EXPECT_EQ(pixels.width, mode->width);
    // The bottom right pixel shows that the clear reached the far corner of the screen.
    EXPECT_TRUE(NearColor(pixels.At(pixels.width - 1, pixels.height - 1), 0xFF00FF00u));
    EXPECT_EQ(renderer->EndScene(), 0);
}

TEST_F(FullScreen, LostDeviceReleasesEveryDeviceObject)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    node->SetEffect(new TestEffect);
    renderer->Clear(CLEAR_COLOR, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    ASSERT_EQ(renderer->BeginScene(), 0);
    // Drawing makes the node's device objects. Without them the later count of zero would prove
    // nothing.
    node->Draw(*renderer);
    renderer->EndScene();
    ASSERT_GT(renderer->CountResources(), 0);
    ASSERT_NE(node->GetIndices()->GetHandle(), nullptr);

    // Wine takes a full-screen device away when its program stops being the active one.
    SendMessageA(static_cast<HWND>(renderer->GetWindow()), WM_ACTIVATEAPP, FALSE, 0);
    // SendMessage returns only after the window procedure has handled the message, so the loss can
    // be checked at once.
    ASSERT_NE(device->TestCooperativeLevel(), D3D_OK);
    // BeginScene refuses with 1 on a lost device; by the time it returns, the resources are gone
    // and the index buffer is dirty, unbound and without a handle.
    EXPECT_EQ(renderer->BeginScene(), 1);
    EXPECT_EQ(renderer->CountResources(), 0);
    EXPECT_EQ(node->GetIndices()->GetHandle(), nullptr);
    EXPECT_TRUE(node->GetIndices()->IsDirty());
    EXPECT_FALSE(node->GetIndices()->IsBound());
    // A query on the lost device counts nothing.
    Pointer<OcclusionQuery> query = new OcclusionQuery;
    // A non-zero start value, so the 0 below must have been written by the query calls.
    query->SetVisiblePixels(77);
    renderer->BeginQuery(query);
    renderer->EndQuery(query);
    EXPECT_EQ(query->GetVisiblePixels(), 0u);
    query = nullptr;
    // Any answer but success is a lost device: also the one after reactivation.
    SendMessageA(static_cast<HWND>(renderer->GetWindow()), WM_ACTIVATEAPP, TRUE, 0);
    // Being active again does not restore a Direct3D 9 device: it stays unusable until it is
    // reset, so BeginScene still refuses.
    EXPECT_NE(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(renderer->BeginScene(), 1);
}

}
