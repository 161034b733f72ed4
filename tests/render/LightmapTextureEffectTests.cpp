/*
 * Checks the two effects that add a second texture to a textured one. The lightmap effect binds
 * both textures when it draws; the normal-map effect updates, finds and stores its second texture
 * but draws just like the plain textured effect. Drawing tests set the renderer's levels, let the
 * effect choose its technique, draw a node and compare the recorded device calls, order included.
 * Tests that hold for both classes loop over a kind number, 0 for lightmap and 1 for normal map.
 */
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTextureEffect.h"
#include "render/ShaderPrograms.h"
#include "scene/ColorBuffer.h"
#include "scene/Controller.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// Keeps every step it is given, so a test sees the value and also how often Update came through.
class TimeController : public Controller
{
public:
    void Update(double dt) override { times.push_back(dt); }
    std::vector<double> times;
};

class LightmapTextureEffectTest : public QyxTest::MaterialEffectTest
{
protected:
    // Puts a lightmap effect with two textures on the node and returns it. Set the shader levels
    // before calling this, since the technique is chosen inside.
    LightmapTextureEffect* Attach()
    {
        effect = new LightmapTextureEffect(String("fx"));
        // Three different colour values, so that a mixed-up channel shows in the shader constant
        // or the vertex colours.
        effect->color = ColorRGBA(1, 0.5f, 0.25f, 1);
        texture = new Texture;
        lightmap = new Texture;
        effect->SetTexture(texture);
        effect->SetLightmap(lightmap);
        node->SetEffect(effect);
        // Called for its effect: it chooses the technique, which Pass0 relies on.
        effect->GetPassCount();
        return effect;
    }
    // Valid after Attach, which has made the technique choice.
    Pass* Pass0() const { return effect->GetCurrentTechnique()->GetPass(0); }

    // The fixture object outlives TearDown, so its pointers are let go here by hand, before the
    // base class takes down its own part.
    void TearDown() override
    {
        effect = nullptr;
        texture = nullptr;
        lightmap = nullptr;
        MaterialEffectTest::TearDown();
    }

    Pointer<LightmapTextureEffect> effect;
    Pointer<Texture> texture;
    Pointer<Texture> lightmap;
};

// The effect record up to its second texture.
Record WallRecord()
{
    // Stops after the colour. The tests append the rest themselves: base texture link, its
    // coordinate set, second texture link, its coordinate set.
    Record record;
    record.Text("wall").I32(0).DefaultGeometryEffect().Color(1, 1, 1, 1);
    return record;
}

// kind 0 is the lightmap effect, 1 the normal-map one.
Pointer<TextureEffect> NewTwoTextureEffect(int kind)
{
    if (kind == 0)
        return new LightmapTextureEffect;
    return new NormalmapTextureEffect;
}

// Names the most specific class that matches. The order of the casts matters, because a
// dynamic_cast to a base class also succeeds for a derived pass: the lightmap passes are asked for
// before the texture ones, and those before the colour one.
const char* PassKind(Pass* pass)
{
    return dynamic_cast<LightmapTextureEffectShaderPass*>(pass)  ? "lightmap shader"
           : dynamic_cast<LightmapTextureEffectFixedPass*>(pass) ? "lightmap fixed"
           : dynamic_cast<TextureEffectShaderPass*>(pass)        ? "texture shader"
           : dynamic_cast<TextureEffectFixedPass*>(pass)         ? "texture fixed"
           : dynamic_cast<ColorEffectFixedPass*>(pass)           ? "colour fixed"
                                                                 : "other";
}

}

// With a single texture stage the lightmap effect falls back to the plain textured pass, and with
// none to the colour pass. The normal-map effect has no pass kind of its own in any row.
TEST_F(LightmapTextureEffectTest, TechniqueChoiceNeedsTwoStagesForTheLightMap)
{
    struct Case
    {
        ShaderLevel level;
        int32_t textures;
        const char* lightmapPass;
        const char* normalmapPass;
    };
    // Columns: shader level, texture stages, pass expected from the lightmap effect, pass expected
    // from the normal-map effect.
    const Case cases[] = {{SHADER_LEVEL_2, 2, "lightmap shader", "texture shader"},
                          {SHADER_LEVEL_1, 8, "lightmap shader", "texture shader"},
                          {SHADER_LEVEL_2, 1, "texture shader", "texture shader"},
                          {SHADER_LEVEL_NONE, 2, "lightmap fixed", "texture fixed"},
                          {SHADER_LEVEL_NONE, 1, "texture fixed", "texture fixed"},
                          {SHADER_LEVEL_NONE, 0, "colour fixed", "colour fixed"}};
    for (const Case& c : cases)
    {
        // The levels must be in place before GetPassCount, which makes the choice. New effects in
        // each round keep an earlier choice from carrying over.
        SetLevels(c.level, c.level, c.textures);
        Pointer<LightmapTextureEffect> lit = new LightmapTextureEffect;
        Pointer<NormalmapTextureEffect> normal = new NormalmapTextureEffect;
        // The lightmap effect offers two techniques more than the normal-map one.
        EXPECT_EQ(lit->GetTechniqueCount(), 6);
        EXPECT_EQ(normal->GetTechniqueCount(), 4);
        ASSERT_EQ(lit->GetPassCount(), 1);
        ASSERT_EQ(normal->GetPassCount(), 1);
        EXPECT_STREQ(PassKind(lit->GetCurrentTechnique()->GetPass(0)), c.lightmapPass) << c.level << " " << c.textures;
        EXPECT_STREQ(PassKind(normal->GetCurrentTechnique()->GetPass(0)), c.normalmapPass) << c.level << " " << c.textures;
    }
}

