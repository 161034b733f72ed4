/*
 * Tests how an effect holds its techniques, picks one and applies its passes. Small subclasses
 * count the calls to Build, Setup and Apply, so the tests can tell what ran and how often. The
 * first GetPassCount walks the techniques from the front, keeps the first that builds and sets up
 * its passes; ApplyPass then goes through the renderer. Each test runs between EngineInitialize
 * and EngineTerminate, with a recording renderer whose call list is checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/EngineFunctions.h"
#include "render/Effect.h"
#include "render/Pass.h"
#include "render/SceneNodeEffect.h"
#include "render/Technique.h"
#include "scene/Controller.h"
#include "tests/support/RecordingRenderer.h"

using namespace Qyx;

namespace
{

class CountingPass : public Pass
{
public:
    explicit CountingPass(int result_) : result(result_) {}
    int Apply() override
    {
        ++applies;
        return result;
    }
    // The base version must still run, because it is what marks the pass dirty.
    void Setup() override
    {
        ++setups;
        Pass::Setup();
    }
    int result;
    int applies = 0;
    int setups = 0;
};

class CountingTechnique : public Technique
{
public:
    CountingTechnique(Effect* owner, bool canBuild_, std::vector<int> results_)
        : Technique(owner), canBuild(canBuild_), results(results_)
    {
    }
    // The attempt is counted even when it is refused, which lets the tests see repeated tries. A
    // refusal returns before any pass exists; otherwise there is one pass for each entry in
    // results.
    bool Build() override
    {
        ++builds;
        if (!canBuild)
            return false;
        CreatePasses(static_cast<int32_t>(results.size()));
        for (size_t i = 0; i < results.size(); ++i)
            SetPass(static_cast<int32_t>(i), new CountingPass(results[i]));
        return true;
    }
    // The cast is unchecked and relies on Build having made every pass of this technique.
    CountingPass* At(int32_t index) const { return static_cast<CountingPass*>(GetPass(index)); }

    bool canBuild;
    std::vector<int> results;
    int builds = 0;
};

// Brings no techniques of its own, so each test decides which ones there are and in what order.
class PlainEffect : public Effect
{
};

class CountingController : public Controller
{
public:
    void Update(double dt) override { times.push_back(dt); }
    std::vector<double> times;
};

class EffectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the renderer is released while the engine is still running.
        ReleaseRenderer();
        EngineTerminate();
    }

    QyxTest::RecordingRenderer* renderer = nullptr;
};

}

TEST_F(EffectTest, InsertTechniquePutsTheRecordInFront)
{
    Pointer<PlainEffect> effect = new PlainEffect;
    CountingTechnique* a = new CountingTechnique(effect, true, {0});
    CountingTechnique* b = new CountingTechnique(effect, true, {0});
    CountingTechnique* c = new CountingTechnique(effect, true, {0});
    effect->InsertTechnique(a);
    ASSERT_EQ(effect->GetTechniqueCount(), 1);
    effect->InsertTechnique(b);
    effect->InsertTechnique(c);
    ASSERT_EQ(effect->GetTechniqueCount(), 3);
    EXPECT_EQ(effect->GetTechnique(0), c);
    EXPECT_EQ(effect->GetTechnique(1), b);
    EXPECT_EQ(effect->GetTechnique(2), a);
    EXPECT_EQ(effect->GetTechnique(3), nullptr);
    EXPECT_EQ(a->GetOwner(), effect.Get());
}

TEST_F(EffectTest, FirstBuildableTechniqueIsChosenOnceAndKept)
{
    Pointer<PlainEffect> effect = new PlainEffect;
    CountingTechnique* plain = new CountingTechnique(effect, true, {0});
    CountingTechnique* better = new CountingTechnique(effect, true, {0, 0});
    CountingTechnique* shader = new CountingTechnique(effect, false, {0, 0, 0});
    // Each insertion goes to the front, so the walk tries shader first, then better, then plain.
    effect->InsertTechnique(plain);
    effect->InsertTechnique(better);
    effect->InsertTechnique(shader);
    // Inserting chooses nothing; the choice waits for the first GetPassCount.
    EXPECT_EQ(effect->GetCurrentTechnique(), nullptr);

    EXPECT_EQ(effect->GetPassCount(), 2);
    EXPECT_EQ(effect->GetCurrentTechnique(), better);
    // The refusing technique made no pass; the one behind the choice was never built.
    EXPECT_EQ(shader->GetPassCount(), 0);
    EXPECT_EQ(plain->builds, 0);
    EXPECT_EQ(better->At(0)->setups, 1);
    EXPECT_EQ(better->At(1)->setups, 1);

    // A second call returns the kept choice: the build and setup counts stay at 1.
    EXPECT_EQ(effect->GetPassCount(), 2);
    EXPECT_EQ(better->builds, 1);
    EXPECT_EQ(shader->builds, 1);
    EXPECT_EQ(better->At(0)->setups, 1);
}

TEST_F(EffectTest, WithoutABuildableTechniqueTheWalkIsRepeated)
{
    Pointer<PlainEffect> empty = new PlainEffect;
    EXPECT_EQ(empty->GetPassCount(), 0);

    Pointer<PlainEffect> effect = new PlainEffect;
    CountingTechnique* refusing = new CountingTechnique(effect, false, {0});
    effect->InsertTechnique(refusing);
    EXPECT_EQ(effect->GetPassCount(), 0);
    // A failed walk is not remembered, so each call tries the technique again and two calls make
    // two builds.
    EXPECT_EQ(effect->GetPassCount(), 0);
    EXPECT_EQ(refusing->builds, 2);
    EXPECT_EQ(effect->GetCurrentTechnique(), nullptr);

    // The device got better (it never does in a run): the next call finds it.
    refusing->canBuild = true;
    EXPECT_EQ(effect->GetPassCount(), 1);
}

TEST_F(EffectTest, ApplyPassMakesThePassCurrentAndAnswersItsApply)
{
    Pointer<PlainEffect> effect = new PlainEffect;
    CountingTechnique* technique = new CountingTechnique(effect, true, {0, 1});
    effect->InsertTechnique(technique);
    ASSERT_EQ(effect->GetPassCount(), 2);

    // The answer is the pass's own Apply result: 1 from the second pass and 0 from the first, as
    // listed in the constructor call.
    EXPECT_EQ(technique->ApplyPass(1), 1);
    EXPECT_EQ(renderer->GetCurrentPass(), technique->At(1));
    ASSERT_EQ(renderer->Count("ApplyPass"), 1u);
    EXPECT_EQ(renderer->Find("ApplyPass")->objects[0], technique->At(1));
    EXPECT_EQ(technique->ApplyPass(0), 0);
    EXPECT_EQ(technique->At(0)->applies, 1);

    // No pass there: nothing for the caller to draw, and nothing applied.
    EXPECT_EQ(technique->ApplyPass(2), 1);
    EXPECT_EQ(technique->ApplyPass(-1), 1);
    // The two calls are those for passes 1 and 0; the indices 2 and -1 never reached the renderer.
    EXPECT_EQ(renderer->Count("ApplyPass"), 2u);
}

TEST_F(EffectTest, SetupPassesReachesOnlyTheCurrentTechnique)
{
    Pointer<PlainEffect> effect = new PlainEffect;
    // No technique has been chosen yet, and the call has to cope with that.
    effect->SetupPasses();
    CountingTechnique* technique = new CountingTechnique(effect, true, {0});
    effect->InsertTechnique(technique);
    effect->GetPassCount();
    technique->At(0)->SetDirty(false);
    effect->SetupPasses();
    // One setup came from choosing the technique in GetPassCount, the other from SetupPasses.
    EXPECT_EQ(technique->At(0)->setups, 2);
    EXPECT_TRUE(technique->At(0)->IsDirty());
}

TEST_F(EffectTest, EnableDisableAndUpdate)
{
    Pointer<PlainEffect> effect = new PlainEffect;
    EXPECT_TRUE(effect->IsEnabled());
    effect->Disable();
    EXPECT_FALSE(effect->IsEnabled());
    effect->Enable();
    EXPECT_TRUE(effect->IsEnabled());

    CountingController* controller = new CountingController;
    effect->AttachController(controller);
    // The time goes on to the attached controller unchanged, once per call.
    effect->Update(0.125);
    ASSERT_EQ(controller->times.size(), 1u);
    EXPECT_EQ(controller->times[0], 0.125);
}

TEST_F(EffectTest, PassHoldsADefaultBlockAndIsReleasedByItsRenderer)
{
    CountingPass* pass = new CountingPass(0);
    ASSERT_NE(pass->GetRenderStateBlock(), nullptr);
    EXPECT_TRUE(pass->GetRenderStateBlock()->cull);
    EXPECT_TRUE(pass->IsDirty());
    pass->SetDirty(false);
    // The qualified call skips the counting override, so the base Setup is tested alone.
    pass->Pass::Setup();
    EXPECT_TRUE(pass->IsDirty());

    // A pass the renderer recorded asks it to free the recording.
    void* handle = pass;
    pass->BindTo(renderer, static_cast<int32_t>(sizeof(handle)), &handle);
    {
        // This is the only counted reference, so leaving the block destroys the pass and triggers
        // the release. Afterwards the raw pointer may only be compared as an address, as below,
        // and not dereferenced.
        Pointer<CountingPass> hold = pass;
    }
    ASSERT_EQ(renderer->Count("ReleasePass"), 1u);
    EXPECT_EQ(renderer->Find("ReleasePass")->objects[0], pass);

    // One that was never drawn asks nothing.
    {
        Pointer<CountingPass> unused = new CountingPass(0);
    }
    EXPECT_EQ(renderer->Count("ReleasePass"), 1u);
}

TEST_F(EffectTest, OnlyTheBlockIsCreatable)
{
    const char* const abstract[] = {"Qyx.Pass", "Qyx.Effect", "Qyx.SceneNodeEffect", "Qyx.GeometryNodeEffect"};
    for (const char* name : abstract)
    {
        Object* object = nullptr;
        // Creation by name has to report an error for these types and leave the output pointer
        // null.
        EXPECT_NE(CreateObjectByName(String(name), &object), 0) << name;
        EXPECT_EQ(object, nullptr) << name;
    }
    EXPECT_TRUE(SceneNodeEffect::TYPE.DerivesFrom(Effect::TYPE));
    EXPECT_EQ(Pass::TYPE.GetParent(), &Object::TYPE);
    // Code can still construct this type directly, although it cannot be created by name. It then
    // has no owner and no techniques, hence no passes.
    Pointer<SceneNodeEffect> bare = new SceneNodeEffect();
    EXPECT_EQ(bare->GetOwner(), nullptr);
    EXPECT_EQ(bare->GetPassCount(), 0);
}
