/*
 * Checks a water effect with its own reflection texture and the controller that fills this texture
 * each frame. Updating the effect updates the texture, whose controller enrols for the next
 * BeginFrame; there it mirrors the camera in the water plane, draws its nodes into the texture and
 * restores the camera, and the water pass later binds the result on stage 1. The first tests cover
 * the effect: its technique, shader constants and stored record. ReflectionStepTest then runs the
 * controller with a known camera, and the last tests check its matrices by sending points through
 * them. Matrices apply to row vectors, so products read left to right.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/FactoryTable.h"
#include "core/Vector4.h"
#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/ShaderPrograms.h"
#include "render/TextureEffect.h"
#include "scene/Image.h"
#include "scene/SceneNode.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// A node that notes, at each draw, the renderer's mirror flag and the camera's matrices.
class WitnessNode : public Node
{
public:
    explicit WitnessNode(const char* name) : Node(String(name)) {}
    void Draw(Renderer& renderer) override
    {
        mirrored.push_back(renderer.GetMirror());
        Camera* camera = renderer.GetCamera();
        // Without a camera only the mirror flag is noted, so the vectors are of equal length only
        // if a camera was set at each draw.
        if (camera)
        {
            views.push_back(camera->GetView());
            projections.push_back(camera->GetProjection());
        }
    }
    // One entry per draw, so comparing with a one-element vector also proves that the node was
    // drawn exactly once.
    std::vector<bool> mirrored;
    std::vector<Matrix4> views;
    std::vector<Matrix4> projections;
};

const char* PassKind(Pass* pass)
{
    // The first cast that succeeds decides. A null pass fails all of them and gives "other", so it
    // shows up as a wrong name rather than a crash.
    return dynamic_cast<ReflectiveWaterPass*>(pass)       ? "water"
           : dynamic_cast<TextureEffectShaderPass*>(pass) ? "texture shader"
           : dynamic_cast<TextureEffectFixedPass*>(pass)  ? "texture fixed"
                                                          : "other";
}

// Turns a matrix into a vector so that EXPECT_EQ compares all 16 elements exactly and prints them
// when they differ.
std::vector<float> Floats(const Matrix4& m)
{
    return std::vector<float>(m.m, m.m + 16);
}

RenderScreenspaceReflectTextureController* ControllerOf(Texture* texture)
{
    // The count is checked before index 0 is read. Null stands for no texture, no controller, or a
    // first controller of another class.
    if (!texture || texture->GetControllerCount() < 1)
        return nullptr;
    return dynamic_cast<RenderScreenspaceReflectTextureController*>(texture->GetController(0));
}

class ReflectiveWaterTest : public QyxTest::MaterialEffectTest
{
protected:
    // Puts a water effect with easily recognised values on the fixture's node: a colour with four
    // different components, its own normal map, and texture coordinate set 3, which the pass must
    // then pick.
    ReflectiveQuietFlatWaterEffect* Attach()
    {
        effect = new ReflectiveQuietFlatWaterEffect(String("water"));
        effect->color = ColorRGBA(1, 0.5f, 0.25f, 0.75f);
        normalmap = new Texture;
        effect->SetNormalmap(normalmap);
        effect->SetNormalmapTexCoordSet(3);
        node->SetEffect(effect);
        // Chooses the technique now, so that a test can go straight to drawing or to
        // GetCurrentTechnique.
        effect->GetPassCount();
        return effect;
    }
    void TearDown() override
    {
        // Both references are dropped before the base fixture tears down.
        effect = nullptr;
        normalmap = nullptr;
        MaterialEffectTest::TearDown();
    }

    Pointer<ReflectiveQuietFlatWaterEffect> effect;
    Pointer<Texture> normalmap;
};

}

TEST_F(ReflectiveWaterTest, TheClassDerivesFromTextureEffectAndIsMadeByTheFactory)
{
    EXPECT_EQ(std::string(ReflectiveQuietFlatWaterEffect::TYPE.GetName().GetText()), "Qyx.ReflectiveQuietFlatWaterEffect");
    EXPECT_TRUE(ReflectiveQuietFlatWaterEffect::TYPE.DerivesFrom(TextureEffect::TYPE));
    // It has a normal map of its own and is no NormalmapTextureEffect, so code that looks for that
    // class will not find it.
    EXPECT_FALSE(ReflectiveQuietFlatWaterEffect::TYPE.DerivesFrom(NormalmapTextureEffect::TYPE));

    CreateFunction* create = GetFactoryTable().Find(String("Qyx.ReflectiveQuietFlatWaterEffect"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    ASSERT_EQ((*create)(&made), 0);
    Pointer<Object> held = made;
    EXPECT_EQ(std::string(made->GetName().GetText()), "");
    EXPECT_TRUE(made->IsOfType(ReflectiveQuietFlatWaterEffect::TYPE));
}

TEST_F(ReflectiveWaterTest, ANewEffectOwnsItsReflectionTargetAndController)
{
    Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect;
    // These defaults are the values the later tests calculate with; waveSpeed is a quarter turn,
    // pi / 2, per second.
    EXPECT_EQ(water->waveScale, Vector2(1.0f, 1.0f));
    EXPECT_EQ(water->waveAmplitude, 0.2f);
    EXPECT_EQ(water->waveSpeed, 1.5707964f);
    EXPECT_EQ(water->distortion, 0.3f);
    // Its own technique, then TextureEffect's list.
    EXPECT_EQ(water->GetTechniqueCount(), 5);

    Texture* target = water->GetReflectionTexture();
    ASSERT_NE(target, nullptr);
    // The name contains the texture's id, which keeps the targets of several water effects apart
    // when they are looked up by name, as below.
    EXPECT_EQ(std::string(target->GetName().GetText()), "Texture " + std::to_string(target->GetId()));
    ASSERT_NE(target->GetImage(), nullptr);
    EXPECT_EQ(target->GetImage()->GetWidth(), 512);
    EXPECT_EQ(target->GetImage()->GetHeight(), 256);
    EXPECT_EQ(target->GetImage()->GetFormat(), IMAGE_FORMAT_RGBA);
    EXPECT_EQ(std::string(target->GetImage()->GetName().GetText()), "");
    RenderScreenspaceReflectTextureController* controller = ControllerOf(target);
    ASSERT_NE(controller, nullptr);
    // The controller draws into the object it is attached to, so the attachment is what ties it to
    // this texture.
    EXPECT_EQ(controller->GetControlledObject(), target);
    // Nothing is reflected until nodes are added, and without a plane node the water lies at
    // height 0.
    EXPECT_EQ(controller->GetObjectCount(), 0);
    EXPECT_EQ(controller->GetPlaneNode(), nullptr);
    EXPECT_EQ(water->FindObjectByName(target->GetName()), target);

    // The effect's update reaches the controller, which enrols for the next frame.
    water->Update(0.25);
    // One entry, although the test touched only the effect: the update passes from the effect to
    // its texture and on to the controller.
    ASSERT_EQ(renderer->GetPostUpdates().GetCount(), 1);
    EXPECT_EQ(renderer->GetPostUpdates()[0], controller);
    EXPECT_FLOAT_EQ(water->GetTime(), 0.25f);
}

TEST_F(ReflectiveWaterTest, TheWaterTechniqueNeedsVersionTwoProgramsOnBothSides)
{
    struct Case
    {
        ShaderLevel vertex;
        ShaderLevel pixel;
        int32_t textures;
        const char* pass;
    };
    // The weaker side decides. With one side at level 1 the effect falls back to TextureEffect's
    // shader pass, and with no programs at all to its fixed pass.
    const Case cases[] = {{SHADER_LEVEL_2, SHADER_LEVEL_2, 8, "water"},
                          {SHADER_LEVEL_3, SHADER_LEVEL_3, 8, "water"},
                          {SHADER_LEVEL_3, SHADER_LEVEL_2, 8, "water"},
                          {SHADER_LEVEL_1, SHADER_LEVEL_2, 8, "texture shader"},
                          {SHADER_LEVEL_2, SHADER_LEVEL_1, 8, "texture shader"},
                          {SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 8, "texture fixed"}};
    for (const Case& c : cases)
    {
        SetLevels(c.vertex, c.pixel, c.textures);
        // The levels are set first and each case makes a new effect, because the technique is
        // chosen once, at GetPassCount.
        Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect;
        ASSERT_EQ(water->GetPassCount(), 1);
        EXPECT_STREQ(PassKind(water->GetCurrentTechnique()->GetPass(0)), c.pass) << c.vertex << " " << c.pixel;
    }
}

TEST_F(ReflectiveWaterTest, ThePassBindsTheNormalMapTheReflectionAndTheirConstants)
{
    Attach();
    // Two different values, neither the default 1, so that swapped or missing components show in
    // register 10.
    effect->waveScale = Vector2(2.0f, 3.0f);
    renderer->ClearCalls();
    node->Draw(*renderer);
    // The full order of calls for one draw. The six SetVertexShaderConstants calls fill, in turn,
    // the registers starting at 0, 4, 8, 9, 10 and 11, which are checked one by one below.
    const std::vector<std::string> expected = {
        "ApplyPass", "SetPositions", "SetIndices", "SetTexCoords", "SetTexture", "SetTexture", "SetVertexShader",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants", "SetPixelShader",
        "SetPixelShaderConstants", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    const QyxTest::RendererCall* coords = renderer->Find("SetTexCoords");
    // coords3 matches set 3 chosen in Attach; another set here would mean that the normal map's
    // set number is ignored.
    EXPECT_EQ(coords->objects[0], coords3.Get());
    EXPECT_EQ(coords->ints[0], 1);
    EXPECT_EQ(renderer->Find("SetTexture", 0)->objects[0], normalmap.Get());
    EXPECT_EQ(renderer->Find("SetTexture", 0)->ints[0], 0);
    // The normal map is on stage 0 and the reflection on stage 1; the clamp states further down
    // belong to this second stage.
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], effect->GetReflectionTexture());
    EXPECT_EQ(renderer->Find("SetTexture", 1)->ints[0], 1);
    // Each matrix takes four registers, 0 to 3 and 4 to 7, which is why the colour comes at 8.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), WorldViewProjection());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 4), WorldView());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{1, 0.5f, 0.25f, 0.75f}));
    // The camera at the origin seen from the node moved by (1, 2, 3).
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{-1, -2, -3, 1}));
    // Effect time 0: the copies sit at (0, -amplitude) and (0, +amplitude).
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10), (std::vector<float>{2, 3, 0, 0.2f}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 11), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    EXPECT_EQ(renderer->Find("SetPixelShaderConstants")->ints[0], 0);
    // The pixel side gets the distortion, still at its default 0.3, as the first value of register
    // 0.
    EXPECT_EQ(renderer->Find("SetPixelShaderConstants")->floats[0], 0.3f);

    auto* pass = dynamic_cast<ReflectiveWaterPass*>(effect->GetCurrentTechnique()->GetPass(0));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), ReflectiveWaterVS);
    EXPECT_EQ(pass->GetPixelShader()->GetProgramText(), ReflectiveWaterPS);
    // With clamping, a lookup pushed past the border of the reflection repeats the edge texel
    // instead of wrapping round to the opposite side.
    EXPECT_EQ(pass->GetRenderStateBlock()->stages[1].addressU, ADDRESS_CLAMP);
    EXPECT_EQ(pass->GetRenderStateBlock()->stages[1].addressV, ADDRESS_CLAMP);

    // A second later the copies have turned by the wave speed.
    effect->Update(1.0);
    renderer->ClearCalls();
    node->Draw(*renderer);
    const std::vector<float> wave = QyxTest::ConstantAt(*renderer, 10);
    ASSERT_EQ(wave.size(), 4u);
    // The angle is 1.5707964 * 1.0, a quarter turn, so the pair moves from (0, 0.2) to about (0.2,
    // 0). The tolerance covers the cosine, which is not exactly 0 in float.
    EXPECT_NEAR(wave[2], 0.2f * std::sin(1.5707964f), 0.00001f);
    EXPECT_NEAR(wave[3], 0.2f * std::cos(1.5707964f), 0.00001f);
}

TEST_F(ReflectiveWaterTest, ProgramTablesHoldTheWaterProgramsAtVersionTwoAndThreeOnly)
{
    // The tables have three rows of three entries, addressed as row * 3 + level. Entries 0, 3 and
    // 6 must be null and the other six hold the same program, so a row makes no difference to the
    // water.
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(ReflectiveQuietFlatWaterEffect::VertexProgramTable[row * 3], nullptr);
        EXPECT_EQ(ReflectiveQuietFlatWaterEffect::PixelProgramTable[row * 3], nullptr);
        for (int level = 1; level < 3; ++level)
        {
            EXPECT_EQ(ReflectiveQuietFlatWaterEffect::VertexProgramTable[row * 3 + level], ReflectiveWaterVS);
            EXPECT_EQ(ReflectiveQuietFlatWaterEffect::PixelProgramTable[row * 3 + level], ReflectiveWaterPS);
        }
    }
}

TEST_F(ReflectiveWaterTest, TheRecordFollowsTheNormalMapPartAndLoadsBack)
{
    Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect(String("w"));
    // All five values are exact in binary, so they can be compared with EXPECT_EQ after the round
    // trip. They also differ from the defaults, so a field that was not read would be noticed.
    water->waveScale = Vector2(4.0f, 0.5f);
    water->waveAmplitude = 0.125f;
    water->waveSpeed = 2.0f;
    water->distortion = 0.0625f;
    Texture* target = water->GetReflectionTexture();
    Pointer<SceneNode> plane = new SceneNode(String("plane"));
    // The controller's plane and list are filled too, to show that the texture's record carries
    // its controller with it.
    ControllerOf(target)->SetPlaneNode(plane);
    ControllerOf(target)->AddUnique(plane);
    Stream out(0, 4096);
    ASSERT_EQ(out.WriteObject(water), 0);
    const std::vector<uint8_t> bytes = QyxTest::Written(out);

    // The effect's own fields close the record, after the reflection texture's whole record.
    Record tail;
    // Five floats, 20 bytes: scale x and y, amplitude, speed and distortion. They are compared
    // with the last 20 bytes of the record.
    tail.F32(4.0f).F32(0.5f).F32(0.125f).F32(2.0f).F32(0.0625f);
    ASSERT_GT(bytes.size(), tail.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail.data.size()), bytes.end()), tail.data);
    // The start: the effect's link, the GeometryNodeEffect part, colour, no texture, set 0,
    // no normal map, set 0, then the reflection texture introduced by its own link.
    Record head;
    head.NewObject(water->GetId(), "Qyx.ReflectiveQuietFlatWaterEffect", "w").DefaultGeometryEffect();
    head.Color(1, 1, 1, 1).I32(-1).I32(0).I32(-1).I32(0).I32(target->GetId()).Text("Qyx.Texture");
    ASSERT_GT(bytes.size(), head.data.size());
    // Compares just as many leading bytes as head holds; the texture's own data in the middle is
    // checked through loading instead.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.data.size())), head.data);

    std::unique_ptr<Stream> in = QyxTest::ReadStream(bytes);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    ASSERT_TRUE(object->IsOfType(ReflectiveQuietFlatWaterEffect::TYPE));
    auto* loaded = static_cast<ReflectiveQuietFlatWaterEffect*>(object);
    EXPECT_EQ(loaded->waveScale, Vector2(4.0f, 0.5f));
    EXPECT_EQ(loaded->waveAmplitude, 0.125f);
    EXPECT_EQ(loaded->waveSpeed, 2.0f);
    EXPECT_EQ(loaded->distortion, 0.0625f);
    // The stored target replaces the one the constructor made, and brings its controller.
    Texture* loadedTarget = loaded->GetReflectionTexture();
    ASSERT_NE(loadedTarget, nullptr);
    EXPECT_EQ(std::string(loadedTarget->GetName().GetText()), std::string(target->GetName().GetText()));
    // Exactly one: the stored controller arrives with the stored texture and is not added to one
    // made by the constructor.
    ASSERT_EQ(loadedTarget->GetControllerCount(), 1);
    RenderScreenspaceReflectTextureController* controller = ControllerOf(loadedTarget);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetPlaneNode(), nullptr);
    EXPECT_EQ(std::string(controller->GetPlaneNode()->GetName().GetText()), "plane");
    EXPECT_EQ(controller->GetObjectCount(), 1);

    // Saved again, the loaded effect writes the same bytes but for the ids.
    Stream again(0, 4096);
    ASSERT_EQ(again.WriteObject(loaded), 0);
    // Only the length is compared, because the loaded objects may carry other ids than the first
    // ones.
    EXPECT_EQ(QyxTest::Written(again).size(), bytes.size());
}

TEST_F(ReflectiveWaterTest, AFailedRecordNamesTheFieldThatFailed)
{
    // The record up to the reflection link.
    Record head;
    // Valid data for all that comes before the reflection link. Each case copies this record and
    // appends its own ending, so the cases do not affect each other.
    head.NewObject(3, "Qyx.ReflectiveQuietFlatWaterEffect", "w").DefaultGeometryEffect();
    head.Color(1, 1, 1, 1).I32(-1).I32(0).I32(-1).I32(0);
    // In the first case the link leads to a readable object of another class. In the second the
    // link is null, which is allowed, but only three of the five floats follow, so the failure is
    // reported for the effect's values.
    const struct
    {
        const char* what;
        Record bytes;
        const char* message;
    } cases[] = {
        {"reflection of another class",
         Record(head).NewObject(4, "Qyx.RenderShadowmapEffectController", "c").U8(1),
         "Невозможно загрузить карту отражения. ID["},
        {"values cut short", Record(head).I32(-1).F32(1.0f).F32(1.0f).F32(0.2f),
         "Невозможно загрузить данные эффекта. Имя[w] ID["},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QyxTest::ExpectRefused(c.bytes.data, c.message);
    }

    // A complete record with no reflection texture loads, and the effect then has none.
    std::unique_ptr<Stream> in =
        QyxTest::ReadStream(Record(head).I32(-1).F32(1.0f).F32(1.0f).F32(0.2f).F32(1.5f).F32(0.3f).data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    // The null link replaces the texture the constructor made, so code that uses a loaded effect
    // has to expect null here.
    EXPECT_EQ(static_cast<ReflectiveQuietFlatWaterEffect*>(object)->GetReflectionTexture(), nullptr);
}

// The reflection step on the recording renderer.
class ReflectionStepTest : public QyxTest::MaterialEffectTest
{
protected:
    void SetUp() override
    {
        MaterialEffectTest::SetUp();
        // The same size and format as the target a water effect makes for itself, but built by
        // hand so that the controller can be tested without the effect.
        target = new Texture(String("reflection"), new Image(String(""), IMAGE_FORMAT_RGBA, 512, 256), 0);
        controller = new RenderScreenspaceReflectTextureController(String("reflect"));
        ASSERT_EQ(target->AttachController(controller), 0);
        // A camera at (0, 3, -10) looking along +z, with a real projection.
        eye = new Camera(String("viewer"));
        eye->SetLocalTransform(Transform(Vector3(0, 3, -10), Quaternion(), Vector3(1, 1, 1)));
        // The camera hangs under no node, so it is updated by hand; this carries the local
        // position into its world transform and matrices before the renderer gets it.
        eye->UpdateSubtree(0.0, true);
        renderer->SetCamera(eye);
        // Leaves a clear colour with the renderer. The step must clear its target with this same
        // colour, which the next test checks.
        renderer->Clear(CLEAR_COLOR, ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
    }
    void TearDown() override
    {
        controller = nullptr;
        target = nullptr;
        eye = nullptr;
        MaterialEffectTest::TearDown();
    }

    Pointer<Texture> target;
    Pointer<RenderScreenspaceReflectTextureController> controller;
    Pointer<Camera> eye;
};

TEST_F(ReflectionStepTest, TheStepDrawsItsNodesMirroredIntoTheTargetAndPutsTheCameraBack)
{
    Pointer<WitnessNode> first = new WitnessNode("first");
    Pointer<WitnessNode> second = new WitnessNode("second");
    controller->AddUnique(first);
    // A null between two nodes: the step has to skip it and still draw the second node.
    controller->AddUnique(nullptr);
    controller->AddUnique(second);
    // Copies, not references: the step changes the camera while it draws, and these are what it is
    // measured against afterwards.
    const Matrix4 view = eye->GetView();
    const Matrix4 projection = eye->GetProjection();
    const Matrix4 viewProjection = eye->GetViewProjection();
    const Plane nearPlane = eye->GetFrustumPlane(Camera::PLANE_NEAR);

    target->Update(0.1);
    // Drops what was recorded up to here, so that the names below start with BeginFrame, where the
    // enrolled step runs.
    renderer->ClearCalls();
    ASSERT_EQ(renderer->BeginFrame(), 0);
    std::vector<std::string> names = renderer->Names();
    std::vector<std::string> step;
    // Keeps only the calls that show the target's handling; the order of the others does not
    // matter here.
    for (const std::string& name : names)
    {
        if (name == "PushTextureTarget" || name == "Clear" || name == "SetViewport")
            step.push_back(name);
    }
    // The texture becomes the target, is cleared, and a push with a null texture ends the drawing
    // into it. No SetViewport appears, since the letterbox flag is off.
    EXPECT_EQ(step, (std::vector<std::string>{"PushTextureTarget", "Clear", "PushTextureTarget"}));
    EXPECT_EQ(renderer->Find("PushTextureTarget", 0)->objects[0], target.Get());
    EXPECT_EQ(renderer->Find("PushTextureTarget", 1)->objects[0], nullptr);
    const QyxTest::RendererCall* clear = renderer->Find("Clear");
    EXPECT_EQ(clear->ints, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(clear->floats, (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f, 1.0f}));

    // Both drawn once, mirrored, with the viewer's view mirrored in y = 0.
    ASSERT_EQ(first->mirrored, (std::vector<bool>{true}));
    ASSERT_EQ(second->mirrored, (std::vector<bool>{true}));
    // Mirroring comes first and the view second, so a point is reflected in the plane and then
    // seen by the unchanged viewer. With no plane node the height is 0.
    EXPECT_EQ(Floats(first->views[0]), Floats(RenderScreenspaceReflectTextureController::ComputeMirror(0.0f) * view));
    // The projection used for drawing has its near plane moved into the water, so it cannot equal
    // the viewer's.
    EXPECT_NE(Floats(first->projections[0]), Floats(projection));
    // The flag has to be off again, or the normal scene after the step would be drawn as mirrored
    // too.
    EXPECT_FALSE(renderer->GetMirror());

    // Compared without tolerance: the saved matrices must be put back as they were, not calculated
    // again.
    EXPECT_EQ(Floats(eye->GetView()), Floats(view));
    EXPECT_EQ(Floats(eye->GetProjection()), Floats(projection));
    EXPECT_EQ(Floats(eye->GetViewProjection()), Floats(viewProjection));
    EXPECT_EQ(eye->GetFrustumPlane(Camera::PLANE_NEAR).normal, nearPlane.normal);
    EXPECT_EQ(eye->GetFrustumPlane(Camera::PLANE_NEAR).constant, nearPlane.constant);
}

TEST_F(ReflectionStepTest, AnEmptyListStillClearsTheTargetEveryFrame)
{
    // Two frames, because BeginFrame empties the enrolment list: the second clear proves that the
    // next update enrols the controller again.
    for (int frame = 0; frame < 2; ++frame)
    {
        target->Update(0.1);
        renderer->ClearCalls();
        ASSERT_EQ(renderer->BeginFrame(), 0);
        EXPECT_EQ(renderer->Count("Clear"), 1u);
        // One push to enter the texture and one to leave it, even with nothing to draw. Without
        // the clear the texture would keep an old image.
        EXPECT_EQ(renderer->Count("PushTextureTarget"), 2u);
        ASSERT_EQ(renderer->EndFrame(), 0);
    }
    // Without a camera or on an object that is no texture, the step does nothing.
    Pointer<Node> notATexture = new Node(String("n"));
    Pointer<RenderScreenspaceReflectTextureController> stray = new RenderScreenspaceReflectTextureController;
    ASSERT_EQ(notATexture->AttachController(stray), 0);
    renderer->ClearCalls();
    // Called directly, past the enrolment, so that the check inside the step itself is what stops
    // it.
    stray->PostUpdate();
    EXPECT_EQ(renderer->Count("PushTextureTarget"), 0u);
}

TEST_F(ReflectionStepTest, TheLetterboxStepDrawsWithTheFilmFramesAspectAndRestoresTheViewport)
{
    Pointer<WitnessNode> witness = new WitnessNode("w");
    controller->AddUnique(witness);
    renderer->SetViewport(Vector2(0, 0), Vector2(640, 480));
    // Updated again after the viewport change, so that fullProjection comes from a camera that has
    // seen 640 by 480.
    eye->UpdateSubtree(0.0, true);
    const Matrix4 fullProjection = eye->GetProjection();
    renderer->SetLetterbox(true);
    renderer->ClearCalls();
    controller->PostUpdate();
    ASSERT_EQ(renderer->Count("SetViewport"), 2u);
    // The same 16:9 band as on the screen: 640 * 9 / 16 = 360 high, and (480 - 360) / 2 = 60 from
    // the top.
    EXPECT_EQ(renderer->Find("SetViewport", 0)->floats, (std::vector<float>{0, 60, 640, 360}));
    EXPECT_EQ(renderer->Find("SetViewport", 1)->floats, (std::vector<float>{0, 0, 640, 480}));
    // The camera keeps the projection of the film frame: aspect 640 / 360.
    const Matrix4& kept = eye->GetProjection();
    // The x scale is the y scale times height over width: 360 / 640 = 0.5625 for the band against
    // 480 / 640 = 0.75 for the full viewport. Unlike the plain step, this one leaves the camera
    // with a changed projection.
    EXPECT_NEAR(kept(0, 0), fullProjection(1, 1) * 360.0f / 640.0f, 0.0001f);
    EXPECT_NE(kept(0, 0), fullProjection(0, 0));
    // The combined matrix has to match the projection that was kept, or culling and drawing would
    // disagree.
    EXPECT_EQ(Floats(eye->GetViewProjection()), Floats(eye->GetView() * kept));
    renderer->SetLetterbox(false);
}

TEST_F(ReflectionStepTest, TheNearPlaneLiesInTheWaterAndKeepsWhatIsBelowOut)
{
    // Heights of the plane: none (y = 0), and a plane node at y = 1.
    for (float height : {0.0f, 1.0f})
    {
        SCOPED_TRACE(height);
        Pointer<SceneNode> plane = new SceneNode(String("plane"));
        // The x and z of 5 and 7 must have no effect: the water is a level plane, and only the
        // node's world height is used.
        plane->SetWorldTransform(Transform(Vector3(5, height, 7), Quaternion(), Vector3(1, 1, 1)));
        controller->SetPlaneNode(height == 0.0f ? nullptr : plane.Get());
        EXPECT_EQ(controller->GetPlaneHeight(), height);

        // Built from the viewer's own matrices and the plane's height; the mirror is not included
        // and is applied separately below.
        const Matrix4 oblique = RenderScreenspaceReflectTextureController::ComputeObliqueProjection(
            eye->GetProjection(), eye->GetViewProjection(), height);
        const Matrix4 drawing = RenderScreenspaceReflectTextureController::ComputeMirror(height) * eye->GetView();
        const Matrix4 drawingViewProjection = drawing * oblique;
        // Points ahead of the viewer: above the water drawn (depth within 0..w), below clipped.
        for (float z : {2.0f, 10.0f, 40.0f})
        {
            // For a plane at height 1 the two points lie at y = 2 and y = 0. The mirror swaps them
            // to y = 0 and y = 2, and the sign of the resulting depth tells which side of the
            // water a point came from.
            Vector4 above = Vector4(0.5f, height + 1.0f, z, 1.0f) * drawingViewProjection;
            Vector4 below = Vector4(0.5f, height - 1.0f, z, 1.0f) * drawingViewProjection;
            EXPECT_GT(above.z, 0.0f) << z;
            // Moving the near plane tilts the far plane as well, so the upper limit is checked at
            // several distances and not only close to the viewer.
            EXPECT_LT(above.z, above.w) << z;
            EXPECT_LT(below.z, 0.0f) << z;
        }
        // A point in the plane shows at its own screen position.
        Vector4 inPlane(3.0f, height, 20.0f, 1.0f);
        Vector4 mirrored = inPlane * drawingViewProjection;
        Vector4 direct = inPlane * eye->GetViewProjection();
        // Mirroring leaves a point in the plane where it is, and the changed projection may alter
        // its depth but not its place on the screen. After division by w both paths must therefore
        // give the same x and y.
        EXPECT_NEAR(mirrored.x / mirrored.w, direct.x / direct.w, 0.0001f);
        EXPECT_NEAR(mirrored.y / mirrored.w, direct.y / direct.w, 0.0001f);
    }
}

TEST_F(ReflectionStepTest, TheCullingCameraIsTheViewerMirroredInThePlane)
{
    // The viewer at (0, 3, -10) looking along +z, mirrored in y = 1: at (0, -1, -10).
    const Matrix4 view = RenderScreenspaceReflectTextureController::ComputeMirroredView(*eye, 1.0f);
    // The inverse of a view takes the view's origin to the camera's place in the world. The height
    // follows from the mirror: 2 * 1 - 3 = -1, while x and z stay.
    const Vector3 eyeThere = Matrix4(view).Inverse().TransformPoint(Vector3(0, 0, 0));
    EXPECT_NEAR(eyeThere.x, 0.0f, 0.0001f);
    EXPECT_NEAR(eyeThere.y, -1.0f, 0.0001f);
    EXPECT_NEAR(eyeThere.z, -10.0f, 0.0001f);
    // Looking straight down still gives a view (the camera's right stands in).
    Pointer<Camera> down = new Camera(String("down"));
    // The square root of 0.5 is the sine and cosine of 45 degrees, so the quaternion turns by 90
    // degrees about x and takes the forward axis from z to the vertical.
    const float half = std::sqrt(0.5f);
    down->SetLocalTransform(Transform(Vector3(0, 5, 0), Quaternion(half, 0, 0, half), Vector3(1, 1, 1)));
    down->UpdateSubtree(0.0, true);
    // Read from the camera rather than assumed, so that the checks hold whichever way along y the
    // quarter turn points it.
    const float vertical = down->GetWorldDirection().y;
    ASSERT_NEAR(std::fabs(vertical), 1.0f, 0.0001f);
    const Matrix4 up = RenderScreenspaceReflectTextureController::ComputeMirroredView(*down, 0.0f);
    // With a vertical direction, the cross product with the up axis is zero, and normalising it
    // would put values that are not finite into the matrix.
    for (float value : up.m)
        EXPECT_TRUE(std::isfinite(value));
    // The mirrored camera looks the other way along y.
    EXPECT_NEAR(up(1, 2), -vertical, 0.0001f);
    // Column 0 holds the right axis. For a level unit vector the absolute x and z add up to 1 only
    // if it lies along one of the two axes; a diagonal one would give about 1.414.
    EXPECT_NEAR(std::fabs(up(0, 0)) + std::fabs(up(2, 0)), 1.0f, 0.0001f);
}
