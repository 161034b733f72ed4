/*
 * Checks that TextureEffect picks the right technique for the device's shader levels, binds its
 * texture and coordinate set, switches between static, skinned and swaying programs, and saves and
 * loads. Most tests draw the fixture's node through a recording renderer and compare the call
 * names, the bound objects and the constants by register. Tests that need other levels call
 * SetLevels before creating the effect, so the technique is chosen for them. ClearCalls comes just
 * before the draw under test, which keeps calls made during setup out of the comparison.
 */
#include "render/ShaderPrograms.h"
#include "render/TextureEffect.h"
#include "scene/ColorBuffer.h"
#include "scene/Controller.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Vector4Buffer.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// Keeps the step of each Update, so a test can see both how often a controller ran and which time
// it was given.
class TimeController : public Controller
{
public:
    void Update(double dt) override { times.push_back(dt); }
    std::vector<double> times;
};

class TextureEffectTest : public QyxTest::MaterialEffectTest
{
protected:
    // Puts a fresh effect and texture on the node. The colour parts 1, 0.5 and 0.25 are exact in
    // binary floating point, so tests can compare them with plain equality.
    TextureEffect* Attach()
    {
        effect = new TextureEffect(String("fx"));
        effect->color = ColorRGBA(1, 0.5f, 0.25f, 1);
        texture = new Texture;
        effect->SetTexture(texture);
        node->SetEffect(effect);
        // The result is dropped: the call is made so that a technique is current before Pass0
        // follows GetCurrentTechnique. Some tests look at the pass without drawing first.
        effect->GetPassCount();
        return effect;
    }
    Pass* Pass0() const { return effect->GetCurrentTechnique()->GetPass(0); }
    // Null when the current pass is not a shader pass. Callers use the result unchecked, so they
    // must run at levels where the shader technique is chosen.
    TextureEffectShaderPass* ShaderPass() const { return dynamic_cast<TextureEffectShaderPass*>(Pass0()); }

    // Two bones moved by (1, 0, 0) and (0, 2, 0), identity bind transforms.
    SkinController* MakeSkin()
    {
        // The skin is attached to the node here but not to the effect; tests hand it over with
        // SetSkinController. The buffers' contents are not filled in, because the tests compare
        // the buffers by address.
        skin = new SkinController(String("skin"));
        for (int i = 0; i < 2; ++i)
        {
            bones[i] = new SceneNode;
            // Different axes and lengths per bone make a swapped or repeated palette entry
            // visible. With identity bind transforms the translations reach the palette unchanged.
            bones[i]->SetWorldTransform(Transform(Vector3(i == 0 ? 1.0f : 0.0f, i == 1 ? 2.0f : 0.0f, 0.0f),
                                                  Quaternion(), Vector3(1, 1, 1)));
            skin->AppendBone(bones[i], Transform::IDENTITY);
        }
        bind = new Vector3Buffer(4, nullptr);
        weights = new Vector4Buffer(4, nullptr);
        boneIndices = new Vector4Buffer(4, nullptr);
        skin->SetBindVertices(bind);
        skin->SetWeights(weights);
        skin->SetBoneIndices(boneIndices);
        node->AttachController(skin);
        return skin;
    }

    // The references are dropped before the base TearDown. Left to the destructor, they would go
    // only after the base fixture had been torn down.
    void TearDown() override
    {
        effect = nullptr;
        texture = nullptr;
        skin = nullptr;
        bones[0] = bones[1] = nullptr;
        bind = nullptr;
        weights = nullptr;
        boneIndices = nullptr;
        MaterialEffectTest::TearDown();
    }

    Pointer<TextureEffect> effect;
    Pointer<Texture> texture;
    Pointer<SkinController> skin;
    Pointer<SceneNode> bones[2];
    Pointer<Vector3Buffer> bind;
    Pointer<Vector4Buffer> weights;
    Pointer<Vector4Buffer> boneIndices;
};

}