// The base texture takes stage 0 and the light map stage 1, each with the node's coordinates for
// the set its effect names. The five constant uploads start at registers 0, 4, 8, 9 and 10.
TEST_F(LightmapTextureEffectTest, ShaderPassBindsBothTexturesWithTheirSets)
{
    Attach();
    // A set other than the base texture's, so that handing the same coordinates to both stages
    // would show.
    effect->SetLightmapTexCoordSet(3);
    // Sway picks another vertex program and fills constant register 10.
    effect->SetSway(true);
    // Forgets the calls made so far, so the list below holds this one draw.
    renderer->ClearCalls();
    node->Draw(*renderer);
    const std::vector<std::string> expected = {
        "ApplyPass", "SetPositions", "SetIndices", "SetTexCoords", "SetTexture", "SetTexCoords", "SetTexture",
        "SetVertexShader", "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetPixelShader", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    const QyxTest::RendererCall* set0 = renderer->Find("SetTexCoords", 0);
    const QyxTest::RendererCall* set1 = renderer->Find("SetTexCoords", 1);
    EXPECT_EQ(set0->objects[0], coords0.Get());
    EXPECT_EQ(set0->ints[0], 0);
    EXPECT_EQ(set1->objects[0], coords3.Get());
    // The first integer of the recorded call is the stage, not the coordinate set: set 3 goes to
    // stage 1.
    EXPECT_EQ(set1->ints[0], 1);
    EXPECT_EQ(renderer->Find("SetTexture", 0)->objects[0], texture.Get());
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], lightmap.Get());
    EXPECT_EQ(renderer->Find("SetTexture", 1)->ints[0], 1);
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), WorldViewProjection());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 4), WorldView());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10).size(), 4u);
    // The cast also proves which technique was chosen; a fallback pass would give null and stop
    // the test here.
    auto* pass = dynamic_cast<LightmapTextureEffectShaderPass*>(Pass0());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), LightmappedSwayVS);
    EXPECT_EQ(pass->GetPixelShader()->GetProgramText(), LightmappedPS);
}

// The tables are flat, with three shader levels to a row, so an entry sits at row * 3 + level.
// Vertex rows are plain, sway and skinned; the middle level of the sway row is 3 + 1 = 4. The
// skinned row repeats the plain program, and the pixel table holds one program in all nine places.
TEST_F(LightmapTextureEffectTest, TablesHaveNoSkinnedPrograms)
{
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(LightmapTextureEffect::VertexProgramTable[level], LightmappedVS);
        EXPECT_EQ(LightmapTextureEffect::VertexProgramTable[3 + level], LightmappedSwayVS);
        EXPECT_EQ(LightmapTextureEffect::VertexProgramTable[6 + level], LightmappedVS);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(LightmapTextureEffect::PixelProgramTable[row * 3 + level], LightmappedPS);
    }
}

TEST_F(LightmapTextureEffectTest, FixedPassModulatesByTheLightMapOnStageOne)
{
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 2);
    Attach();
    // The mirror image of the shader test: here the base texture uses set 3 and the light map
    // stays on set 0.
    effect->SetTexCoordSet(3);
    renderer->ClearCalls();
    node->Draw(*renderer);
    const std::vector<std::string> expected = {
        "ApplyPass", "SetColors", "SetPositions", "SetTexCoords", "SetTexture", "SetTexCoords", "SetTexture",
        "SetIndices", "SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetTexCoords", 0)->objects[0], coords3.Get());
    EXPECT_EQ(renderer->Find("SetTexCoords", 1)->objects[0], coords0.Get());
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], lightmap.Get());
    // The fixed pass has no colour constant. It carries the effect's colour in the node's vertex
    // colours, which exist after the draw.
    ASSERT_NE(node->GetColors(), nullptr);
    EXPECT_EQ(node->GetColors()->GetElements()[3], ColorRGBA(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(Pass0()->GetRenderStateBlock()->stages[1].applyMode, APPLY_MODULATE);
    // A setup keeps the stage.
    effect->SetFog(true);
    // SetFog reruns the pass's setup, which rewrites the block from the effect's settings. The
    // modulate mode of stage 1 must survive that, or the light map would stop multiplying the base
    // texture.
    EXPECT_EQ(Pass0()->GetRenderStateBlock()->stages[1].applyMode, APPLY_MODULATE);
}

// Stage 1 still gets its SetTexture call, with null. Skipping the call would leave whatever
// texture an earlier draw had bound there. The mesh is drawn all the same.
TEST_F(LightmapTextureEffectTest, NullLightMapUnbindsStageOne)
{
    Attach();
    effect->SetLightmap(nullptr);
    renderer->ClearCalls();
    node->Draw(*renderer);
    ASSERT_EQ(renderer->Count("SetTexture"), 2u);
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], nullptr);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 1u);
}

