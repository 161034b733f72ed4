/*
 * Checks what a geometry effect does for its derived classes: copying settings into the pass's
 * render state block, loading and saving them, counting time, and moving skinning between device
 * and processor. A bare effect with one pass stands in for a real one. Its technique is chosen
 * when the pass count is first asked for; from then on a setter reruns the pass's Setup, so tests
 * ask for the count first and then read the block or the setup counter. The skinning tests work
 * through Update, which compares the controller with the renderer's capabilities.
 */
#include <cfloat>

#include "render/ColorEffect.h"
#include "render/GeometryNodeEffect.h"
#include "render/GeometryNodeEffectPass.h"
#include "render/ShaderPrograms.h"
#include "scene/Node.h"
#include "scene/SkinController.h"
#include "tests/support/TestSupport.h"
#include "scene/SphereBoundingVolume.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// The shared part alone, with one technique of one base pass.
class PlainGeometryEffect : public GeometryNodeEffect
{
public:
    // Inserting the technique does not choose it. The choice, and with it a usable pass, comes
    // with the first GetPassCount call.
    PlainGeometryEffect() { InsertTechnique(new PlainTechnique(this)); }

    class PlainPass : public GeometryNodeEffectPass
    {
    public:
        explicit PlainPass(GeometryNodeEffect* effect) : GeometryNodeEffectPass(effect) {}
        // No test here draws through this pass, so there is no work to do and 0 is returned.
        int Apply() override { return 0; }
        // Counts the call, then lets the base fill the render state block. The setup made by the
        // base constructor is not counted: during base construction a virtual call reaches the
        // base version, and the counter does not exist yet.
        void Setup() override
        {
            ++setups;
            GeometryNodeEffectPass::Setup();
        }
        int setups = 0;
    };

    class PlainTechnique : public Technique
    {
    public:
        explicit PlainTechnique(GeometryNodeEffect* effect) : Technique(effect), m_effect(effect) {}
        bool Build() override
        {
            CreatePasses(1);
            SetPass(0, new PlainPass(m_effect));
            return true;
        }
        GeometryNodeEffect* m_effect;
    };

    // Gives null until a technique has been chosen, so call GetPassCount before using the result.
    // The cast holds because Build puts a PlainPass into slot 0.
    PlainPass* Pass0() const
    {
        Technique* technique = GetCurrentTechnique();
        return technique ? static_cast<PlainPass*>(technique->GetPass(0)) : nullptr;
    }
};

class GeometryNodeEffectTest : public QyxTest::MaterialEffectTest
{
};

}