// The pass class shows which of the four techniques won. The second case has no texture stages and
// still gets the shader pass, so the stage count matters only once shaders are absent: one stage
// gives the textured fixed pass, none gives the colour one.
TEST_F(TextureEffectTest, TechniqueListPutsTheTexturedOnesBeforeColorEffects)
{
    struct Case
    {
        ShaderLevel level;
        int32_t textures;
        const char* pass;
    };
    const Case cases[] = {{SHADER_LEVEL_2, 1, "texture shader"},
                          {SHADER_LEVEL_1, 0, "texture shader"},
                          {SHADER_LEVEL_NONE, 1, "texture fixed"},
                          {SHADER_LEVEL_NONE, 0, "colour fixed"}};
    for (const Case& c : cases)
    {
        SetLevels(c.level, c.level, c.textures);
        Pointer<TextureEffect> fx = new TextureEffect;
        ASSERT_EQ(fx->GetTechniqueCount(), 4);
        ASSERT_EQ(fx->GetPassCount(), 1);
        Pass* pass = fx->GetCurrentTechnique()->GetPass(0);
        // A string rather than a flag, so a failure prints the kind of pass that was found.
        // "other" matches no row and therefore fails.
        const char* kind = dynamic_cast<TextureEffectShaderPass*>(pass) ? "texture shader"
                           : dynamic_cast<TextureEffectFixedPass*>(pass) ? "texture fixed"
                           : dynamic_cast<ColorEffectFixedPass*>(pass) ? "colour fixed"
                                                                        : "other";
        EXPECT_STREQ(kind, c.pass) << c.level << " " << c.textures;
    }
}

TEST_F(TextureEffectTest, TexCoordSetIsClamped)
{
    Pointer<TextureEffect> fx = new TextureEffect;
    // The kept range is 0 to 7: 9 becomes 7 and -3 becomes 0, while both ends and the 4 between
    // them pass unchanged.
    const int32_t given[] = {9, -3, 0, 7, 4};
    const int32_t stored[] = {7, 0, 0, 7, 4};
    for (int i = 0; i < 5; ++i)
    {
        fx->SetTexCoordSet(given[i]);
        EXPECT_EQ(fx->GetTexCoordSet(), stored[i]) << given[i];
    }
}

TEST_F(TextureEffectTest, ShaderPassBindsTheChosenSetAndTexture)
{
    Attach();
    // A set other than 0 shows that the choice is used. The chosen set is the source of the data,
    // not its slot: coords3 is expected in slot 0.
    effect->SetTexCoordSet(3);
    renderer->ClearCalls();
    node->Draw(*renderer);
    // The whole sequence is compared, so a new, missing or reordered call in the pass fails here.
    // Three of the four constant uploads are checked by register below: c0, c4 and c8.
    const std::vector<std::string> expected = {
        "ApplyPass", "SetIndices", "SetTexCoords", "SetTexture", "SetVertexShader", "SetPositions",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetPixelShader", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetTexCoords")->objects[0], coords3.Get());
    EXPECT_EQ(renderer->Find("SetTexCoords")->ints[0], 0);
    EXPECT_EQ(renderer->Find("SetTexture")->objects[0], texture.Get());
    EXPECT_EQ(renderer->Find("SetTexture")->ints[0], 0);
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], vertices.Get());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), WorldViewProjection());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 4), WorldView());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(ShaderPass()->GetVertexShader()->GetProgramText(), TexturedVS);
    EXPECT_EQ(ShaderPass()->GetPixelShader()->GetProgramText(), TexturedPS);
}

