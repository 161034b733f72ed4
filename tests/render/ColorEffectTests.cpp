/*
 * Exercises an effect that draws a node in one colour, through a shader pass or a fixed pass
 * depending on the shader levels in force. The drawing tests attach the effect to the fixture's
 * node, draw, and read back the calls, constants and uploads that the renderer recorded. Shader
 * levels must be set before the effect is attached, because the technique is picked when the pass
 * count is first asked for and is then kept. The last two tests cover the stored form of the
 * effect, once complete and once cut short.
 */
#include "render/ColorEffect.h"
#include "render/ShaderPrograms.h"
#include "scene/ColorBuffer.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

class ColorEffectTest : public QyxTest::MaterialEffectTest
{
protected:
    // A coloured effect on the fixture's node, its technique chosen.
    ColorEffect* Attach(const ColorRGBA& color)
    {
        effect = new ColorEffect(String("fx"));
        effect->color = color;
        node->SetEffect(effect);
        // Called for its side effect: it builds and chooses the technique. Without it
        // GetCurrentTechnique would still be null and Pass0 would dereference it.
        effect->GetPassCount();
        return effect;
    }
    Pass* Pass0() const { return effect->GetCurrentTechnique()->GetPass(0); }
    void TearDown() override
    {
        // The reference is dropped before the base TearDown runs, so the effect is not kept alive
        // by this member past the fixture's own shutdown.
        effect = nullptr;
        MaterialEffectTest::TearDown();
    }

    Pointer<ColorEffect> effect;
};

}

TEST_F(ColorEffectTest, TechniqueFollowsTheShaderLevels)
{
    struct Case
    {
        ShaderLevel vertex;
        ShaderLevel pixel;
        bool shader;
    };
    // Both levels must be present for the shader pass; one missing level is enough for the fixed
    // pass.
    const Case cases[] = {{SHADER_LEVEL_1, SHADER_LEVEL_1, true},    {SHADER_LEVEL_3, SHADER_LEVEL_1, true},
                          {SHADER_LEVEL_NONE, SHADER_LEVEL_2, false}, {SHADER_LEVEL_2, SHADER_LEVEL_NONE, false},
                          {SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, false}};
    for (const Case& c : cases)
    {
        SetLevels(c.vertex, c.pixel, 0);
        Pointer<ColorEffect> fx = new ColorEffect;
        // Both techniques are held whatever the levels are; the levels only decide which of them
        // gets chosen.
        ASSERT_EQ(fx->GetTechniqueCount(), 2);
        ASSERT_EQ(fx->GetPassCount(), 1);
        Pass* pass = fx->GetCurrentTechnique()->GetPass(0);
        // The two casts are expected to be opposites, so the pass has to be exactly one of the two
        // kinds.
        EXPECT_EQ(dynamic_cast<ColorEffectShaderPass*>(pass) != nullptr, c.shader) << c.vertex << " " << c.pixel;
        EXPECT_EQ(dynamic_cast<ColorEffectFixedPass*>(pass) != nullptr, !c.shader) << c.vertex << " " << c.pixel;
    }
}

TEST_F(ColorEffectTest, ShaderPassBindsStreamsShadersAndTheUnlitConstants)
{
    Attach(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    effect->SetFogParameters(ColorRGBA(1, 1, 1, 1), 0.5f, 3.0f);
    // Clearing here leaves only the calls of the draw itself, which lets the whole list be
    // compared in order.
    renderer->ClearCalls();
    node->Draw(*renderer);

    ColorEffectShaderPass* pass = static_cast<ColorEffectShaderPass*>(Pass0());
    const std::vector<std::string> expected = {
        "ApplyPass", "SetPositions", "SetIndices", "SetVertexShader",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetPixelShader", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], vertices.Get());
    EXPECT_EQ(renderer->Find("SetIndices")->objects[0], indices.Get());
    EXPECT_EQ(renderer->Find("SetVertexShader")->objects[0], pass->GetVertexShader());
    EXPECT_EQ(renderer->Find("SetPixelShader")->objects[0], pass->GetPixelShader());
    // Each matrix fills four registers, so they start at 0 and 4, and the colour follows at 8.
    // Register 9 begins with the two fog numbers set above, 0.5 and 3; the fog colour is not among
    // these constants.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), WorldViewProjection());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 4), WorldView());
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{0.5f, 3.0f, 0.05f, 1.0f}));
    // No sway: the static program defines c10 itself.
    EXPECT_TRUE(QyxTest::ConstantAt(*renderer, 10).empty());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), UnlitVS);
    EXPECT_EQ(pass->GetPixelShader()->GetProgramText(), VertexColourPS);
}