TEST_F(GeometryNodeEffectTest, PassSetupCopiesTheSharedSettings)
{
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    // The colours all differ, so two fields swapped on the way to the block would show. The order
    // is diffuse, ambient, specular, emissive, power.
    effect->SetMaterial(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(1, 0, 0, 1),
                        ColorRGBA(0, 1, 0, 1), 7.0f);
    effect->SetWireframe(true);
    effect->SetAlphaTest(true, 128);
    // Sorting has no field of its own in the block; it arrives there as alphaBlend.
    effect->SetSorted(true);
    effect->SetBlendFactors(BLEND_ONE, BLEND_ZERO);
    effect->SetFog(true);
    // The exponent 2.01 lies just above 2, which selects squared exponential fog below.
    effect->SetFogParameters(ColorRGBA(0.25f, 0.5f, 0.75f, 1), 0.02f, 2.01f);
    effect->SetCull(false);
    // This call chooses the technique. Without it Pass0 would return null.
    ASSERT_EQ(effect->GetPassCount(), 1);

    PlainGeometryEffect::PlainPass* pass = effect->Pass0();
    // A reference to the live block, not a copy: the fog change at the end of the test is seen
    // through it without fetching it again.
    const RenderStateBlock& block = *pass->GetRenderStateBlock();
    EXPECT_EQ(block.diffuse, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(block.ambient, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(block.specular, ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(block.emissive, ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(block.power, 7.0f);
    EXPECT_TRUE(block.wireframe);
    EXPECT_TRUE(block.alphaTest);
    EXPECT_EQ(block.alphaReference, 128);
    EXPECT_EQ(block.alphaFunction, COMPARE_GREATER_EQUAL);
    EXPECT_TRUE(block.alphaBlend);
    EXPECT_EQ(block.sourceBlend, BLEND_ONE);
    EXPECT_EQ(block.destinationBlend, BLEND_ZERO);
    EXPECT_TRUE(block.fog);
    EXPECT_EQ(block.fogColor, ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(block.fogDensity, 0.02f);
    EXPECT_EQ(block.fogMode, FOG_EXPONENTIAL_SQUARED);
    EXPECT_FALSE(block.perPixelFog);
    EXPECT_FALSE(block.cull);
    // Untouched: the block's own defaults.
    EXPECT_EQ(block.cullMode, CULL_COUNTER_CLOCKWISE);
    EXPECT_TRUE(block.depthTest);
    EXPECT_EQ(block.shadeMode, SHADE_GOURAUD);

    // An exponent of exactly 2 is plain exponential fog.
    effect->SetFogParameters(ColorRGBA(1, 1, 1, 1), 0.02f, 2.0f);
    EXPECT_EQ(block.fogMode, FOG_EXPONENTIAL);
}

// Before the choice a setter has no pass to work on, so the flag is kept in the effect and picked
// up by the setup that comes with the choice. After it, each setter call reruns the setup.
TEST_F(GeometryNodeEffectTest, SettersBeforeTheChoiceOnlyStoreTheFlag)
{
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    effect->SetFog(true);
    effect->SetSway(true);
    EXPECT_EQ(effect->GetCurrentTechnique(), nullptr);
    ASSERT_EQ(effect->GetPassCount(), 1);
    PlainGeometryEffect::PlainPass* pass = effect->Pass0();
    // Built after the flags: the base setup in the constructor, then the choice's setup.
    EXPECT_EQ(pass->setups, 1);
    EXPECT_TRUE(pass->GetRenderStateBlock()->fog);

    // Cleared by hand, so that the dirty flag seen below must come from the next setter.
    pass->SetDirty(false);
    effect->SetSway(false);
    EXPECT_EQ(pass->setups, 2);
    EXPECT_TRUE(pass->IsDirty());
    effect->SetSorted(true);
    effect->SetFog(false);
    // Two more setters, two more setups: 2 + 2 = 4. Setup calls are not gathered into one.
    EXPECT_EQ(pass->setups, 4);
    EXPECT_FALSE(pass->GetRenderStateBlock()->fog);
}

// A half counts as set when it is not zero, whichever bit is on: 0x02 blends just as 0x01 does.
// The high half is inverted, so 0x80 gives blend off and culling off, while 0x00 leaves culling
// on.
TEST_F(GeometryNodeEffectTest, FlagByteLoadsBlendFromTheLowHalfAndCullFromTheHighHalf)
{
    struct Case
    {
        uint8_t flags;
        bool blend;
        bool cull;
    };
    const Case cases[] = {{0x11, true, false}, {0x10, false, false}, {0x01, true, true},
                          {0x02, true, true},  {0x00, false, true},  {0x80, false, false}};
    for (const Case& c : cases)
    {
        Record record;
        record.Text("fx").I32(0).DefaultGeometryEffect(c.flags);
        std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
        Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
        ASSERT_EQ(effect->Load(*in), 0) << int(c.flags);
        EXPECT_EQ(effect->IsSorted(), c.blend) << int(c.flags);
        EXPECT_EQ(effect->GetCull(), c.cull) << int(c.flags);
        // Nothing may be left over: a load that read too few bytes would put the next object in a
        // stream out of step.
        EXPECT_EQ(in->GetBytesLeft(), 0u);
    }
}

TEST_F(GeometryNodeEffectTest, SaveWritesTheFlagsAsOneByte)
{
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    effect->SetName(String("fx"));
    effect->SetSorted(true);
    effect->SetCull(false);
    Stream out(0, 64);
    ASSERT_EQ(effect->Save(out), 0);
    Record expected;
    // Sorted gives 1 in the low half and culling switched off gives 1 in the high half, together
    // 0x11.
    expected.Text("fx").I32(0).DefaultGeometryEffect(0x11);
    EXPECT_EQ(QyxTest::Written(out), expected.data);
}

TEST_F(GeometryNodeEffectTest, EveryCutOfTheRecordFailsWithAMessage)
{
    Record record;
    record.Text("fx").I32(0).DefaultGeometryEffect(0);
    // The length of the name, its two letters and the integer after it make 10 bytes. Starting
    // there keeps the object part whole, so each failure arises in the effect's own part.
    const size_t objectPart = 4 + 2 + 4;
    for (size_t length = objectPart; length < record.data.size(); ++length)
    {
        std::vector<uint8_t> cut(record.data.begin(), record.data.begin() + static_cast<long>(length));
        std::unique_ptr<Stream> in = QyxTest::ReadStream(cut);
        Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
        // Fog values set beforehand, so that a field written by a failed load can be told from one
        // left alone.
        effect->SetFogParameters(ColorRGBA(1, 1, 1, 1), 0.001f, 3.0f);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(effect->Load(*in), 1) << length;
        EXPECT_FALSE(log->lines.empty()) << length;
        // Cut before the link: nothing half read, the fields keep their values.
        if (length < record.data.size() - 4)
        {
            EXPECT_EQ(effect->GetFogExponent(), 3.0f) << length;
        }
    }
}

// A wrong class here fails the whole load with 1. A second texture of the wrong class is treated
// more mildly in the texture effect tests: it becomes null with a warning.
TEST_F(GeometryNodeEffectTest, SkinControllerLinkOfAnotherClassIsRefused)
{
    Record record;
    record.Text("fx").I32(0).DefaultGeometryEffect(0);
    // The record ends with the four-byte controller link. It is cut off and a complete object of
    // another class is put in its place.
    record.data.resize(record.data.size() - 4);
    record.NewObject(900, "Qyx.Vector3Buffer", "v").I32(0);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(record.data);
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(effect->Load(*in), 1);
    EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить контроллер скиннинга. ID["));
    EXPECT_EQ(effect->GetSkinController(), nullptr);
}

TEST_F(GeometryNodeEffectTest, UpdateAccumulatesTimeInSinglePrecision)
{
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    // Both steps and their sum 0.75 are exact in binary floating point, so the test can compare
    // for equality.
    effect->Update(0.25);
    effect->Update(0.5);
    EXPECT_EQ(effect->GetTime(), 0.75f);
    float sway[4];
    effect->SetSway(true);
    effect->GetSwayConstant(sway);
    EXPECT_EQ(sway[0], 0.05f);
    EXPECT_EQ(sway[1], 1.0f);
    // The third value is the accumulated time; the first two are the effect's defaults, as nothing
    // here sets them.
    EXPECT_EQ(sway[2], 0.75f);
}

TEST_F(GeometryNodeEffectTest, SkinControllerTakesTheNodeOutOfCulling)
{
    Pointer<SkinController> skin = new SkinController;
    node->AttachController(skin);
    // Switched off first, so that the active state seen below must come from SetSkinController.
    skin->SetActive(false);
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    node->SetEffect(effect);
    effect->SetSkinController(skin);
    EXPECT_TRUE(skin->IsActive());
    EXPECT_FALSE(node->GetUpdateWorldBound());
    ASSERT_TRUE(node->GetWorldBound()->IsOfType(SphereBoundingVolume::TYPE));
    const SphereBoundingVolume* bound = static_cast<SphereBoundingVolume*>(node->GetWorldBound());
    // The largest float radius around the origin stands for an unbounded sphere. Bound updates are
    // off for the node as well, so that this sphere stays in place.
    EXPECT_EQ(bound->GetRadius(), FLT_MAX);
    EXPECT_EQ(bound->GetCenter().x, 0.0f);
    EXPECT_EQ(bound->GetCenter().z, 0.0f);
}

// From SHADER_LEVEL_2 on the effect keeps the controller and switches it off, as the device does
// the work. Below that it lets the controller go and leaves it active.
TEST_F(GeometryNodeEffectTest, UpdateHandsSkinningOverByVertexShaderLevel)
{
    struct Case
    {
        ShaderLevel level;
        bool kept;
    };
    const Case cases[] = {{SHADER_LEVEL_1, false}, {SHADER_LEVEL_2, true}, {SHADER_LEVEL_3, true},
                          {SHADER_LEVEL_NONE, false}};
    for (const Case& c : cases)
    {
        renderer->Caps().vertexShaderLevel = c.level;
        Pointer<SkinController> skin = new SkinController;
        Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
        effect->SetSkinController(skin);
        ASSERT_EQ(effect->GetPassCount(), 1);
        // Taken after the choice, so the comparison below counts just the setups caused by Update.
        int setups = effect->Pass0()->setups;
        effect->Update(0.1);
        EXPECT_EQ(effect->GetSkinController() != nullptr, c.kept) << c.level;
        // Kept: the device skins, the processor does not. Dropped: the processor skins again.
        EXPECT_EQ(skin->IsActive(), !c.kept) << c.level;
        // Dropping the controller changes the pass's settings and costs one setup; keeping it
        // costs none.
        EXPECT_EQ(effect->Pass0()->setups, c.kept ? setups : setups + 1) << c.level;
        // A second update must not flip the state reached by the first.
        effect->Update(0.1);
        EXPECT_EQ(skin->IsActive(), !c.kept) << c.level;
    }
}

TEST_F(GeometryNodeEffectTest, SkinPastTheShaderPaletteStaysOnTheProcessor)
{
    // Fifty bones fit the programs' palette; the fifty-first would be read from other constants.
    struct Case
    {
        int32_t bones;
        bool kept;
    };
    const Case cases[] = {{MAX_SHADER_BONES, true}, {MAX_SHADER_BONES + 1, false}};
    // The highest level used in these tests, so that the bone count alone decides.
    renderer->Caps().vertexShaderLevel = SHADER_LEVEL_3;
    for (const Case& c : cases)
    {
        Pointer<SkinController> skin = new SkinController;
        for (int32_t i = 0; i < c.bones; ++i)
            skin->AppendBone(new Node(String("bone")), Transform());
        Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
        effect->SetSkinController(skin);
        QyxTest::ScopedLogCapture log;
        effect->Update(0.1);
        // The first update has already dropped an oversized controller, so the second one adds no
        // further warning.
        effect->Update(0.1);
        EXPECT_EQ(effect->GetSkinController() != nullptr, c.kept) << c.bones;
        EXPECT_EQ(skin->IsActive(), !c.kept) << c.bones;
        int warnings = 0;
        for (const QyxTest::LogLine& line : log.Lines())
            warnings += line.level == LOG_WARNING;
        EXPECT_EQ(warnings, c.kept ? 0 : 1) << c.bones;
    }
}

// A controller that was handed to the device is inactive. When another takes its place it must be
// switched on again, or its mesh would be skinned by neither side.
TEST_F(GeometryNodeEffectTest, ReplacedControllerSkinsOnTheProcessorAgain)
{
    Pointer<SkinController> first = new SkinController;
    Pointer<SkinController> second = new SkinController;
    Pointer<PlainGeometryEffect> effect = new PlainGeometryEffect;
    effect->SetSkinController(first);
    // A step of zero length is enough for the hand-over; it does not depend on time passing.
    effect->Update(0.0);
    EXPECT_FALSE(first->IsActive());
    effect->SetSkinController(second);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(effect->GetSkinController(), second.Get());
}

// ReadObject creates the object from the class named in the stream, so this test uses a real
// effect class in place of the bare one.
TEST_F(GeometryNodeEffectTest, SkinControllerRoundTripsAsALink)
{
    Pointer<ColorEffect> effect = new ColorEffect(String("fx"));
    Pointer<SkinController> skin = new SkinController(String("skin"));
    effect->SetSkinController(skin);
    Stream out(0, 256);
    ASSERT_EQ(out.WriteObject(effect), 0);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(QyxTest::Written(out));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<ColorEffect> copy = static_cast<ColorEffect*>(object);
    ASSERT_NE(copy->GetSkinController(), nullptr);
    EXPECT_EQ(copy->GetSkinController()->GetName(), "skin");
    // A loaded controller starts out active; the hand-over to the device waits for an Update.
    EXPECT_TRUE(copy->GetSkinController()->IsActive());
}