// One effect is drawn three times with nothing rebuilt by hand in between, so a pass that kept the
// texture from its first setup would fail. The loop covers the shader pass and the fixed pass.
TEST_F(TextureEffectTest, TexturesSwappedBetweenDrawsEachShow)
{
    for (ShaderLevel level : {SHADER_LEVEL_2, SHADER_LEVEL_NONE})
    {
        SetLevels(level, level, 1);
        Attach();
        Pointer<Texture> other = new Texture;
        renderer->ClearCalls();
        node->Draw(*renderer);
        effect->SetTexture(other);
        node->Draw(*renderer);
        // A null texture must still produce a SetTexture call, otherwise the previous texture
        // would stay bound for the third draw.
        effect->SetTexture(nullptr);
        node->Draw(*renderer);
        ASSERT_EQ(renderer->Count("SetTexture"), 3u) << level;
        EXPECT_EQ(renderer->Find("SetTexture", 0)->objects[0], texture.Get());
        EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], other.Get());
        EXPECT_EQ(renderer->Find("SetTexture", 2)->objects[0], nullptr);
        EXPECT_EQ(renderer->Count("DrawIndexed"), 3u);
    }
}

TEST_F(TextureEffectTest, SkinnedProgramsTakeTheControllersStreamsAndPalette)
{
    // Vertex level 2.0 with pixel level 1.x: the columns are taken independently.
    SetLevels(SHADER_LEVEL_2, SHADER_LEVEL_1, 8);
    Attach();
    effect->SetSkinController(MakeSkin());
    // Update is where the effect decides whether to keep the controller. At vertex level 2 it
    // keeps it, unlike in the level 1 test further down.
    effect->Update(0.0);
    ASSERT_NE(effect->GetSkinController(), nullptr);
    ASSERT_TRUE(ShaderPass()->IsSkinned());
    EXPECT_EQ(ShaderPass()->GetVertexShader()->GetProgramText(), TexturedSkinnedVS);
    EXPECT_EQ(ShaderPass()->GetPixelShader()->GetProgramText(), TexturedPS);

    renderer->ClearCalls();
    node->Draw(*renderer);
    const std::vector<std::string> expected = {
        "ApplyPass", "SetIndices", "SetTexCoords", "SetTexture", "SetVertexShader", "SetPositions",
        "SetBlendWeights", "SetBlendIndices", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants", "SetPixelShader",
        "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    // The positions come from the controller's bind vertices, not from the node, because the
    // vertex program does the blending itself.
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], bind.Get());
    EXPECT_EQ(renderer->Find("SetBlendWeights")->objects[0], weights.Get());
    EXPECT_EQ(renderer->Find("SetBlendIndices")->objects[0], boneIndices.Get());
    // Four rows of four. The third row, (0, 0, 4, 4), feeds z into both z and w, so a point at
    // depth z gets 4z in each.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0),
              (std::vector<float>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 4),
              (std::vector<float>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    // Index 2 is the third constant upload, after the two matrices. Two bones of four registers
    // each give the count of 8, starting at c8, and each bone's translation sits in its fourth
    // row: (1, 0, 0) and then (0, 2, 0).
    const QyxTest::RendererCall* palette = renderer->Find("SetVertexShaderConstants", 2);
    ASSERT_EQ(palette->ints, (std::vector<int32_t>{8, 8}));
    const std::vector<float> bonePalette = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1,
                                            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    EXPECT_EQ(palette->floats, bonePalette);
    // The colour is at c8 in the static program but at c208 here, since the palette takes the
    // registers from c8 up.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 208), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 209), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    EXPECT_TRUE(QyxTest::ConstantAt(*renderer, 8).size() == 32u);
}

TEST_F(TextureEffectTest, SwayWinsOverSkinning)
{
    Attach();
    effect->SetSkinController(MakeSkin());
    // Sway is set after the controller, and the program is checked with neither a draw nor an
    // Update in between, so the setter's effect must show at once. The draw then uses the node's
    // own vertices and no blend streams.
    effect->SetSway(true);
    EXPECT_FALSE(ShaderPass()->IsSkinned());
    EXPECT_EQ(ShaderPass()->GetVertexShader()->GetProgramText(), TexturedSwayVS);
    renderer->ClearCalls();
    node->Draw(*renderer);
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], vertices.Get());
    EXPECT_EQ(renderer->Count("SetBlendWeights"), 0u);
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10).size(), 4u);
}