TEST_F(ColorEffectTest, SwayChoosesTheSwayProgramAndUploadsItsConstant)
{
    Attach(ColorRGBA(1, 1, 1, 1));
    ColorEffectShaderPass* pass = static_cast<ColorEffectShaderPass*>(Pass0());
    effect->SetSwayParameters(0.5f, 2.0f);
    effect->Update(1.5);
    // The pass is marked clean first, so the dirty flag checked below can only come from SetSway.
    pass->SetDirty(false);
    effect->SetSway(true);
    EXPECT_TRUE(pass->IsDirty());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), UnlitSwayVS);
    renderer->ClearCalls();
    node->Draw(*renderer);
    // No fog is set in this test, so the first two components of c9 are defaults; the last two are
    // the sway parameters. c10 repeats those parameters and adds the 1.5 given to Update.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{0.001f, 2.0f, 0.5f, 2.0f}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10), (std::vector<float>{0.5f, 2.0f, 1.5f, 1.0f}));

    effect->SetSway(false);
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), UnlitVS);
}

TEST_F(ColorEffectTest, ColourSetBetweenFramesShowsInTheNextDraw)
{
    // The passes read the colour at draw time, so assigning the member is enough and no call on
    // the effect is needed.
    for (ShaderLevel level : {SHADER_LEVEL_2, SHADER_LEVEL_NONE})
    {
        SetLevels(level, level, 1);
        Attach(ColorRGBA(1, 0, 0, 1));
        // The fixed pass leaves its colour buffer on the node, so clearing it makes each round
        // start without one.
        node->SetColors(nullptr);
        node->Draw(*renderer);
        effect->color = ColorRGBA(0, 1, 0, 0.5f);
        renderer->ClearCalls();
        node->Draw(*renderer);
        if (level == SHADER_LEVEL_NONE)
        {
            ASSERT_NE(node->GetColors(), nullptr);
            // Entry 3 is the last of the node's four vertices, so the new colour must have reached
            // the end of the buffer.
            EXPECT_EQ(node->GetColors()->GetElements()[3], ColorRGBA(0, 1, 0, 0.5f));
        }
        else
        {
            EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{0, 1, 0, 0.5f}));
        }
    }
}

TEST_F(ColorEffectTest, FixedPassGivesTheNodeColoursAndTheCameraMatrices)
{
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 0);
    Attach(ColorRGBA(0.5f, 0.25f, 1, 1));
    // Without a colour buffer on the node, the draw has to create one with an entry for each of
    // the four vertices.
    ASSERT_EQ(node->GetColors(), nullptr);
    renderer->ClearCalls();
    node->Draw(*renderer);

    ColorBuffer* colors = node->GetColors();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->GetQuantity(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colors->GetElements()[i], ColorRGBA(0.5f, 0.25f, 1, 1));
    const std::vector<std::string> expected = {"ApplyPass", "SetColors", "SetPositions", "SetIndices",
                                               "SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix",
                                               "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetColors")->objects[0], colors);
    EXPECT_EQ(renderer->Find("SetViewMatrix")->floats,
              (std::vector<float>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    // The translation 1, 2, 3 stands in elements 12 to 14, the last row, as Direct3D's row-vector
    // matrices expect.
    EXPECT_EQ(renderer->Find("SetWorldMatrix")->floats,
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));

    // Every draw writes the colour into the buffer the node now keeps; only a change goes to
    // the device again: a new colour, or an entry something else overwrote.
    size_t uploads = renderer->uploads.size();
    node->Draw(*renderer);
    EXPECT_EQ(node->GetColors(), colors);
    EXPECT_EQ(renderer->uploads.size(), uploads);
    effect->color = ColorRGBA(0, 1, 0, 1);
    node->Draw(*renderer);
    EXPECT_EQ(renderer->uploads.size(), uploads + 1);
    EXPECT_EQ(renderer->uploads.back(), colors);
    // The effect's own colour is unchanged here, so remembering the last colour drawn would not
    // reveal this edit; the entries themselves have to be compared.
    colors->GetElements()[2] = ColorRGBA(1, 1, 1, 1);
    node->Draw(*renderer);
    EXPECT_EQ(renderer->uploads.size(), uploads + 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colors->GetElements()[i], ColorRGBA(0, 1, 0, 1));
}