// Draws once with the plain effect and once with the normal-map one, and compares the names of the
// device calls, with and without shaders.
TEST_F(LightmapTextureEffectTest, NormalMapEffectDrawsAsATextureEffect)
{
    for (ShaderLevel level : {SHADER_LEVEL_2, SHADER_LEVEL_NONE})
    {
        SetLevels(level, level, 8);
        std::vector<std::string> names[2];
        for (int i = 0; i < 2; ++i)
        {
            Pointer<TextureEffect> fx = i == 0 ? new TextureEffect : new NormalmapTextureEffect;
            fx->color = ColorRGBA(1, 1, 1, 1);
            Pointer<Texture> tex = new Texture;
            fx->SetTexture(tex);
            // A real texture is given as the normal map, so that binding it would show as a second
            // SetTexture call.
            if (i == 1)
                static_cast<NormalmapTextureEffect*>(fx.Get())->SetNormalmap(tex);
            node->SetEffect(fx);
            renderer->ClearCalls();
            node->Draw(*renderer);
            names[i] = renderer->Names();
            EXPECT_EQ(renderer->Count("SetTexture"), 1u) << level;
            node->SetEffect(nullptr);
            // Without a current geometry the second draw starts like the first, and the two call
            // lists can be compared.
            renderer->SetCurrentGeometry(nullptr);
        }
        EXPECT_EQ(names[0], names[1]) << level;
    }
}

// Each texture carries its own controller. Exactly one step in each list shows that Update reaches
// both textures, and neither of them twice.
TEST_F(LightmapTextureEffectTest, UpdateAndSearchesReachBothTextures)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        Pointer<TextureEffect> fx;
        Pointer<Texture> base = new Texture;
        Pointer<Texture> second = new Texture;
        base->SetName(String("base"));
        second->SetName(String("second"));
        if (kind == 0)
        {
            LightmapTextureEffect* lit = new LightmapTextureEffect(String("fx"));
            lit->SetLightmap(second);
            fx = lit;
        }
        else
        {
            NormalmapTextureEffect* normal = new NormalmapTextureEffect(String("fx"));
            normal->SetNormalmap(second);
            fx = normal;
        }
        fx->SetTexture(base);
        // The plain pointers are read after the update, so the textures must go on holding their
        // controllers until the checks are done.
        TimeController* first = new TimeController;
        TimeController* other = new TimeController;
        base->AttachController(first);
        second->AttachController(other);
        fx->Update(0.25);
        EXPECT_EQ(first->times, std::vector<double>{0.25}) << kind;
        EXPECT_EQ(other->times, std::vector<double>{0.25}) << kind;
        EXPECT_EQ(fx->GetTime(), 0.25f);
        EXPECT_EQ(fx->FindObjectByName(String("second")), second.Get()) << kind;
        EXPECT_EQ(fx->FindObjectByName(String("base")), base.Get()) << kind;
        ObjectArray found(2, 2);
        fx->CollectObjectsOfType(&Texture::TYPE, found);
        ASSERT_EQ(found.GetCount(), 2) << kind;
        // The order is fixed too: the base class adds its texture first, then the derived effect
        // adds its own.
        EXPECT_EQ(found[0], base.Get());
        EXPECT_EQ(found[1], second.Get());
    }
}

