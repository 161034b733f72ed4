/*
 * Exercises the base Renderer through a RecordingRenderer that stands in for a device, notes the
 * calls it receives and returns whatever results a test sets. The fixture starts the engine and
 * installs that renderer; a test then drives it and checks the result codes, the recorded call
 * names and the log. The tests cover video modes and windows, frames, the sorted draw queue,
 * clearing, loading a renderer from a module and turning the audio listener. Several rely on
 * globals, such as the factory result, the listener record and the BASS function pointers, which
 * have to be put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/ModuleManager.h"
#include "core/SoundManager.h"
#include "core/StaticModule.h"
#include "core/Vector2.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Triangles.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::RecordingRenderer;

namespace
{

// The code that the test factory returns. It is global and outlives a test, so a test that sets a
// failure resets it to 0.
int g_createResult = 0;

// Registered as a module's creation function and called by LoadRenderer. On a scripted failure it
// returns before touching out, so no renderer is handed over.
int CreateTestRenderer(Renderer** out)
{
    if (g_createResult != 0)
        return g_createResult;
    *out = new RecordingRenderer;
    // Zero means success in these calls.
    return 0;
}

// Stands in for the audio library's listener calls.
struct ListenerCalls
{
    std::vector<std::string> names;
    // Both flags start as true, so finding false afterwards proves that the recorder ran and was
    // given null.
    bool positionGiven = true;
    bool velocityGiven = true;
    AudioVector front = {0, 0, 0};
    AudioVector top = {0, 0, 0};
};
// Global because the audio calls are plain function pointers with no argument through which a test
// could pass its own record.
ListenerCalls g_listener;

// Position and velocity may be null and only their presence is noted; front and top are
// dereferenced, so the caller must give both. They are copied by value because the caller's
// vectors need not outlive the call.
AudioBool QYX_AUDIO_CALL RecordSet3DPosition(const AudioVector* position, const AudioVector* velocity,
                                             const AudioVector* front, const AudioVector* top)
{
    g_listener.names.push_back("BASS_Set3DPosition");
    g_listener.positionGiven = position != nullptr;
    g_listener.velocityGiven = velocity != nullptr;
    g_listener.front = *front;
    g_listener.top = *top;
    // BASS functions return a nonzero value for success, unlike the engine's own result codes.
    return 1;
}

// BASS holds back 3D changes until Apply3D is called, so the recorded names show whether it came
// after the new orientation.
AudioBool QYX_AUDIO_CALL RecordApply3D()
{
    g_listener.names.push_back("BASS_Apply3D");
    return 1;
}

class RendererTest : public testing::Test
{
protected:
    // The engine has to be running before a renderer is installed, and a fatal failure here skips
    // the test body.
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
    }
    // Reverse order of SetUp. Tests that have already released the renderer reach this with none
    // installed, so ReleaseRenderer has to cope with that.
    void TearDown() override
    {
        ReleaseRenderer();
        EngineTerminate();
    }

    // Its 32 colour bits differ from the 16 of Windowed, which lets the recorded window arguments
    // show which mode was used.
    static VideoMode FullScreen(int32_t width, int32_t height)
    {
        VideoMode mode;
        mode.width = width;
        mode.height = height;
        mode.fullScreen = true;
        mode.colorBits = 32;
        mode.depthBits = 24;
        mode.stencilBits = 8;
        return mode;
    }

    // Leaves the other fields at their defaults, including fullScreen, which is false.
    static VideoMode Windowed()
    {
        VideoMode mode;
        mode.colorBits = 16;
        return mode;
    }

    // Fake entries: the base only queues and sorts them.
    static GeometryNode* Node(int& marker) { return reinterpret_cast<GeometryNode*>(&marker); }

    // A plain pointer that the fixture never deletes. Tests that call ReleaseRenderer themselves
    // continue with GlobalRenderer instead of this one.
    RecordingRenderer* renderer = nullptr;
};

}

// Checks the starting values, where -1 stands for no known desktop mode.
TEST_F(RendererTest, ANewRendererHasNoModesNoWindowAndNoCapabilities)
{
    EXPECT_EQ(renderer->GetVideoModeCount(), 0);
    EXPECT_EQ(renderer->GetDesktopModeIndex(), -1);
    EXPECT_EQ(renderer->GetWindow(), nullptr);
    EXPECT_EQ(renderer->GetCamera(), nullptr);
    EXPECT_EQ(renderer->GetCurrentGeometry(), nullptr);
    EXPECT_EQ(renderer->GetCurrentPass(), nullptr);
    EXPECT_FALSE(renderer->GetLetterbox());
    EXPECT_FALSE(renderer->GetMirror());
    const RendererCaps& caps = renderer->GetCaps();
    EXPECT_EQ(caps.maxSimultaneousTextures, 0);
    EXPECT_EQ(caps.maxActiveLights, 0);
    EXPECT_EQ(caps.vertexShaderLevel, SHADER_LEVEL_NONE);
    EXPECT_EQ(caps.pixelShaderLevel, SHADER_LEVEL_NONE);
    EXPECT_FALSE(caps.depthTextures);
    // The "none" shader level is 4, not 0, so capabilities that are merely zeroed would not mean
    // "no shaders".
    EXPECT_EQ(static_cast<int32_t>(SHADER_LEVEL_NONE), 4);
}

TEST_F(RendererTest, GetVideoModeAnswersNullOutsideTheList)
{
    renderer->AddMode(FullScreen(800, 600));
    renderer->AddMode(Windowed());
    // Fatal on failure, because the next line dereferences the same entry.
    ASSERT_NE(renderer->GetVideoMode(0), nullptr);
    EXPECT_EQ(renderer->GetVideoMode(0)->width, 800);
    EXPECT_FALSE(renderer->GetVideoMode(1)->fullScreen);
    EXPECT_EQ(renderer->GetVideoMode(2), nullptr);
    EXPECT_EQ(renderer->GetVideoMode(-1), nullptr);
}

// With one mode in the list, 1 is the first index past the end. Result 3 has to come before any
// window or device call is made.
TEST_F(RendererTest, OpenWindowRefusesAModeIndexOutsideTheList)
{
    renderer->AddMode(FullScreen(800, 600));
    for (int32_t index : {1, -1, 1000})
    {
        EXPECT_EQ(renderer->OpenWindow(index, String("title"), nullptr, 0, 0, 100, 100), 3) << index;
        EXPECT_EQ(renderer->GetWindow(), nullptr);
    }
    EXPECT_TRUE(renderer->calls.empty());
}

// The window and the device get different rectangles: for a full screen mode the window takes
// origin 0, 0 and the mode's 1024 by 768, while the device still receives the caller's 10, 20,
// 300, 200.
TEST_F(RendererTest, AFullScreenWindowCoversItsModeAndTheDeviceGetsTheCallersArguments)
{
    renderer->AddMode(Windowed());
    renderer->AddMode(FullScreen(1024, 768));
    int host = 0;
    ASSERT_EQ(renderer->OpenWindow(1, String("Vellmora"), &host, 10, 20, 300, 200), 0);
    ASSERT_EQ(renderer->Names(), (std::vector<std::string>{"CreateRenderWindow", "CreateDevice"}));
    const QyxTest::RendererCall& window = renderer->calls[0];
    EXPECT_EQ(window.ints, (std::vector<int32_t>{1, 32, 0, 0, 1024, 768}));
    EXPECT_EQ(window.objects[0], &host);
    EXPECT_EQ(window.text, "Vellmora");
    const QyxTest::RendererCall& device = renderer->calls[1];
    EXPECT_EQ(device.ints, (std::vector<int32_t>{1, 10, 20, 300, 200}));
    EXPECT_EQ(device.objects[0], &host);
    EXPECT_NE(renderer->GetWindow(), nullptr);

    // A windowed entry puts the window where the caller asked; the open window goes first.
    renderer->ClearCalls();
    // Opening over an open window closes that one first, device before window, and only then
    // creates the new pair.
    ASSERT_EQ(renderer->OpenWindow(0, String("Vellmora"), nullptr, 10, 20, 300, 200), 0);
    ASSERT_EQ(renderer->Names(), (std::vector<std::string>{"DestroyDevice", "DestroyRenderWindow",
                                                           "CreateRenderWindow", "CreateDevice"}));
    // Index 2, because the two destroy calls come first in the record. The second number is the
    // windowed mode's 16 colour bits, and the rectangle is the caller's own.
    EXPECT_EQ(renderer->calls[2].ints, (std::vector<int32_t>{0, 16, 10, 20, 300, 200}));
}

TEST_F(RendererTest, AWindowThatCannotBeMadeIsAnErrorAndNoDeviceIsTried)
{
    renderer->AddMode(Windowed());
    renderer->createWindowResult = 1;
    // Has to exist before the call, since it collects what is logged from here on.
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(renderer->OpenWindow(0, String("t"), nullptr, 0, 0, 64, 64), 1);
    EXPECT_EQ(renderer->Count("CreateDevice"), 0u);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Создание окна неудачно."));
}

// A failed device creation is passed on to the caller but does not undo the window, so the caller
// still has one to close.
TEST_F(RendererTest, OpenWindowAnswersWhatTheDeviceCreationAnswers)
{
    renderer->AddMode(Windowed());
    renderer->createDeviceResult = 1;
    EXPECT_EQ(renderer->OpenWindow(0, String("t"), nullptr, 0, 0, 64, 64), 1);
    // The window stays until it is closed.
    EXPECT_NE(renderer->GetWindow(), nullptr);
}

TEST_F(RendererTest, CloseWindowDestroysTheDeviceThenTheWindow)
{
    // With no window open, closing answers 3 and not 0.
    EXPECT_EQ(renderer->CloseWindow(), 3);
    renderer->AddMode(Windowed());
    ASSERT_EQ(renderer->OpenWindow(0, String("t"), nullptr, 0, 0, 64, 64), 0);
    renderer->ClearCalls();
    EXPECT_EQ(renderer->CloseWindow(), 0);
    EXPECT_EQ(renderer->Names(), (std::vector<std::string>{"DestroyDevice", "DestroyRenderWindow"}));
    EXPECT_EQ(renderer->GetWindow(), nullptr);
}

// Scripts a failure in each half of closing. When destroying the device or the window fails, the
// result is 1 and the window still counts as open.
TEST_F(RendererTest, AWindowThatCannotBeDestroyedIsAnError)
{
    renderer->AddMode(Windowed());
    ASSERT_EQ(renderer->OpenWindow(0, String("t"), nullptr, 0, 0, 64, 64), 0);
    renderer->destroyWindowResult = 1;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(renderer->CloseWindow(), 1);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Закрытие окна неудачно."));
    // Reopening fails at the close and says so.
    EXPECT_EQ(renderer->OpenWindow(0, String("t"), nullptr, 0, 0, 64, 64), 1);
    renderer->destroyWindowResult = 0;

    // The device goes first, so a failure there leaves the window in place.
    renderer->destroyDeviceResult = 1;
    EXPECT_EQ(renderer->CloseWindow(), 1);
    EXPECT_NE(renderer->GetWindow(), nullptr);
    // Cleared so that TearDown does not meet a scripted failure.
    renderer->destroyDeviceResult = 0;
}

// BeginFrame and EndFrame return what the scene calls answer: a failing EndScene gives 1, and so
// does starting a frame on a lost device.
TEST_F(RendererTest, AFrameBeginsTheSceneAndEndsByPresenting)
{
    EXPECT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(renderer->EndFrame(), 0);
    // The frame camera's projection reads the viewport.
    EXPECT_EQ(renderer->Names(),
              (std::vector<std::string>{"GetViewportWidth", "GetViewportHeight", "BeginScene", "EndScene"}));
    renderer->endSceneResult = 1;
    EXPECT_EQ(renderer->EndFrame(), 1);
    renderer->deviceLost = true;
    EXPECT_EQ(renderer->BeginFrame(), 1);
}

TEST_F(RendererTest, SortedDrawsComeNearestFirstAndTheListEmpties)
{
    // Real nodes: the end of the frame draws what is queued.
    Pointer<Triangles> far = new Triangles();
    Pointer<Triangles> near = new Triangles();
    // Queued farthest first, so the expected order can only come from sorting and not from
    // insertion.
    renderer->AddSortedDraw(far, 4.0f);
    renderer->AddSortedDraw(near, 1.0f);
    Array<SortedDraw> draws(1, 1);
    // Copies the queue, because SortDraws orders the array it is given and the renderer's own list
    // must stay filled for EndFrame.
    for (int32_t i = 0; i < renderer->GetSortedDraws().GetCount(); ++i)
        draws.Append(renderer->GetSortedDraws()[i]);
    Renderer::SortDraws(draws);
    EXPECT_EQ(draws[0].node, near.Get());
    EXPECT_EQ(draws[1].node, far.Get());

    EXPECT_EQ(renderer->EndFrame(), 0);
    EXPECT_EQ(renderer->GetSortedDraws().GetCount(), 0);
}

namespace
{

// A sorted node whose draw flushes again, the way a render-target pop inside a draw does,
// after queueing what it names.
class FlushingTriangles : public Triangles
{
public:
    FlushingTriangles(const char* name_, std::vector<std::string>& log_) : name(name_), log(log_) {}
    // Logs the name before flushing, so the log shows the order in which draws start, nested ones
    // included.
    int32_t DrawImmediate(Renderer& renderer) override
    {
        log.push_back(name);
        for (GeometryNode* node : queueWhenDrawn)
            renderer.AddSortedDraw(node, 0.0f);
        // Emptied after queueing, so a second draw of this node would not queue the same nodes
        // again.
        queueWhenDrawn.clear();
        // Bounded, so that a flush that redraws fails here instead of overflowing the stack.
        if (log.size() < 16)
            renderer.FlushSortedDraws();
        return 0;
    }
    const char* name;
    // A reference to the test's vector, which has to outlive the node. The test declares the log
    // before its pointers, so it is destroyed after them.
    std::vector<std::string>& log;
    // These pointers do not keep the nodes alive; the test holds its own Pointer to each.
    std::vector<GeometryNode*> queueWhenDrawn;
};

}

// The outer flush sorts a (1.0) before b (2.0). While a is drawn it queues inner and flushes; that
// inner flush must not see b, which still belongs to the outer one.
TEST_F(RendererTest, AFlushInsideASortedDrawSeesOnlyTheNodesQueuedSince)
{
    std::vector<std::string> log;
    Pointer<FlushingTriangles> a = new FlushingTriangles("a", log);
    Pointer<FlushingTriangles> b = new FlushingTriangles("b", log);
    Pointer<FlushingTriangles> inner = new FlushingTriangles("inner", log);
    a->queueWhenDrawn.push_back(inner);
    renderer->AddSortedDraw(b, 2.0f);
    renderer->AddSortedDraw(a, 1.0f);
    renderer->FlushSortedDraws();
    // Each node once: a's own flush draws only what a queued, then b follows.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "inner", "b"}));
    EXPECT_EQ(renderer->GetSortedDraws().GetCount(), 0);

    // The list keeps working afterwards.
    log.clear();
    renderer->AddSortedDraw(b, 1.0f);
    renderer->FlushSortedDraws();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(RendererTest, SortingKeepsEveryEntryAndOrdersRandomKeys)
{
    // A fixed seed gives the same number sequence on each run, so a failure can be repeated.
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> distance(0.0f, 100.0f);
    for (int32_t count : {0, 1, 2, 3, 17, 256})
    {
        Array<SortedDraw> draws(1, 1);
        // One more than needed, so the vector is not empty for a count of 0.
        std::vector<int> markers(static_cast<size_t>(count) + 1);
        for (int32_t i = 0; i < count; ++i)
        {
            SortedDraw draw;
            draw.node = Node(markers[static_cast<size_t>(i)]);
            // Repeated keys as well.
            draw.key = i % 5 == 0 ? 50.0f : distance(random);
            draws.Append(draw);
        }
        Renderer::SortDraws(draws);
        ASSERT_EQ(draws.GetCount(), count);
        // Ordered neighbours prove the whole list ordered. Equal keys are allowed, hence "less or
        // equal", and counts of 0 and 1 skip the loop.
        for (int32_t i = 1; i < count; ++i)
            EXPECT_LE(draws[i - 1].key, draws[i].key);
    }
}

// NaN compares false with everything, itself included, so no order can be expected. What is
// checked is that the 40 nodes all survive the sort.
TEST_F(RendererTest, KeysThatDoNotCompareStillSortInsideTheList)
{
    // NaN keys from a broken bound must not run the sort off the array (AddressSanitizer).
    Array<SortedDraw> draws(1, 1);
    std::vector<int> markers(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        SortedDraw draw;
        draw.node = Node(markers[static_cast<size_t>(i)]);
        // Every third key is NaN, 14 of the 40, and the remaining keys fall from 39 to 2, so the
        // sort has to move entries around the NaNs.
        draw.key = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(40 - i);
        draws.Append(draw);
    }
    Renderer::SortDraws(draws);
    ASSERT_EQ(draws.GetCount(), 40);
    std::vector<bool> seen(40, false);
    for (int32_t i = 0; i < 40; ++i)
    {
        // The fake node is really the address of a marker, so its distance from the first marker
        // gives back the original index. With 40 entries and 40 indices seen, none can be lost or
        // doubled.
        const int* marker = reinterpret_cast<const int*>(draws[i].node);
        seen[static_cast<size_t>(marker - markers.data())] = true;
    }
    for (bool present : seen)
        EXPECT_TRUE(present);
}

TEST_F(RendererTest, OnlyAColourClearSetsTheClearColour)
{
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
    EXPECT_EQ(renderer->GetClearColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    // Passes white along with a depth-only clear; the stored colour must stay the earlier one.
    renderer->Clear(CLEAR_DEPTH, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(renderer->GetClearColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(RendererTest, LoadRendererTakesTheRendererFromItsModule)
{
    // Removes the fixture's renderer first, so that GlobalRenderer is known to come from the
    // module.
    ReleaseRenderer();
    ASSERT_EQ(StaticModule::RegisterBuiltIn(String("TestRenderer"), String("CreateRenderer"),
                                            reinterpret_cast<ModuleSymbol>(&CreateTestRenderer)),
              0);
    Module* module = ModuleManager::FindModule(String("TestRenderer"));
    ASSERT_NE(module, nullptr);
    // Taken as a baseline, because the module may already be referenced elsewhere; what matters is
    // the change of one while the renderer lives.
    int32_t references = module->GetReferences();

    g_createResult = 0;
    ASSERT_EQ(LoadRenderer(String("TestRenderer")), 0);
    ASSERT_NE(GlobalRenderer, nullptr);
    EXPECT_EQ(GlobalRenderer->GetReferences(), 1);
    EXPECT_EQ(GlobalRenderer->GetModule(), module);
    EXPECT_EQ(module->GetReferences(), references + 1);

    EXPECT_EQ(ReleaseRenderer(), 0);
    EXPECT_EQ(GlobalRenderer, nullptr);
    // Releasing the renderer also gives back its reference to the module.
    EXPECT_EQ(module->GetReferences(), references);

    QyxTest::ScopedLogCapture log;
    g_createResult = 1;
    // The factory's own error code is passed on, and no half-made renderer is left in
    // GlobalRenderer.
    EXPECT_EQ(LoadRenderer(String("TestRenderer")), 1);
    EXPECT_EQ(GlobalRenderer, nullptr);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Создание рендерера [TestRenderer] неудачно."));
    g_createResult = 0;
}

TEST_F(RendererTest, LoadRendererNamesAMissingModuleOrFactory)
{
    ReleaseRenderer();
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(LoadRenderer(String("NoSuchRenderer")), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно загрузить библиотеку рендерера [NoSuchRenderer]."));

    // Registers the same function under another symbol name. LoadRenderer looks for
    // CreateRenderer, so the module is found but its factory is not: again result 3, but logged as
    // an error instead of a warning.
    ASSERT_EQ(StaticModule::RegisterBuiltIn(String("CodecOnly"), String("CreateCodec"),
                                            reinterpret_cast<ModuleSymbol>(&CreateTestRenderer)),
              0);
    EXPECT_EQ(LoadRenderer(String("CodecOnly")), 3);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "В модуле не найдена функция создания рендерера [CodecOnly]."));
    EXPECT_EQ(GlobalRenderer, nullptr);
}

TEST_F(RendererTest, TheFrameStartTurnsTheListenerWithTheCamera)
{
    // A quarter turn about y: the camera looks along x.
    Pointer<Camera> camera = new Camera(String("eye"));
    // A quaternion holds the sine and cosine of half the angle; for 90 degrees both are the root
    // of 0.5, about 0.7071.
    const float half = std::sqrt(0.5f);
    camera->SetLocalTransform(Transform(Vector3(1, 2, 3), Quaternion(0, half, 0, half), Vector3(1, 1, 1)));
    renderer->SetCamera(camera);

    // The real function pointers are saved here and restored straight after BeginFrame, ahead of
    // the first ASSERT, which would leave the test early and keep the recorders installed.
    AudioSet3DPositionFunction savedPosition = BASS_Set3DPosition;
    AudioApply3DFunction savedApply = BASS_Apply3D;
    BASS_Set3DPosition = &RecordSet3DPosition;
    BASS_Apply3D = &RecordApply3D;
    g_listener = ListenerCalls();
    int result = renderer->BeginFrame();
    BASS_Set3DPosition = savedPosition;
    BASS_Apply3D = savedApply;

    ASSERT_EQ(result, 0);
    EXPECT_EQ(g_listener.names, (std::vector<std::string>{"BASS_Set3DPosition", "BASS_Apply3D"}));
    // The camera stands at 1, 2, 3, yet no position is passed on. For BASS, null means leaving the
    // current value as it is, so only the orientation changes.
    EXPECT_FALSE(g_listener.positionGiven);
    EXPECT_FALSE(g_listener.velocityGiven);
    const Vector3 direction = camera->GetWorldDirection();
    const Vector3 up = camera->GetWorldUp();
    // Either sign is accepted, since the test cares that the view lies along x and not which way
    // it points.
    EXPECT_NEAR(std::fabs(direction.x), 1.0f, 1e-5f);
    // Compared exactly, because the camera's vectors should arrive without any change of sign or
    // axis.
    EXPECT_EQ(g_listener.front.x, direction.x);
    EXPECT_EQ(g_listener.front.y, direction.y);
    EXPECT_EQ(g_listener.front.z, direction.z);
    EXPECT_EQ(g_listener.top.x, up.x);
    EXPECT_EQ(g_listener.top.y, up.y);
    EXPECT_EQ(g_listener.top.z, up.z);
    renderer->EndFrame();
}