TEST_F(TextureEffectTest, LevelOneDropsTheControllerForTheStaticProgram)
{
    SetLevels(SHADER_LEVEL_1, SHADER_LEVEL_1, 8);
    Attach();
    effect->SetSkinController(MakeSkin());
    // Before the hand-over the skinned row holds the static program at this level.
    EXPECT_FALSE(ShaderPass()->IsSkinned());
    EXPECT_EQ(ShaderPass()->GetVertexShader()->GetProgramText(), TexturedVS);
    // This Update makes the effect let go of the controller, as level 1 has no skinned program.
    // The controller itself must stay active, which is checked through the fixture's own
    // reference.
    effect->Update(0.0);
    EXPECT_EQ(effect->GetSkinController(), nullptr);
    EXPECT_TRUE(skin->IsActive());
}

// Without shaders there is no constant for the colour. It travels in the node's colour buffer,
// which the effect fills and binds through SetColors, and stage 0 multiplies the texture by it.
TEST_F(TextureEffectTest, FixedPassModulatesTheTextureByTheColour)
{
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 1);
    Attach();
    effect->SetTexCoordSet(3);
    renderer->ClearCalls();
    node->Draw(*renderer);
    const std::vector<std::string> expected = {"ApplyPass", "SetColors", "SetPositions", "SetTexCoords",
                                               "SetTexture", "SetIndices", "SetProjectionMatrix",
                                               "SetViewMatrix", "SetWorldMatrix", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetTexCoords")->objects[0], coords3.Get());
    ASSERT_NE(node->GetColors(), nullptr);
    EXPECT_EQ(node->GetColors()->GetElements()[0], ColorRGBA(1, 0.5f, 0.25f, 1));
    // Stage 0 keeps the block's modulate default.
    EXPECT_EQ(Pass0()->GetRenderStateBlock()->stages[0].applyMode, APPLY_MODULATE);
}

TEST_F(TextureEffectTest, UpdateAndSearchesReachTheTexture)
{
    Pointer<TextureEffect> fx = new TextureEffect(String("fx"));
    Pointer<Texture> tex = new Texture;
    tex->SetName(String("bark"));
    // Read through a raw pointer after the update, so the texture it is attached to has to outlive
    // the checks. The step of 0.5 is exact in float and double, which allows plain equality.
    TimeController* controller = new TimeController;
    tex->AttachController(controller);
    fx->SetTexture(tex);
    fx->Update(0.5);
    ASSERT_EQ(controller->times.size(), 1u);
    EXPECT_EQ(controller->times[0], 0.5);
    EXPECT_EQ(fx->GetTime(), 0.5f);
    EXPECT_EQ(fx->FindObjectByName(String("bark")), tex.Get());
    EXPECT_EQ(fx->FindObjectByName(String("fx")), fx.Get());
    ObjectArray found(1, 1);
    // The effect is searched too but is not a Texture, so the one match is the texture it links
    // to.
    fx->CollectObjectsOfType(&Texture::TYPE, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], tex.Get());
}

