/*
 * Checks how a controller draws a shadow map from the light once the scene has been updated, using
 * a renderer that records its calls. The fixture builds a viewer, a light, one caster and one
 * receiver sphere; the tests aim the light, run PostUpdate, then read the recorded calls, the
 * light's camera and the matrix left in the effect. The two fits are also called directly, so that
 * a PostUpdate result can be compared with a fit of known arguments. The last test stands outside
 * the fixture and follows a controller through the renderer's list of post updates.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/Matrix3.h"
#include "render/PostUpdateController.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/ShadowmapEffect.h"
#include "render/TextureEffect.h"
#include "scene/Image.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/SphereBoundingVolume.h"
#include "tests/render/MaterialEffectFixtures.h"
#include "tests/support/AllocationFailure.h"

using namespace Qyx;

namespace
{

// A recording renderer whose texture targets take the viewport of their image, as the
// device's do.
class TargetRenderer : public QyxTest::RecordingRenderer
{
public:
    // A push with an image saves the current size and takes the image's; a push of null gives back
    // the size saved last. With the 800 x 400 view and a 128 x 128 target the viewport reads 128 x
    // 128 between the two pushes and 800 x 400 after them, which the aspect tests depend on.
    void PushTextureTarget(Texture* texture) override
    {
        QyxTest::RecordingRenderer::PushTextureTarget(texture);
        if (texture && texture->GetImage())
        {
            // Saved before SetViewport runs, or the entry would hold the image's size and the pop
            // would restore nothing.
            saved.push_back({GetViewportWidth(), GetViewportHeight()});
            SetViewport(Vector2(0, 0), Vector2(static_cast<float>(texture->GetImage()->GetWidth()),
                                               static_cast<float>(texture->GetImage()->GetHeight())));
        }
        else if (!saved.empty())
        {
            SetViewport(Vector2(0, 0), Vector2(static_cast<float>(saved.back()[0]), static_cast<float>(saved.back()[1])));
            saved.pop_back();
        }
    }
    // One width and height for each open target, last in first out, so that nested targets unwind
    // in order.
    std::vector<std::vector<int32_t>> saved;
};

// A caster that notes the camera it is drawn with.
class CameraNode : public Node
{
public:
    CameraNode() : Node(String("caster")) {}
    // Adds one entry for each draw and draws nothing, so an empty list proves that no caster was
    // drawn and a single entry that it was drawn once.
    void CullAndDraw(Renderer& renderer) override { cameras.push_back(renderer.GetCamera()); }
    std::vector<Camera*> cameras;
};

// The viewer looks along +z with a view of aspect 2 and the receiver is a sphere of radius 2; the
// expected cosines, scales and depths in the tests are worked out from these numbers.
class ShadowmapControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = new TargetRenderer;
        GlobalRenderer = renderer;
        renderer->SetViewport(Vector2(0, 0), Vector2(800, 400));
        // The capabilities must stand before the effect is first asked for its passes: the choice
        // between shadow and fallback is made from them.
        renderer->Caps().depthTextures = true;
        renderer->Caps().vertexShaderLevel = SHADER_LEVEL_2;
        renderer->Caps().pixelShaderLevel = SHADER_LEVEL_2;
        renderer->Caps().maxSimultaneousTextures = 8;

        viewer = new Camera(String("eye"));
        viewer->SetFieldOfView(1.0f);
        viewer->SetNearDistance(1.0f);
        viewer->SetFarDistance(50.0f);
        // Looking along +z from (0, 2, -10).
        viewer->SetLocalTransform(Transform(Vector3(0, 2, -10), Quaternion(), Vector3(1, 1, 1)));
        // The tests read the viewer's world direction and view, so the local transform has to be
        // carried through an update first.
        viewer->UpdateSubtree(0.0, true);
        renderer->SetCamera(viewer);

        light = new Light(Light::DIRECTIONAL, String("sun"));
        effect = new ShadowmapEffect(String("sm"));
        effect->SetLight(light);
        caster = new CameraNode;
        effect->AddUnique(caster);
        controller = new RenderShadowmapEffectController(String("render"));
        effect->AttachController(controller);
        // One receiver, a sphere of radius 2 round (1, 0, 3).
        root = new SceneNode(String("root"));
        root->AttachEffect(effect);
        ground = new Triangles(String("ground"));
        ground->SetEffect(new TextureEffect(String("fx")));
        // The receiver goes in before GetPassCount, since that first question also gathers the
        // receivers; a child attached later would not be among them.
        ASSERT_EQ(root->AttachChild(ground), 0);
        ASSERT_EQ(effect->GetPassCount(), 2);
        // The receiver is given no vertices, so its world bound is written directly. The casts
        // here and in the tests require the bound to be a sphere.
        auto* bound = static_cast<SphereBoundingVolume*>(ground->GetWorldBound());
        bound->SetCentre(Vector3(1, 0, 3));
        bound->SetRadius(2);
    }
    void TearDown() override
    {
        // The renderer lets go of the geometry and the camera first, then the fixture's own
        // pointers are dropped, and only then do the renderer and the engine go. The scene objects
        // are thus released while both still exist.
        renderer->SetCurrentGeometry(nullptr);
        renderer->SetCamera(nullptr);
        root = nullptr;
        ground = nullptr;
        controller = nullptr;
        caster = nullptr;
        effect = nullptr;
        light = nullptr;
        viewer = nullptr;
        ReleaseRenderer();
        EngineTerminate();
    }

    // Points the light along a direction (unit) by turning its node.
    void PointLight(const Vector3& d)
    {
        // The helper axis must not be parallel to d, or the cross product is zero and cannot be
        // normalised. For d = (0, -1, 0) the z axis is taken and right becomes (1, 0, 0); with the
        // y axis it would be (0, 0, 0).
        Vector3 up = std::fabs(d.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        Vector3 right = up.Cross(d);
        right.Normalize();
        Vector3 trueUp = d.Cross(right);
        // The direction goes in as the third axis, because a node looks along its own +z. For d =
        // (0, -0.6, 0.8) the axes are (1, 0, 0), (0, 0.8, 0.6) and d.
        Matrix3 rotation(right, trueUp, d, true);
        light->SetLocalTransform(Transform(Vector3(), Quaternion(rotation), Vector3(1, 1, 1)));
        // Without the update GetWorldDirection would still give the direction of the previous
        // call.
        light->UpdateSubtree(0.0, true);
    }

    // The default tolerance of 0 asks for equal elements, which suits a matrix that is copied;
    // computed ones are given a small tolerance.
    static bool Same(const Matrix4& a, const Matrix4& b, float tolerance = 0.0f)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (std::fabs(a.m[i] - b.m[i]) > tolerance)
                return false;
        }
        return true;
    }

    // A plain pointer, unlike the others: ReleaseRenderer ends the renderer, so it must not be
    // used after TearDown.
    TargetRenderer* renderer = nullptr;
    Pointer<Camera> viewer;
    Pointer<Light> light;
    Pointer<ShadowmapEffect> effect;
    Pointer<CameraNode> caster;
    Pointer<RenderShadowmapEffectController> controller;
    Pointer<SceneNode> root;
    Pointer<Triangles> ground;
};

}

TEST_F(ShadowmapControllerTest, WithoutALightOrAMapNothingHappens)
{
    // Variant 0 has a light and no map, variant 1 keeps the map the constructor made and has no
    // light. Either one missing is enough to stop the step before its first push.
    for (int variant = 0; variant < 2; ++variant)
    {
        Pointer<ShadowmapEffect> bare = new ShadowmapEffect(String("bare"));
        if (variant == 0)
            bare->SetShadowmap(nullptr);
        bare->SetLight(variant == 0 ? light.Get() : nullptr);
        Pointer<RenderShadowmapEffectController> render = new RenderShadowmapEffectController;
        bare->AttachController(render);
        renderer->ClearCalls();
        render->PostUpdate();
        EXPECT_EQ(renderer->Count("PushTextureTarget"), 0u) << variant;
        EXPECT_EQ(renderer->Count("PushDepthTarget"), 0u) << variant;
        EXPECT_EQ(renderer->GetCamera(), viewer.Get());
    }
}

TEST_F(ShadowmapControllerTest, WithoutAColourTargetNothingIsPushed)
{
    // The colour target could not be allocated: a push of nothing would pop the target
    // beneath, and the map would be drawn over whatever is in force.
    Pointer<Texture> map = new Texture(String("map"), new Image(String(), IMAGE_FORMAT_DEPTH, 64, 64), 0);
    // Each round moves the failing allocation one further, from 0 up to 15, until SetShadowmap
    // leaves the effect without a colour target. The search spares the test from knowing which
    // allocation makes the target.
    for (int32_t fail = 0; fail < 16 && effect->GetColorTarget(); ++fail)
    {
        QyxTest::AllocationFailure failure(fail);
        effect->SetShadowmap(map);
    }
    // The map itself was taken, so the missing target alone is what stops the step.
    ASSERT_EQ(effect->GetShadowmap(), map.Get());
    ASSERT_EQ(effect->GetColorTarget(), nullptr);
    renderer->ClearCalls();
    controller->PostUpdate();
    EXPECT_EQ(renderer->Count("PushTextureTarget"), 0u);
    EXPECT_EQ(renderer->Count("PushDepthTarget"), 0u);
    EXPECT_TRUE(caster->cameras.empty());
    EXPECT_EQ(renderer->GetCamera(), viewer.Get());
}

TEST_F(ShadowmapControllerTest, TheMapIsRenderedFromTheLightAndEverythingPutBack)
{
    PointLight(Vector3(0, -0.6f, 0.8f));
    // Two different values, so that biases passed in the wrong order would show.
    effect->SetDepthBias(4.0f);
    effect->SetSlopeScaleBias(2.0f);
    renderer->ClearCalls();
    controller->PostUpdate();
    std::vector<std::string> order;
    for (const QyxTest::RendererCall& call : renderer->calls)
    {
        // A push of null is a pop and gets the suffix \" null\"; a call recorded without objects,
        // such as Clear, keeps its plain name.
        if (call.name == "PushTextureTarget" || call.name == "PushDepthTarget" || call.name == "Clear")
            order.push_back(call.name + (call.objects.empty() || call.objects[0] ? "" : " null"));
    }
    // The targets come off in the reverse of the order they went on, and the clear falls between,
    // when both are in force.
    EXPECT_EQ(order, (std::vector<std::string>{"PushTextureTarget", "PushDepthTarget", "Clear",
                                               "PushDepthTarget null", "PushTextureTarget null"}));
    EXPECT_EQ(renderer->Find("PushTextureTarget")->objects[0], effect->GetColorTarget());
    EXPECT_EQ(renderer->Find("PushDepthTarget")->objects[0], effect->GetShadowmap());
    EXPECT_EQ(renderer->Find("PushDepthTarget")->floats, (std::vector<float>{4.0f, 2.0f}));
    // The pop of the depth target carries a depth bias of 0 and a slope scale of 1, so the 4 and 2
    // of the map do not stay on for the scene.
    EXPECT_EQ(renderer->Find("PushDepthTarget", 1)->floats, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(renderer->Find("Clear")->ints[0], CLEAR_DEPTH);
    // The casters were drawn from the light; the viewer is current again.
    ASSERT_EQ(caster->cameras.size(), 1u);
    EXPECT_EQ(caster->cameras[0], controller->GetLightCamera());
    EXPECT_EQ(renderer->GetCamera(), viewer.Get());

    // The receiver bound was recomputed, and the matrix maps its centre into the middle of
    // the map, half a texel off.
    EXPECT_NEAR(effect->GetReceiverBound().GetRadius(), 2.0f, 0.0001f);
    Camera* lightCamera = controller->GetLightCamera();
    EXPECT_TRUE(Same(lightCamera->GetViewProjection(), lightCamera->GetView() * lightCamera->GetProjection()));
    // The receiver's centre would land at 0.5 exactly; half a texel of the 128 wide map adds
    // 0.0039, giving about 0.5039 on both axes. For the depth, r = 2 gives 1.9 / 3.9, about 0.487.
    Vector3 centre = effect->GetTextureProjection().TransformPoint(Vector3(1, 0, 3));
    EXPECT_NEAR(centre.x, 0.5f + 0.5f / 128, 0.0001f);
    EXPECT_NEAR(centre.y, 0.5f + 0.5f / 128, 0.0001f);
    // Depth: the eye stands r before the centre, the range is 0.1 to 2 r.
    EXPECT_NEAR(centre.z, (2.0f - 0.1f) / (4.0f - 0.1f), 0.0001f);
}

TEST_F(ShadowmapControllerTest, WithoutAnyReceiverBoundTheFitIsTinyButFinite)
{
    // This effect is attached to no node and has gathered no receivers, so nothing can replace its
    // first radius. That radius is 2 to the power -126, whose reciprocal is still a finite float.
    Pointer<ShadowmapEffect> lonely = new ShadowmapEffect(String("lonely"));
    lonely->SetLight(light);
    Pointer<RenderShadowmapEffectController> render = new RenderShadowmapEffectController;
    lonely->AttachController(render);
    PointLight(Vector3(0, -0.6f, 0.8f));
    render->PostUpdate();
    EXPECT_EQ(lonely->GetReceiverBound().GetRadius(), ShadowmapEffect::INITIAL_RECEIVER_RADIUS);
    for (float value : lonely->GetTextureProjection().m)
        EXPECT_TRUE(std::isfinite(value)) << value;
}

TEST_F(ShadowmapControllerTest, TheUniformFitFramesTheReceiverSphere)
{
    SphereBoundingVolume bound;
    bound.SetCentre(Vector3(1, 2, 3));
    bound.SetRadius(2);
    Matrix4 view(true), projection(true);
    RenderShadowmapEffectController::FitUniform(Vector3(0, 0, 1), bound, view, projection);
    // The eye stands r before the centre against the light: (1, 2, 3) - 2 * (0, 0, 1) = (1, 2, 1),
    // and the last row of the view is its negative.
    EXPECT_TRUE(Same(view, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -1, 1)));
    // The sides scale by 1 / r = 0.5. Depth runs from 0.1 to 2 r = 4, a range of 3.9, hence the
    // scale 1 / 3.9 and the offset -0.1 / 3.9.
    EXPECT_TRUE(Same(projection, Matrix4(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1 / 3.9f, 0, 0, 0, -0.1f / 3.9f, 1),
                     0.000001f));
    // The sphere's rim points land on the clip box's sides.
    Matrix4 vp = view * projection;
    EXPECT_NEAR(vp.TransformPoint(Vector3(3, 2, 3)).x, 1.0f, 0.00001f);
    EXPECT_NEAR(vp.TransformPoint(Vector3(1, 0, 3)).y, -1.0f, 0.00001f);

    // A light straight down still gets a usable view.
    RenderShadowmapEffectController::FitUniform(Vector3(0, -1, 0), bound, view, projection);
    Vector3 below = (view * projection).TransformPoint(Vector3(2, 2, 3));
    EXPECT_TRUE(std::isfinite(below.x) && std::isfinite(below.y));
    // The point lies 1 to the side of the centre, which the scale of 0.5 turns into 0.5. Whether
    // that shows in x or in y depends on the up axis the fit picks, so the sum of both is checked.
    EXPECT_NEAR(std::fabs(below.x) + std::fabs(below.y), 0.5f, 0.00001f);
}

TEST_F(ShadowmapControllerTest, TheWarpIsUsedOnlyWhenAskedAndTheLightIsAcrossTheView)
{
    struct Row
    {
        const char* what;
        bool warp;
        Vector3 light;
        float threshold;
        bool perspective;
    };
    const float s = std::sqrt(0.5f);
    // The viewer looks along +z, so the cosine is the light's z: about 0.707 in the first two
    // rows, 0.995 and -0.995 in the others. Its size without the sign is compared with 0.95, so a
    // light from either end turns the warp off.
    const Row rows[] = {
        {"warp off", false, Vector3(0, -s, s), 0.95f, false},
        {"across the view", true, Vector3(0, -s, s), 0.95f, true},
        {"along the view", true, Vector3(0, -0.1f, std::sqrt(0.99f)), 0.95f, false},
        {"against the view", true, Vector3(0, -0.1f, -std::sqrt(0.99f)), 0.95f, false},
    };
    for (const Row& row : rows)
    {
        PointLight(row.light);
        effect->SetWarp(row.warp);
        effect->SetCosineThreshold(row.threshold);
        controller->PostUpdate();
        // The perspective fit gives the light's camera the viewer's own view, while the uniform
        // fit builds one from the light; equal views therefore tell which fit ran.
        bool perspective = Same(controller->GetLightCamera()->GetView(), viewer->GetView());
        EXPECT_EQ(perspective, row.perspective) << row.what;
    }
    // At exactly the threshold the warp is used.
    PointLight(Vector3(0, -s, s));
    effect->SetWarp(true);
    // The threshold is computed from the same directions the controller reads, because a typed
    // 0.7071 could fall on either side after rounding.
    effect->SetCosineThreshold(std::fabs(light->GetWorldDirection().Dot(viewer->GetWorldDirection())));
    controller->PostUpdate();
    EXPECT_TRUE(Same(controller->GetLightCamera()->GetView(), viewer->GetView()));
}

TEST_F(ShadowmapControllerTest, TheWarpTakesTheViewersAspectNotTheMaps)
{
    PointLight(Vector3(0, -std::sqrt(0.5f), std::sqrt(0.5f)));
    effect->SetWarp(true);
    controller->PostUpdate();
    // The map's target had 128 x 128 while the fit ran; the viewer's viewport is 800 x 400.
    const float c = light->GetWorldDirection().Dot(viewer->GetWorldDirection());
    Matrix4 view(true), wide(true), square(true);
    RenderShadowmapEffectController::FitPerspective(*viewer, 2.0f, light->GetWorldDirection(), c, 2.0f, view, wide);
    RenderShadowmapEffectController::FitPerspective(*viewer, 1.0f, light->GetWorldDirection(), c, 2.0f, view, square);
    // Aspects 2 and 1 must give clearly different projections, or the next check would pass
    // whichever of them was used.
    ASSERT_FALSE(Same(wide, square, 0.001f));
    EXPECT_TRUE(Same(controller->GetLightCamera()->GetProjection(), wide, 0.00001f));
    EXPECT_EQ(renderer->GetViewportWidth(), 800);
}

TEST_F(ShadowmapControllerTest, TheLetterboxWarpTakesTheFilmFramesAspect)
{
    // The band of the letterbox is set only when the scene draws, after this step: the fit
    // must still see the picture that is drawn, 800 x 300 of the 800 x 400 viewport.
    PointLight(Vector3(0, -std::sqrt(0.5f), std::sqrt(0.5f)));
    effect->SetWarp(true);
    renderer->SetLetterbox(true);
    controller->PostUpdate();
    // Switched off only after PostUpdate, which has to see the flag while it fits. The expected
    // aspect is 800 / 300, about 2.67, against 2 for the whole viewport.
    renderer->SetLetterbox(false);
    const float c = light->GetWorldDirection().Dot(viewer->GetWorldDirection());
    Matrix4 view(true), band(true), full(true);
    RenderShadowmapEffectController::FitPerspective(*viewer, 800.0f / 300.0f, light->GetWorldDirection(), c, 2.0f,
                                                    view, band);
    RenderShadowmapEffectController::FitPerspective(*viewer, 2.0f, light->GetWorldDirection(), c, 2.0f, view, full);
    ASSERT_FALSE(Same(band, full, 0.001f));
    EXPECT_TRUE(Same(controller->GetLightCamera()->GetProjection(), band, 0.00001f));
    EXPECT_EQ(renderer->GetViewportHeight(), 400);
}

TEST_F(ShadowmapControllerTest, DegenerateFitsStayFinite)
{
    struct Row
    {
        const char* what;
        float radius;
        bool warp;
        float threshold;
        Vector3 light;
    };
    const float s = std::sqrt(0.5f);
    // The first two rows give the bound nothing to merge. In the last two a threshold of 1 or more
    // no longer keeps the warp off when the light is parallel to the view, so the perspective fit
    // has to cope with a cosine of about 1 or -1.
    const Row rows[] = {
        {"a receiver of radius 0", 0.0f, false, 0.95f, Vector3(0, -s, s)},
        {"a receiver of negative radius", -1.0f, false, 0.95f, Vector3(0, -s, s)},
        {"a threshold of 1, the light along the view", 2.0f, true, 1.0f, Vector3(0, 0, 1)},
        {"a threshold of 2, the light against the view", 2.0f, true, 2.0f, Vector3(0, 0, -1)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        auto* bound = static_cast<SphereBoundingVolume*>(ground->GetWorldBound());
        bound->SetRadius(row.radius);
        PointLight(row.light);
        effect->SetWarp(row.warp);
        effect->SetCosineThreshold(row.threshold);
        // Read before the step in each row, as an earlier row may have changed the bound.
        const float before = effect->GetReceiverBound().GetRadius();
        controller->PostUpdate();
        // No usable receiver: the bound keeps its value.
        if (row.radius <= 0.0f)
        {
            EXPECT_EQ(effect->GetReceiverBound().GetRadius(), before);
        }
        for (float value : controller->GetLightCamera()->GetViewProjection().m)
            EXPECT_TRUE(std::isfinite(value)) << value;
        for (float value : effect->GetTextureProjection().m)
            EXPECT_TRUE(std::isfinite(value)) << value;
    }
}

TEST_F(ShadowmapControllerTest, TheWarpKeepsTheViewersFrustumInsideTheMap)
{
    // The last component makes the direction a unit vector: 0.09 + 0.64 + 0.27 = 1.
    PointLight(Vector3(0.3f, -0.8f, std::sqrt(1 - 0.09f - 0.64f)));
    const float c = light->GetWorldDirection().Dot(viewer->GetWorldDirection());
    Matrix4 view(true), projection(true);
    RenderShadowmapEffectController::FitPerspective(*viewer, 2.0f, light->GetWorldDirection(), c, 2.0f, view,
                                                    projection);
    // Points of the viewer's frustum, given in its view space, land inside the clip box.
    Matrix4 inverseView = viewer->GetView().Inverse();
    const float points[][3] = {{0, 0, 1}, {0, 0, 50}, {10, 5, 20}, {-40, -20, 49}, {0.5f, 0.2f, 1.2f}};
    for (const auto& p : points)
    {
        // The fitted matrices start from world space, so the points are first taken out of the
        // viewer's space.
        Vector3 world = inverseView.TransformPoint(Vector3(p[0], p[1], p[2]));
        Vector3 clip = (view * projection).TransformPoint(world);
        EXPECT_LE(std::fabs(clip.x), 1.0001f) << p[2];
        EXPECT_LE(std::fabs(clip.y), 1.0001f) << p[2];
        // Depth in the clip box runs from 0 to 1, while x and y run from -1 to 1; the extra 0.0001
        // allows for rounding.
        EXPECT_GE(clip.z, -0.0001f) << p[2];
        EXPECT_LE(clip.z, 1.0001f) << p[2];
    }
}

TEST(PostUpdateRemoval, AControllerDestroyedBeforeTheFrameLeavesNoEntry)
{
    ASSERT_EQ(EngineInitialize(), 0);
    QyxTest::RecordingRenderer* renderer = QyxTest::InstallRecordingRenderer();
    {
        // Update puts the controller on the renderer's list, and the end of this block destroys it
        // while the list is still waiting for the next frame.
        Pointer<RenderShadowmapEffectController> gone = new RenderShadowmapEffectController;
        gone->Update(0.1);
        ASSERT_EQ(renderer->GetPostUpdates().GetCount(), 1);
    }
    Pointer<RenderShadowmapEffectController> kept = new RenderShadowmapEffectController;
    kept->Update(0.1);
    int32_t live = 0;
    // Only entries that are not null are counted, so the test holds whether a removed controller
    // leaves an empty slot or none.
    for (int32_t i = 0; i < renderer->GetPostUpdates().GetCount(); ++i)
        live += renderer->GetPostUpdates()[i] != nullptr;
    EXPECT_EQ(live, 1);
    // The frame start runs what is left; the destroyed one is not touched.
    EXPECT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 0);
    // Released by hand, since the local pointer would otherwise outlive the renderer and the
    // engine.
    kept = nullptr;
    ReleaseRenderer();
    EngineTerminate();
}