TEST_F(ColorEffectTest, FixedPassOverwritesAColourBufferOfAnotherLength)
{
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 0);
    // Seven entries for a node of four vertices: the pass keeps the buffer it finds and fills its
    // full length, instead of replacing it with one of four.
    Pointer<ColorBuffer> own = new ColorBuffer(7, nullptr);
    node->SetColors(own);
    Attach(ColorRGBA(0, 0, 1, 1));
    node->Draw(*renderer);
    EXPECT_EQ(node->GetColors(), own.Get());
    ASSERT_EQ(own->GetQuantity(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(own->GetElements()[i], ColorRGBA(0, 0, 1, 1));
}

TEST_F(ColorEffectTest, BlendedNodeGoesThroughTheSortedList)
{
    Attach(ColorRGBA(0, 0, 0, 0.5f));
    effect->SetSorted(true);
    EXPECT_TRUE(Pass0()->GetRenderStateBlock()->alphaBlend);
    renderer->ClearCalls();
    node->Draw(*renderer);
    // Draw only queues a sorted node: no DrawIndexed is recorded and one entry waits in the list
    // until FlushSortedDraws submits it.
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);
    ASSERT_EQ(renderer->GetSortedDraws().GetCount(), 1);
    renderer->FlushSortedDraws();
    EXPECT_EQ(renderer->Count("DrawIndexed"), 1u);
}

TEST_F(ColorEffectTest, WithoutAnOwnerThePassesDrawNothing)
{
    for (ShaderLevel level : {SHADER_LEVEL_2, SHADER_LEVEL_NONE})
    {
        SetLevels(level, level, 0);
        Pointer<ColorEffect> fx = new ColorEffect;
        ASSERT_EQ(fx->GetPassCount(), 1);
        // The effect was never given to a node. Its pass is still built, but applying it answers
        // 1, which tells the caller that there is nothing to draw.
        EXPECT_EQ(fx->GetCurrentTechnique()->ApplyPass(0), 1);
    }
}

TEST_F(ColorEffectTest, RecordIsTheSharedPartThenTheColour)
{
    Pointer<ColorEffect> fx = new ColorEffect(String("fade"));
    fx->color = ColorRGBA(0.0f, 0.5f, 1.0f, 0.25f);
    Stream out(0, 64);
    ASSERT_EQ(out.WriteObject(fx), 0);
    Record expected;
    // The expected bytes are put together by hand, so a changed layout is noticed even if writing
    // and reading change in step.
    expected.NewObject(fx->GetId(), "Qyx.ColorEffect", "fade").DefaultGeometryEffect().Color(0.0f, 0.5f, 1.0f, 0.25f);
    ASSERT_EQ(QyxTest::Written(out), expected.data);

    std::unique_ptr<Stream> in = QyxTest::ReadStream(expected.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<ColorEffect> copy = static_cast<ColorEffect*>(object);
    ASSERT_EQ(copy->GetType(), &ColorEffect::TYPE);
    EXPECT_EQ(copy->color, ColorRGBA(0.0f, 0.5f, 1.0f, 0.25f));
    // A loaded effect has to come with both techniques, not just the stored colour, or it could
    // not be drawn.
    EXPECT_EQ(copy->GetTechniqueCount(), 2);
}

TEST_F(ColorEffectTest, CutColourFailsAndKeepsTheColour)
{
    Record record;
    // Load is called on an existing object, so the record has no NewObject header. The colour
    // needs four floats and the data ends after three.
    record.Text("fade").I32(0).DefaultGeometryEffect().F32(1).F32(1).F32(1);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
    Pointer<ColorEffect> fx = new ColorEffect;
    fx->color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(fx->Load(*in), 1);
    EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить цвет. ID["));
    // None of the three floats that could be read may reach the effect: the colour is replaced as
    // a whole or not at all.
    EXPECT_EQ(fx->color, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
}