TEST_F(TextureEffectTest, RecordEndsWithTheTextureLinkAndTheSet)
{
    Pointer<TextureEffect> fx = new TextureEffect(String("leaf"));
    fx->color = ColorRGBA(1, 1, 1, 1);
    fx->SetTexCoordSet(2);
    Stream out(0, 64);
    ASSERT_EQ(out.WriteObject(fx), 0);
    Record expected;
    expected.NewObject(fx->GetId(), "Qyx.TextureEffect", "leaf").DefaultGeometryEffect().Color(1, 1, 1, 1);
    // A missing texture is written as the link -1, and the coordinate set follows as the last four
    // bytes.
    expected.I32(-1).I32(2);
    ASSERT_EQ(QyxTest::Written(out), expected.data);

    // A stored set of 12 loads as 7.
    expected.data.resize(expected.data.size() - 4);
    // The last four bytes, which held the set 2, have been cut off and 12 takes their place, so
    // the clamp on loading is the one difference.
    expected.I32(12);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(expected.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<TextureEffect> copy = static_cast<TextureEffect*>(object);
    EXPECT_EQ(copy->GetTexCoordSet(), 7);
    EXPECT_EQ(copy->GetTexture(), nullptr);
    EXPECT_EQ(copy->GetTechniqueCount(), 4);
}

TEST_F(TextureEffectTest, DamagedRecordsFailWithTheirMessages)
{
    struct Case
    {
        std::vector<uint8_t> tail;
        const char* message;
    };
    // The first tail holds a null link and then ends, so reading the set fails. The second has a
    // single byte, too short for the four-byte link, so loading fails one step earlier.
    const std::vector<Case> cases = {
        {Record().I32(-1).data, "Невозможно загрузить номер набора текстурных координат. ID["},
        {Record().U8(1).data, "Невозможно загрузить текстуру. ID["},
    };
    for (const Case& c : cases)
    {
        Record record;
        // The record starts at the name, without the id and class name that NewObject writes,
        // because the test calls Load directly instead of ReadObject.
        record.Text("leaf").I32(0).DefaultGeometryEffect().Color(1, 1, 1, 1);
        record.data.insert(record.data.end(), c.tail.begin(), c.tail.end());
        std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
        Pointer<TextureEffect> fx = new TextureEffect;
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(fx->Load(*in), 1) << c.message;
        EXPECT_TRUE(QyxTest::LoggedError(log, c.message)) << c.message;
        EXPECT_EQ(fx->GetTexture(), nullptr);
    }
}

TEST_F(TextureEffectTest, ATextureLinkOfTheWrongClassLoadsAsNullWithAWarning)
{
    Record record;
    record.Text("leaf").I32(0).DefaultGeometryEffect().Color(1, 1, 1, 1);
    // Link 500 is followed by a complete buffer object, and the final 3 is the coordinate set.
    // Reading back 3 proves that the rejected object was consumed in full and the stream stayed in
    // step.
    record.I32(500).Text("Qyx.Vector3Buffer").Text("v").I32(0).I32(0).I32(3);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
    Pointer<TextureEffect> fx = new TextureEffect;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(fx->Load(*in), 0);
    EXPECT_EQ(fx->GetTexture(), nullptr);
    EXPECT_EQ(fx->GetTexCoordSet(), 3);
    // The warning names the id the buffer received on loading, not the stored 500. As the newest
    // object, it has the id just below the next free one.
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Ссылка на объект неверного класса загружена как пустая. RTTI[Qyx.Vector3Buffer] ID["
                                               + std::to_string(Object::PeekNextId() - 1) + "] Ожидался[Qyx.Texture]"));
}

TEST_F(TextureEffectTest, PaletteStopsBeforeTheColourRegister)
{
    Attach();
    SkinController* controller = MakeSkin();
    // Adds 49 entries to the two from MakeSkin, which makes 51. Repeating one bone is enough,
    // because only the length of the palette matters here.
    for (int i = 2; i < 51; ++i)
        controller->AppendBone(bones[0], Transform::IDENTITY);
    effect->SetSkinController(controller);
    renderer->ClearCalls();
    node->Draw(*renderer);
    // 51 bones would reach c212; the upload stops at c207 and the colour stays in c208.
    const QyxTest::RendererCall* palette = renderer->Find("SetVertexShaderConstants", 2);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->ints, (std::vector<int32_t>{8, 4 * MAX_SHADER_BONES}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 208), (std::vector<float>{1, 0.5f, 0.25f, 1}));
}
