/*
 * Checks how an effect picks the technique it draws with, from what the renderer's capabilities
 * allow and from whether its passes can be allocated. Each test starts with a recording renderer
 * whose capability record the tests overwrite to imitate weaker or stronger devices. An effect
 * settles its choice when its pass count is asked for, so device changes and forced allocation
 * failures have to be in place before that call. The tests then look at which technique is current
 * and which passes each technique holds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "render/ColorEffect.h"
#include "render/Effect.h"
#include "render/LightmapTexture1DLEffect.h"
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/NormalmapTextureEffect.h"
#include "render/PassTechnique.h"
#include "render/PostRenderEffect.h"
#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/ShadowmapEffect.h"
#include "render/Texture1DLEffect.h"
#include "render/TextureEffect.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/RecordingRenderer.h"

using namespace Qyx;

namespace
{

class PassTechniqueTest : public testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, though TearDown still runs. The
    // renderer pointer must be set before SetDevice, which writes through it.
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
        SetDevice(SHADER_LEVEL_3, 8, 8, true);
    }
    void TearDown() override
    {
        ReleaseRenderer();
        EngineTerminate();
    }
    // Gives vertex and pixel programs the same level. A test that needs them to differ writes the
    // capability record itself, as the table in NeedsAgainstDevices does.
    void SetDevice(ShaderLevel level, int32_t textures, int32_t lights, bool depth)
    {
        RendererCaps& caps = renderer->Caps();
        caps.vertexShaderLevel = level;
        caps.pixelShaderLevel = level;
        caps.maxSimultaneousTextures = textures;
        caps.maxActiveLights = lights;
        caps.depthTextures = depth;
    }

    // Valid only until ReleaseRenderer runs. The fixture never deletes through it, and a test that
    // releases the renderer early has to install another and store it here.
    QyxTest::RecordingRenderer* renderer = nullptr;
};

// A minimal pass that remembers the effect handed to its constructor, so a test can check that the
// technique passed the right one along.
class OrderPass : public Pass
{
public:
    explicit OrderPass(ColorEffect* effect_) : effect(effect_) {}
    int Apply() override { return 0; }
    ColorEffect* effect;
};

// Adds nothing but a distinct type. Since it derives from OrderPass, a dynamic_cast to it tells
// the two apart, while a static_cast to OrderPass is valid for both.
class SecondOrderPass : public OrderPass
{
public:
    using OrderPass::OrderPass;
};

TEST_F(PassTechniqueTest, NeedsAgainstDevices)
{
    // One case: what is asked for, then the device's levels and limits, then whether the needs
    // should count as met.
    struct Row
    {
        const char* what;
        TechniqueNeeds needs;
        ShaderLevel vertex, pixel;
        int32_t textures, lights;
        bool depth;
        bool met;
    };
    const TechniqueNeeds depthTextures{SHADER_LEVEL_NONE, 0, 0, true};
    // Limits are inclusive: two stages and one light are met by a device with exactly 2 and 1, but
    // not by one with 2 and 0. Programs are needed on both sides, so vertex level 3 with no pixel
    // level fails even a level 1 request. Needs left out ask for nothing, which is why level 2
    // programs pass on a level 3 device with 0 textures and 0 lights.
    const Row rows[] = {
        {"programs of any level on 1.x", TechniqueNeeds::Programs(SHADER_LEVEL_1), SHADER_LEVEL_1, SHADER_LEVEL_1, 0, 0,
         false, true},
        {"programs without pixel programs", TechniqueNeeds::Programs(SHADER_LEVEL_1), SHADER_LEVEL_3,
         SHADER_LEVEL_NONE, 8, 8, true, false},
        {"2.0 on 1.x pixel programs", TechniqueNeeds::Programs(SHADER_LEVEL_2), SHADER_LEVEL_3, SHADER_LEVEL_1, 8, 8,
         true, false},
        {"2.0 on 3.0", TechniqueNeeds::Programs(SHADER_LEVEL_2), SHADER_LEVEL_3, SHADER_LEVEL_3, 0, 0, false, true},
        {"two stages on one", TechniqueNeeds::FixedFunction(2), SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 1, 8, false,
         false},
        {"two stages and a light", TechniqueNeeds::FixedFunction(2, 1), SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 2, 1,
         false, true},
        {"a light on none", TechniqueNeeds::FixedFunction(2, 1), SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 2, 0, false,
         false},
        {"programs, three stages, on two", TechniqueNeeds::Programs(SHADER_LEVEL_1, 3), SHADER_LEVEL_2, SHADER_LEVEL_2,
         2, 8, false, false},
        {"depth textures missing", depthTextures, SHADER_LEVEL_3, SHADER_LEVEL_3, 8, 8, false, false},
        {"depth textures present", depthTextures, SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 0, 0, true,
         true},
        {"nothing on nothing", TechniqueNeeds::Nothing(), SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 0, 0, false, true},
    };
    for (const Row& row : rows)
    {
        RendererCaps& caps = renderer->Caps();
        caps.vertexShaderLevel = row.vertex;
        caps.pixelShaderLevel = row.pixel;
        caps.maxSimultaneousTextures = row.textures;
        caps.maxActiveLights = row.lights;
        caps.depthTextures = row.depth;
        EXPECT_EQ(row.needs.AreMet(), row.met) << row.what;
    }
    // Without a renderer only asking nothing builds.
    ReleaseRenderer();
    EXPECT_TRUE(TechniqueNeeds::Nothing().AreMet());
    EXPECT_FALSE(TechniqueNeeds::FixedFunction(1).AreMet());
    EXPECT_FALSE(depthTextures.AreMet());
    // The pointer from SetUp went stale with the release above, so it is replaced, and TearDown
    // again finds a renderer installed.
    renderer = QyxTest::InstallRecordingRenderer();
}

TEST_F(PassTechniqueTest, PassesAreMadeInOrderWithTheEffect)
{
    Pointer<ColorEffect> effect = new ColorEffect(String("fx"));
    // The result 0 is the new technique's index: it goes in front of the techniques the effect
    // already has, so it is tried first.
    int inserted = InsertPassTechnique<SecondOrderPass, OrderPass>(effect.Get(), TechniqueNeeds::Programs(SHADER_LEVEL_2));
    EXPECT_EQ(inserted, 0);
    ASSERT_EQ(effect->GetPassCount(), 2);
    Technique* technique = effect->GetCurrentTechnique();
    ASSERT_EQ(technique, effect->GetTechnique(0));
    EXPECT_NE(dynamic_cast<SecondOrderPass*>(technique->GetPass(0)), nullptr);
    // Position 1 must be the plain OrderPass. If the template arguments were built in reverse,
    // this cast would succeed and the one before it would give null.
    EXPECT_EQ(dynamic_cast<SecondOrderPass*>(technique->GetPass(1)), nullptr);
    EXPECT_EQ(static_cast<OrderPass*>(technique->GetPass(1))->effect, effect.Get());
}

TEST_F(PassTechniqueTest, ADeviceThatFallsShortGetsTheNextTechnique)
{
    Pointer<ColorEffect> effect = new ColorEffect(String("fx"));
    InsertPassTechnique<OrderPass>(effect.Get(), TechniqueNeeds::Programs(SHADER_LEVEL_2));
    // Lowered after the insertion but before the first pass count, so the needs have to be
    // compared with the device as it is when the choice is made. Level 1 is below the required 2.
    SetDevice(SHADER_LEVEL_1, 8, 8, true);
    ASSERT_EQ(effect->GetPassCount(), 1);
    // The rejected technique stays in the list at index 0 but has built no passes. The single pass
    // counted above belongs to index 1, the effect's own technique that the insertion moved back.
    EXPECT_EQ(effect->GetTechnique(0)->GetPassCount(), 0);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(1));
}

// Whether a pass of class P lacks one of the programs its constructor makes (false for a
// pass of another class).
template <class P>
bool LacksPrograms(Pass* pass)
{
    P* shaderPass = dynamic_cast<P*>(pass);
    return shaderPass && (!shaderPass->GetVertexShader() || !shaderPass->GetPixelShader());
}

bool LacksAnyProgram(Pass* pass)
{
    // Handled apart from the template because its vertex programs are fetched by index, 0 to 2,
    // and all three must exist along with the one pixel program.
    auto* receiver = dynamic_cast<ShadowmapReceiverPass*>(pass);
    if (receiver)
    {
        for (int32_t program = 0; program < 3; ++program)
        {
            if (!receiver->GetVertexShader(program))
                return true;
        }
        return !receiver->GetPixelShader();
    }
    // A pass matching none of these classes yields false, so it is judged only by its IsComplete
    // result in the test below.
    return LacksPrograms<ColorEffectShaderPass>(pass) || LacksPrograms<TextureEffectShaderPass>(pass) ||
           LacksPrograms<LightmapTextureEffectShaderPass>(pass) || LacksPrograms<Texture1DLEffectShaderPass>(pass) ||
           LacksPrograms<NormalmapTexture1DLEffectShaderPass>(pass) ||
           LacksPrograms<LightmapTexture1DLEffectShaderPass>(pass) || LacksPrograms<ReflectiveWaterPass>(pass);
}

// Every nothrow allocation a technique's choice makes fails in turn: the effect then either
// chooses a later technique or none, and never holds a pass that is missing or half made.
TEST_F(PassTechniqueTest, EveryFailedAllocationOfTheChoiceLeavesNoBrokenPass)
{
    struct Maker
    {
        const char* name;
        std::function<Effect*()> make;
    };
    const Maker makers[] = {
        {"ColorEffect", [] { return new ColorEffect(String("fx")); }},
        {"TextureEffect", [] { return new TextureEffect(String("fx")); }},
        {"LightmapTextureEffect", [] { return new LightmapTextureEffect(String("fx")); }},
        {"NormalmapTextureEffect", [] { return new NormalmapTextureEffect(String("fx")); }},
        {"Texture1DLEffect", [] { return new Texture1DLEffect(String("fx")); }},
        {"LightmapTexture1DLEffect", [] { return new LightmapTexture1DLEffect(String("fx")); }},
        {"NormalmapTexture1DLEffect", [] { return new NormalmapTexture1DLEffect(String("fx")); }},
        {"PostRenderEffect", [] { return new PostRenderEffect(String("fx")); }},
        {"ShadowmapEffect", [] { return new ShadowmapEffect(String("fx")); }},
        {"ReflectiveQuietFlatWaterEffect", [] { return new ReflectiveQuietFlatWaterEffect(String("fx")); }},
    };
    for (const Maker& maker : makers)
    {
        int32_t fallbacks = 0;
        bool reachedEnd = false;
        // The failing position moves forward by one each round until the choice finishes without
        // reaching it. If a choice made 5 allocations, rounds 0 to 4 would each break one and
        // round 5 would run undisturbed and end the loop. The limit of 64 keeps a choice that
        // never gets through from looping forever.
        for (int32_t fail = 0; fail < 64 && !reachedEnd; ++fail)
        {
            // A fresh effect each round keeps an earlier choice from carrying over. It is made
            // before the failure scope opens, so its constructor's allocations are not counted.
            Pointer<Effect> effect = maker.make();
            int32_t passes = 0;
            {
                // The scope covers only the pass count call, which makes the choice, so the checks
                // afterwards can allocate normally.
                QyxTest::AllocationFailure failure(fail);
                passes = effect->GetPassCount();
                reachedEnd = !failure.Reached();
            }
            Technique* chosen = effect->GetCurrentTechnique();
            if (reachedEnd)
            {
                // With no allocation failing, the full device from SetUp must get the first
                // technique.
                EXPECT_EQ(chosen, effect->GetTechnique(0)) << maker.name;
                break;
            }
            // Also counts rounds where no technique was chosen, as null differs from the first
            // technique too.
            if (chosen != effect->GetTechnique(0))
                ++fallbacks;
            for (int32_t i = 0; i < effect->GetTechniqueCount(); ++i)
            {
                Technique* technique = effect->GetTechnique(i);
                // A technique given up halfway must drop the passes it had already built.
                if (technique != chosen)
                    EXPECT_EQ(technique->GetPassCount(), 0) << maker.name << " allocation " << fail;
            }
            // Ties a null choice to a count of 0, so the loop below never dereferences a null
            // technique.
            ASSERT_EQ(passes, chosen ? chosen->GetPassCount() : 0) << maker.name;
            for (int32_t i = 0; i < passes; ++i)
            {
                Pass* pass = chosen->GetPass(i);
                ASSERT_NE(pass, nullptr) << maker.name << " allocation " << fail << " pass " << i;
                EXPECT_TRUE(pass->IsComplete()) << maker.name << " allocation " << fail << " pass " << i;
                EXPECT_FALSE(LacksAnyProgram(pass)) << maker.name << " allocation " << fail << " pass " << i;
            }
        }
        // Fails if all 64 rounds hit an allocation, since the undisturbed round would then never
        // have been checked.
        EXPECT_TRUE(reachedEnd) << maker.name;
        // Shows that at least one failure really cost the effect its first technique; otherwise
        // the checks above could pass without a fallback ever happening.
        EXPECT_GT(fallbacks, 0) << maker.name;
    }
}

TEST_F(PassTechniqueTest, AListThatCannotGrowKeepsItsRecords)
{
    Pointer<ColorEffect> effect = new ColorEffect(String("fx"));
    Technique* first = effect->GetTechnique(0);
    // Allocated before the failure scope, so that position 0 falls on the list's own growth and
    // not on this object.
    Technique* record = new PassTechnique<ColorEffect, OrderPass>(effect.Get(), TechniqueNeeds::Nothing());
    {
        QyxTest::AllocationFailure failure(0);
        // The record goes with the failure (the leak checker sees it otherwise).
        EXPECT_EQ(effect->InsertTechnique(record), 2);
        // Confirms that the insertion really tried to allocate, so the refusal came from the
        // forced failure.
        EXPECT_TRUE(failure.Reached());
    }
    EXPECT_EQ(effect->GetTechniqueCount(), 2);
    EXPECT_EQ(effect->GetTechnique(0), first);
    // The failure scope has ended, so here the null record alone causes the refusal. It gives the
    // same result, 2, where a successful insertion in the earlier test gave 0.
    EXPECT_EQ(effect->InsertTechnique(nullptr), 2);
    EXPECT_EQ(effect->GetTechniqueCount(), 2);
}

}