TEST_F(LightmapTextureEffectTest, RecordEndsWithTheSecondTextureAndItsSet)
{
    const char* types[] = {"Qyx.LightmapTextureEffect", "Qyx.NormalmapTextureEffect"};
    for (int kind = 0; kind < 2; ++kind)
    {
        Pointer<TextureEffect> fx;
        if (kind == 0)
        {
            LightmapTextureEffect* lit = new LightmapTextureEffect(String("wall"));
            // Different numbers for the two sets, 1 here and 2 for the base texture below, reveal
            // a swap in the record.
            lit->SetLightmapTexCoordSet(1);
            fx = lit;
        }
        else
        {
            NormalmapTextureEffect* normal = new NormalmapTextureEffect(String("wall"));
            normal->SetNormalmapTexCoordSet(1);
            fx = normal;
        }
        fx->color = ColorRGBA(1, 1, 1, 1);
        fx->SetTexCoordSet(2);
        Stream out(0, 64);
        ASSERT_EQ(out.WriteObject(fx), 0);
        Record expected;
        expected.NewObject(fx->GetId(), types[kind], "wall").DefaultGeometryEffect().Color(1, 1, 1, 1);
        // In order: no base texture (-1), its set 2, no second texture (-1), its set 1.
        expected.I32(-1).I32(2).I32(-1).I32(1);
        ASSERT_EQ(QyxTest::Written(out), expected.data) << types[kind];

        // Stored second sets of 8 and -1 load as 7 and 0.
        for (int32_t stored : {8, -1})
        {
            Record record = expected;
            // The second set is the last integer of the record, so cutting four bytes and
            // appending another value changes nothing else.
            record.data.resize(record.data.size() - 4);
            record.I32(stored);
            std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
            Object* object = nullptr;
            ASSERT_EQ(in->ReadObject(object), 0);
            // Holds the object that ReadObject handed out as a plain pointer, so it is released at
            // the end of the round.
            Pointer<Object> keep = object;
            // The casts below are unchecked, so the class is confirmed first.
            ASSERT_STREQ(object->GetType()->GetName().GetText(), types[kind]);
            int32_t set = kind == 0 ? static_cast<LightmapTextureEffect*>(object)->GetLightmapTexCoordSet()
                                    : static_cast<NormalmapTextureEffect*>(object)->GetNormalmapTexCoordSet();
            EXPECT_EQ(set, stored < 0 ? 0 : 7);
            // Bringing the second set into the range 0 to 7 must leave the base set alone.
            EXPECT_EQ(static_cast<TextureEffect*>(object)->GetTexCoordSet(), 2);
        }
    }
}

// The records break at three depths, and the message names the part that failed. A break inside
// the base texture's data is reported by the derived effect as a failure of the parent's data.
TEST_F(LightmapTextureEffectTest, DamagedRecordsFailWithTheirMessages)
{
    struct Case
    {
        std::vector<uint8_t> tail;
        const char* message;
    };
    // The first tail lacks the second set, the second has one byte where a four-byte link belongs,
    // and the third ends before the base set. Messages are matched up to the opening bracket,
    // because the number after it varies.
    const std::vector<Case> cases = {
        {Record().I32(-1).I32(0).I32(-1).data, "Невозможно загрузить номер набора текстурных координат. ID["},
        {Record().I32(-1).I32(0).U8(1).data, "Невозможно загрузить текстуру. ID["},
        {Record().I32(-1).data, "Невозможно загрузить родительские данные. ID["},
    };
    for (int kind = 0; kind < 2; ++kind)
    {
        for (const Case& c : cases)
        {
            Record record = WallRecord();
            record.data.insert(record.data.end(), c.tail.begin(), c.tail.end());
            std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
            Pointer<TextureEffect> fx = NewTwoTextureEffect(kind);
            QyxTest::ScopedLogCapture log;
            EXPECT_EQ(fx->Load(*in), 1) << c.message;
            EXPECT_TRUE(QyxTest::LoggedError(log, c.message)) << kind << " " << c.message;
        }
    }
}

// The load succeeds and the link becomes null. The stream must also end in a good state, so the
// foreign object has to be read to its end before the set that follows it.
TEST_F(LightmapTextureEffectTest, ASecondTextureOfTheWrongClassLoadsAsNullWithAWarning)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        Record record = WallRecord();
        // No base texture, set 0, then a complete object with id 500 where the second texture
        // belongs, and last its coordinate set 1.
        record.I32(-1).I32(0).I32(500).Text("Qyx.Vector3Buffer").Text("v").I32(0).I32(0).I32(1);
        std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
        Pointer<TextureEffect> fx = NewTwoTextureEffect(kind);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(fx->Load(*in), 0) << kind;
        EXPECT_EQ(in->GetState(), 0) << kind;
        // Exactly one warning is expected, so the replacement is neither silent nor reported
        // twice.
        int32_t warnings = 0;
        for (const QyxTest::LogLine& line : log.Lines())
            warnings += line.level == LOG_WARNING;
        EXPECT_EQ(warnings, 1) << kind;
        if (kind == 0)
            EXPECT_EQ(static_cast<LightmapTextureEffect*>(fx.Get())->GetLightmap(), nullptr);
        else
            EXPECT_EQ(static_cast<NormalmapTextureEffect*>(fx.Get())->GetNormalmap(), nullptr);
    }
}
