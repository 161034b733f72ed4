/*
 * Checks the effect that draws a subtree in a film band. The effect has two passes: the first sets
 * the band's viewport when the film flag is on, the node's children are drawn, and the second puts
 * the full viewport back. ReplayingRenderer gives a pass its device object at its first draw, so
 * later frames replay the pass until SetupPasses makes it dirty. ViewportNode, attached as the
 * child, notes the viewport and aspect in force between the two passes, and the fixture's helpers
 * read the rest from the recorded calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Stream.h"
#include "core/Vector2.h"
#include "render/Pass.h"
#include "render/PostRenderEffect.h"
#include "render/Technique.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "scene/Vector3Buffer.h"
#include "tests/render/MaterialEffectFixtures.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// A recording renderer whose first draw of a pass ends its recording, as the device does:
// the pass gets its device state and is replayed afterwards.
class ReplayingRenderer : public QyxTest::RecordingRenderer
{
public:
    // A pass set up again since its recording records anew.
    void ApplyPass(Pass* pass) override
    {
        // Draw binds a device object only to a pass without a handle, so a dirty pass has to lose
        // its old one here or it would never be recorded again.
        if (pass && pass->GetHandle() && pass->IsDirty())
            ReleasePass(pass);
        QyxTest::RecordingRenderer::ApplyPass(pass);
    }
    void Draw(int32_t primitiveCount) override
    {
        QyxTest::RecordingRenderer::Draw(primitiveCount);
        Pass* pass = GetCurrentPass();
        // A pass that already has a handle is being replayed and keeps its object. For a new one
        // the binding ends the recording, and clearing the dirty flag stops ApplyPass from
        // releasing it in the next frame.
        if (pass && !pass->GetHandle())
        {
            BindResource(pass->GetId(), *pass, NewDeviceObject());
            pass->SetDirty(false);
        }
    }
};

// A child that notes the viewport and the camera's aspect it is drawn with.
class ViewportNode : public Node
{
public:
    ViewportNode() : Node(String("child")) {}
    // Never culled: only the drawing state matters here.
    void CullAndDraw(Renderer& renderer) override
    {
        widths.push_back(renderer.GetViewportWidth());
        heights.push_back(renderer.GetViewportHeight());
        const Matrix4& projection = renderer.GetCamera()->GetProjection();
        // In a perspective projection the x scale is the y scale divided by the aspect, so this
        // quotient gives back width over height, for example 1024 / 576 = 1.778.
        aspects.push_back(projection(1, 1) / projection(0, 0));
    }
    std::vector<int32_t> widths, heights;
    std::vector<float> aspects;
};

class PostRenderEffectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        // Held by the engine's global pointer; the member below is only a typed view of it, and
        // ReleaseRenderer in TearDown ends both.
        renderer = new ReplayingRenderer;
        GlobalRenderer = renderer;
        renderer->SetViewport(Vector2(0, 0), Vector2(1024, 768));
        camera = new Camera(String("eye"));
        renderer->SetCamera(camera);

        root = new SceneNode(String("film"));
        effect = new PostRenderEffect(String("letterbox"));
        root->AttachEffect(effect);
        child = new ViewportNode;
        ASSERT_EQ(root->AttachChild(child), 0);
        // SetViewport above was recorded as well; clearing it leaves the tests with just the calls
        // of their own draws.
        renderer->ClearCalls();
    }
    void TearDown() override
    {
        // After a draw the renderer's current geometry is the effect's quad, so it is unset before
        // the effect is let go. The scene pointers follow, and the renderer and the engine come
        // last.
        renderer->SetCurrentGeometry(nullptr);
        root = nullptr;
        effect = nullptr;
        child = nullptr;
        camera = nullptr;
        ReleaseRenderer();
        EngineTerminate();
    }

    // The first object of each call with the given name, in call order. A call without objects and
    // a call with a null object both give null, so the length of the result tells how many calls
    // there were.
    std::vector<const void*> ObjectsOf(const std::string& name) const
    {
        std::vector<const void*> out;
        for (const QyxTest::RendererCall& call : renderer->calls)
        {
            if (call.name == name)
                out.push_back(call.objects.empty() ? nullptr : call.objects[0]);
        }
        return out;
    }

    // The viewports set, as origin and size.
    std::vector<std::vector<float>> Viewports() const
    {
        std::vector<std::vector<float>> out;
        for (const QyxTest::RendererCall& call : renderer->calls)
        {
            if (call.name == "SetViewport")
                out.push_back(call.floats);
        }
        return out;
    }

    ReplayingRenderer* renderer = nullptr;
    Pointer<Camera> camera;
    Pointer<SceneNode> root;
    Pointer<PostRenderEffect> effect;
    Pointer<ViewportNode> child;
};

}

TEST_F(PostRenderEffectTest, AFreshEffectHasItsQuadAndOneTechniqueOfTwoPasses)
{
    EXPECT_FALSE(effect->GetFilm());
    EXPECT_EQ(effect->GetTexture(), nullptr);
    EXPECT_FLOAT_EQ(effect->GetSavedWidth(), 0.0f);
    Triangles* quad = effect->GetScreenQuad();
    ASSERT_NE(quad, nullptr);
    // Without indices the six vertices are read three at a time, as two triangles that share the
    // diagonal from (-1, -1) to (1, 1) and fill the range -1 to 1 on both axes.
    EXPECT_EQ(quad->GetIndices(), nullptr);
    ASSERT_NE(quad->GetVertices(), nullptr);
    ASSERT_EQ(quad->GetVertices()->GetQuantity(), 6);
    const Vector3* p = static_cast<Vector3Buffer*>(quad->GetVertices())->GetElements();
    const float expected[6][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(p[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(p[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(p[i].z, 0.0f);
    }
    EXPECT_EQ(effect->GetTechniqueCount(), 1);
    EXPECT_EQ(effect->GetPassCount(), 2);
}

TEST_F(PostRenderEffectTest, WithTheFilmFlagTheSubtreeIsDrawnInTheBand)
{
    // Set before the first draw, because the passes read the flag while they record.
    effect->SetFilm(true);
    root->Draw(*renderer);

    // Drawn once, in the band 1024 by 576 at (0, 96), with the band's aspect.
    ASSERT_EQ(child->widths.size(), 1u);
    EXPECT_EQ(child->widths[0], 1024);
    EXPECT_EQ(child->heights[0], 576);
    EXPECT_NEAR(child->aspects[0], 1024.0f / 576.0f, 1e-4f);
    EXPECT_TRUE(renderer->GetLetterbox());
    EXPECT_FLOAT_EQ(effect->GetSavedWidth(), 1024.0f);
    EXPECT_FLOAT_EQ(effect->GetSavedHeight(), 768.0f);
    // The band is 16:9 over the full width: 1024 * 9 / 16 = 576 high, and (768 - 576) / 2 = 96
    // from the top. The second entry is the other pass restoring the saved size.
    EXPECT_EQ(Viewports(), (std::vector<std::vector<float>>{{0, 96, 1024, 576}, {0, 0, 1024, 768}}));

    // Each pass binds the quad, unbinds stage 0 and only ends its recording.
    Triangles* quad = effect->GetScreenQuad();
    EXPECT_EQ(ObjectsOf("SetPositions"),
              (std::vector<const void*>{quad->GetVertices(), quad->GetVertices()}));
    EXPECT_EQ(ObjectsOf("SetTexture"), (std::vector<const void*>{nullptr, nullptr}));
    ASSERT_EQ(renderer->Count("Draw"), 2u);
    // A count of 0 primitives: the draw puts nothing on the screen.
    EXPECT_EQ(renderer->Find("Draw", 0)->ints[0], 0);
    EXPECT_EQ(renderer->Find("Draw", 1)->ints[0], 0);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);
    EXPECT_EQ(renderer->GetCurrentGeometry(), quad);
}

TEST_F(PostRenderEffectTest, TheBandKeepsTheSizesOfItsFirstRecording)
{
    effect->SetFilm(true);
    root->Draw(*renderer);
    renderer->ClearCalls();

    // Replayed: the recorded blocks set the viewports; nothing is measured or set again.
    renderer->SetViewport(Vector2(0, 0), Vector2(800, 600));
    // The test's own SetViewport was recorded too and would make Viewports() non-empty.
    renderer->ClearCalls();
    // Turned off by hand so that a pass recording again would show itself by turning it back on.
    renderer->SetLetterbox(false);
    root->Draw(*renderer);
    EXPECT_TRUE(Viewports().empty());
    EXPECT_FLOAT_EQ(effect->GetSavedWidth(), 1024.0f);
    EXPECT_FLOAT_EQ(effect->GetSavedHeight(), 768.0f);
    // The flag changes only while recording.
    EXPECT_FALSE(renderer->GetLetterbox());
    ASSERT_EQ(child->widths.size(), 2u);
    // The camera still follows the viewport in force.
    EXPECT_NEAR(child->aspects[1], 800.0f / 600.0f, 1e-4f);

    // Set up again, the passes record anew with the sizes of that frame.
    effect->SetupPasses();
    renderer->ClearCalls();
    root->Draw(*renderer);
    // Taken from the viewport now in force: 800 * 9 / 16 = 450, and (600 - 450) / 2 = 75.
    EXPECT_EQ(Viewports(), (std::vector<std::vector<float>>{{0, 75, 800, 450}, {0, 0, 800, 600}}));
    EXPECT_TRUE(renderer->GetLetterbox());
}

TEST_F(PostRenderEffectTest, WithoutTheFilmFlagTheFullViewportIsUsedAndTheFlagCleared)
{
    // Starts from the opposite value, so that the clearing can be seen.
    renderer->SetLetterbox(true);
    root->Draw(*renderer);
    EXPECT_FALSE(renderer->GetLetterbox());
    EXPECT_TRUE(Viewports().empty());
    ASSERT_EQ(child->widths.size(), 1u);
    EXPECT_EQ(child->heights[0], 768);
    EXPECT_NEAR(child->aspects[0], 1024.0f / 768.0f, 1e-4f);
    // Both passes still draw without the film flag, since it is the draw that ends a recording.
    EXPECT_EQ(renderer->Count("Draw"), 2u);
}

TEST_F(PostRenderEffectTest, WithoutACameraTheBandIsStillSet)
{
    renderer->SetCamera(nullptr);
    effect->SetFilm(true);
    Technique* technique = nullptr;
    // Asking for the count chooses the technique, so it has to come before GetCurrentTechnique.
    ASSERT_EQ(effect->GetPassCount(), 2);
    technique = effect->GetCurrentTechnique();
    // Applied directly rather than through a node's draw, so no child and no camera take part; the
    // two passes alone must produce both viewports.
    EXPECT_EQ(technique->ApplyPass(0), 0);
    EXPECT_EQ(technique->ApplyPass(1), 1);
    EXPECT_EQ(Viewports(), (std::vector<std::vector<float>>{{0, 96, 1024, 576}, {0, 0, 1024, 768}}));
}

TEST_F(PostRenderEffectTest, TheRecordIsTheObjectDataThenTheFilmFlag)
{
    effect->SetFilm(true);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(effect), 0);
    Record expected;
    expected.NewObject(effect->GetId(), "Qyx.PostRenderEffect", "letterbox").U8(1);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    Record stored;
    // Stores 2 rather than 1: a value other than 0 has to load as true.
    stored.NewObject(40, "Qyx.PostRenderEffect", "pr").U8(2);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(stored.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    ASSERT_TRUE(object->IsOfType(PostRenderEffect::TYPE));
    EXPECT_TRUE(static_cast<PostRenderEffect*>(object)->GetFilm());
    EXPECT_EQ(static_cast<PostRenderEffect*>(object)->GetPassCount(), 2);

    QyxTest::ScopedLogCapture log;
    Record cut;
    // The record ends right after the object data, so reading the flag byte is what fails.
    cut.NewObject(40, "Qyx.PostRenderEffect", "pr");
    in = QyxTest::ReadStream(cut.data);
    object = nullptr;
    EXPECT_NE(in->ReadObject(object), 0);
    EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить флаг фильма. ID["));
}
