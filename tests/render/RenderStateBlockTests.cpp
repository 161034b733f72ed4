/*
 * Applies render state blocks to a recording sink and compares the resulting device calls, by
 * value and by order, with lists written out by hand. A test starts from a default
 * RenderStateBlock, changes a few fields and passes it to Write, which returns a flat vector of
 * StateCall. The helpers then compare the whole vector, look for an unbroken run in it, filter it
 * by stage or count one state. Expected values are plain device numbers instead of the engine's
 * constants, so a wrong mapping cannot cancel itself out. The last tests check the factory's
 * defaults and the value mappings directly, without a sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "render/RenderStateBlock.h"
#include "render/RenderStateSink.h"
#include "render/RenderStateValues.h"

using namespace Qyx;

namespace
{

// One device call: "rs" render state, "tss" stage state, "samp" sampler state, "mat" the
// material (its numbers in values).
struct StateCall
{
    // The kind decides how unit and type are read: the number 1 in type is COLOROP for "tss" but
    // ADDRESSU for "samp". Comparisons and filters therefore have to look at it first.
    std::string kind;
    uint32_t unit;
    uint32_t type;
    uint32_t value;
    std::vector<float> values;

    // The material floats compare exactly, with no tolerance, so an expected material must use the
    // same float literals that the block ends up passing.
    bool operator==(const StateCall& o) const
    {
        return kind == o.kind && unit == o.unit && type == o.type && value == o.value && values == o.values;
    }
};

// Googletest finds this operator by argument-dependent lookup and uses it to print vectors of
// calls when a comparison fails. The material's numbers are not printed.
std::ostream& operator<<(std::ostream& out, const StateCall& c)
{
    // std::hex stays set on a stream, so std::dec is put back before the next call prints its
    // decimal unit and type.
    out << c.kind << "(" << c.unit << ", " << c.type << ", 0x" << std::hex << c.value << std::dec << ")";
    return out;
}

// Turns each device call into one StateCall in a single vector, which keeps the order between
// render, stage, sampler and material calls. Fields that a kind does not use are stored as 0 or an
// empty list, exactly as Rs, Tss and Samp build them, so that equality works.
class RecordingSink : public RenderStateSink
{
public:
    void SetRenderState(uint32_t state, uint32_t value) override { calls.push_back({"rs", 0, state, value, {}}); }
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        calls.push_back({"tss", stage, type, value, {}});
    }
    void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        calls.push_back({"samp", sampler, type, value, {}});
    }
    void SetMaterial(const ColorRGBA& d, const ColorRGBA& a, const ColorRGBA& s, const ColorRGBA& e, float power) override
    {
        // Seventeen floats: four colours of four components in parameter order, then the power.
        // Expected "mat" entries must list them in the same order.
        calls.push_back({"mat", 0, 0, 0, {d.r, d.g, d.b, d.a, a.r, a.g, a.b, a.a, s.r, s.g, s.b, s.a, e.r, e.g, e.b, e.a, power}});
    }

    std::vector<StateCall> calls;
};

StateCall Rs(uint32_t state, uint32_t value) { return {"rs", 0, state, value, {}}; }
StateCall Tss(uint32_t stage, uint32_t type, uint32_t value) { return {"tss", stage, type, value, {}}; }
StateCall Samp(uint32_t stage, uint32_t type, uint32_t value) { return {"samp", stage, type, value, {}}; }

// Float-valued states travel through the 32-bit integer argument as their raw bit pattern, not as
// a converted number: 0.5f becomes 0x3F000000, not 0. Copying with memcpy avoids the undefined
// behaviour of reading a float through an integer pointer.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Each call uses a new sink, so the result holds the calls of this one application and nothing
// from an earlier one.
std::vector<StateCall> Write(const RenderStateBlock& block)
{
    RecordingSink sink;
    block.ApplyRenderStates(sink);
    return sink.calls;
}

// The calls of one stage (and its sampler) in order.
std::vector<StateCall> StageCalls(const std::vector<StateCall>& calls, uint32_t stage)
{
    std::vector<StateCall> out;
    for (const StateCall& c : calls)
    {
        // Render state and material calls are recorded with unit 0, so without the kind test they
        // would be taken for calls of stage 0.
        if ((c.kind == "tss" || c.kind == "samp") && c.unit == stage)
            out.push_back(c);
    }
    return out;
}

// Whether expected appears as one run of consecutive calls.
bool ContainsRun(const std::vector<StateCall>& calls, const std::vector<StateCall>& expected)
{
    // The sum on the left avoids the unsigned wrap that calls.size() - expected.size() would give
    // when the run is longer than the list. An empty run matches at once, provided it is tried at
    // i = 0.
    for (size_t i = 0; i + expected.size() <= calls.size(); ++i)
    {
        // std::equal takes no end for the second range. The loop condition guarantees that
        // expected.size() calls are left from position i.
        if (std::equal(expected.begin(), expected.end(), calls.begin() + static_cast<std::ptrdiff_t>(i)))
            return true;
    }
    return false;
}

// Adds up the boolean matches, ignoring unit and value, so a state written twice with different
// values counts as 2.
size_t CountState(const std::vector<StateCall>& calls, const std::string& kind, uint32_t type)
{
    size_t count = 0;
    for (const StateCall& c : calls)
        count += c.kind == kind && c.type == type;
    return count;
}

}

// Compares the complete list, so an extra, missing or moved call fails here: 12 calls before the
// stages, 16 for each of the 8 stages and one at the end, 141 in all.
TEST(RenderStateBlockTest, DefaultBlockWritesTheFullListInOrder)
{
    RenderStateBlock block;
    std::vector<StateCall> expected = {
        Rs(27, 0),  // ALPHABLENDENABLE
        Rs(15, 0),  // ALPHATESTENABLE
        Rs(22, 3),  // CULLMODE counter-clockwise
        Rs(28, 0),  // FOGENABLE
        {"mat", 0, 0, 0, {0.8f, 0.8f, 0.8f, 1, 0.2f, 0.2f, 0.2f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}},
        Rs(9, 2),    // SHADEMODE Gouraud
        Rs(52, 0),   // STENCILENABLE
        Rs(185, 0),  // TWOSIDEDSTENCILMODE
        Rs(8, 3),    // FILLMODE solid
        Rs(7, 1),    // ZENABLE
        Rs(14, 1),   // ZWRITEENABLE
        Rs(23, 4),   // ZFUNC less or equal
    };
    // The stages differ in their unit and in TEXCOORDINDEX, which follows the stage number: stage
    // 5 reads coordinate set 5.
    for (uint32_t stage = 0; stage < 8; ++stage)
    {
        const std::vector<StateCall> stageCalls = {
            Tss(stage, 1, 4),          // COLOROP modulate
            Tss(stage, 2, 2),          // COLORARG1 texture
            Tss(stage, 4, 4),          // ALPHAOP modulate
            Tss(stage, 5, 2),          // ALPHAARG1 texture
            Tss(stage, 3, 1),          // COLORARG2 current
            Tss(stage, 6, 1),          // ALPHAARG2 current
            Rs(60, 0xFFFFFFFF),        // TEXTUREFACTOR white
            Samp(stage, 6, 2),         // MINFILTER linear
            Samp(stage, 5, 2),         // MAGFILTER linear
            Samp(stage, 7, 2),         // MIPFILTER linear
            Samp(stage, 1, 1),         // ADDRESSU wrap
            Samp(stage, 2, 1),         // ADDRESSV
            Samp(stage, 3, 1),         // ADDRESSW
            Samp(stage, 4, 0xFF00FF00),  // BORDERCOLOR green
            Tss(stage, 11, stage),     // TEXCOORDINDEX = the stage's own set
            Tss(stage, 24, 0),         // TEXTURETRANSFORMFLAGS disable
        };
        expected.insert(expected.end(), stageCalls.begin(), stageCalls.end());
    }
    // The point sprite switch comes after the last stage, and for a default block it is written as
    // off without any size or scale parameters.
    expected.push_back(Rs(156, 0));  // POINTSPRITEENABLE
    EXPECT_EQ(Write(block), expected);
}

// Each case switches on one feature and expects its switch and parameters as one unbroken run.
// Several runs also include the neighbouring state, which shows that nothing more is written in
// between.
TEST(RenderStateBlockTest, SwitchedOnStatesWriteTheirParameters)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which keeps the case
        // table a simple array.
        void (*change)(RenderStateBlock&);
        std::vector<StateCall> run;
        // Render states that must not be written at all in this case, such as FOGSTART (36) and
        // FOGEND (37) for exponential fog, which works from a density.
        std::vector<uint32_t> absent;
    };
    // In the blending case, 27 is switched on, the source factor becomes 9 and the destination
    // factor 7, and then 15 follows directly as in the default list. The fog runs contain
    // 0xFF7F7F7F because the default fog colour is left alone, and a component of 0.5 gives 127.5,
    // truncated to 0x7F.
    const Case cases[] = {
        {"blending", [](RenderStateBlock& b) { b.alphaBlend = true; b.sourceBlend = BLEND_DESTINATION_COLOR; b.destinationBlend = BLEND_DESTINATION_ALPHA; },
         {Rs(27, 1), Rs(19, 9), Rs(20, 7), Rs(15, 0)}, {}},
        {"alpha test", [](RenderStateBlock& b) { b.alphaTest = true; b.alphaReference = 128; b.alphaFunction = COMPARE_GREATER_EQUAL; },
         {Rs(15, 1), Rs(24, 128), Rs(25, 7), Rs(22, 3)}, {}},
        {"no culling", [](RenderStateBlock& b) { b.cull = false; b.cullMode = CULL_CLOCKWISE; }, {Rs(22, 1)}, {}},
        {"clockwise", [](RenderStateBlock& b) { b.cullMode = CULL_CLOCKWISE; }, {Rs(22, 2)}, {}},
        // The other fog-mode state is switched off so an earlier block's choice cannot stay.
        {"exponential per-pixel fog", [](RenderStateBlock& b) { b.fog = true; b.fogMode = FOG_EXPONENTIAL; b.perPixelFog = true; b.fogDensity = 0.5f; },
         {Rs(28, 1), Rs(34, 0xFF7F7F7F), Rs(35, 1), Rs(140, 0), Rs(38, Bits(0.5f))}, {36, 37}},
        {"squared vertex fog", [](RenderStateBlock& b) { b.fog = true; b.fogMode = FOG_EXPONENTIAL_SQUARED; },
         {Rs(28, 1), Rs(34, 0xFF7F7F7F), Rs(140, 2), Rs(35, 0), Rs(38, Bits(1.0f))}, {36, 37}},
        {"linear fog", [](RenderStateBlock& b) { b.fog = true; b.fogStart = 10; b.fogEnd = 20; },
         {Rs(28, 1), Rs(34, 0xFF7F7F7F), Rs(140, 3), Rs(35, 0), Rs(36, Bits(10.0f)), Rs(37, Bits(20.0f))}, {38}},
        {"flat", [](RenderStateBlock& b) { b.shadeMode = SHADE_FLAT; }, {Rs(9, 1)}, {}},
        {"stencil", [](RenderStateBlock& b) { b.stencil = true; b.stencilFunction = COMPARE_EQUAL; b.stencilReference = 5; b.stencilFail = STENCIL_INVERT; b.stencilPass = STENCIL_INCREMENT; b.stencilDepthFail = STENCIL_DECREMENT; },
         {Rs(52, 1), Rs(56, 3), Rs(57, 5), Rs(53, 6), Rs(55, 7), Rs(54, 8), Rs(185, 0)}, {}},
        {"two-sided stencil", [](RenderStateBlock& b) { b.twoSidedStencil = true; b.backStencilFunction = COMPARE_NOT_EQUAL; b.backStencilFail = STENCIL_ZERO; b.backStencilPass = STENCIL_REPLACE; },
         {Rs(185, 1), Rs(189, 6), Rs(186, 2), Rs(188, 3), Rs(187, 1), Rs(8, 3)}, {}},
        {"wireframe", [](RenderStateBlock& b) { b.wireframe = true; }, {Rs(8, 2)}, {}},
        {"no depth test", [](RenderStateBlock& b) { b.depthTest = false; }, {Rs(7, 0), Tss(0, 1, 4)}, {14, 23}},
        {"depth without writes", [](RenderStateBlock& b) { b.depthWrite = false; b.depthFunction = COMPARE_ALWAYS; }, {Rs(7, 1), Rs(14, 0), Rs(23, 8)}, {}},
        {"point sprites", [](RenderStateBlock& b) { b.pointSprites = true; },
         {Rs(156, 1), Rs(157, 1), Rs(154, Bits(0.1f)), Rs(155, 0), Rs(158, 0), Rs(159, 0), Rs(160, Bits(1.0f))}, {}},
    };
    for (const Case& c : cases)
    {
        // A new block for each case keeps one case's change from leaking into the next.
        RenderStateBlock block;
        c.change(block);
        std::vector<StateCall> calls = Write(block);
        EXPECT_TRUE(ContainsRun(calls, c.run)) << c.what;
        for (uint32_t state : c.absent)
            EXPECT_EQ(CountState(calls, "rs", state), 0u) << c.what << " state " << state;
    }
}

// Works on stage 1 and expects the operations and arguments, then the texture factor, without a
// gap. Arguments that an operation does not read are left out: replace writes no second argument,
// while interpolation adds a third.
TEST(RenderStateBlockTest, ApplyModesChooseTheStageOperations)
{
    struct Case
    {
        const char* what;
        void (*change)(TextureStageState&);
        std::vector<StateCall> run;
    };
    // The number 26 has two roles in these runs: in Tss(1, 1, 26) it is the interpolate operation,
    // in Tss(1, 26, 2) it is the COLORARG0 stage state receiving the texture.
    const Case cases[] = {
        {"replace", [](TextureStageState& s) { s.applyMode = APPLY_REPLACE; },
         {Tss(1, 1, 2), Tss(1, 2, 2), Tss(1, 4, 2), Tss(1, 5, 2), Rs(60, 0xFFFFFFFF)}},
        {"decal", [](TextureStageState& s) { s.applyMode = APPLY_DECAL; },
         {Tss(1, 1, 13), Tss(1, 2, 2), Tss(1, 4, 2), Tss(1, 5, 1), Tss(1, 3, 1), Rs(60, 0xFFFFFFFF)}},
        {"blend", [](TextureStageState& s) { s.applyMode = APPLY_BLEND; },
         {Tss(1, 1, 26), Tss(1, 2, 3), Tss(1, 4, 4), Tss(1, 5, 2), Tss(1, 3, 1), Tss(1, 6, 1), Tss(1, 26, 2), Rs(60, 0xFFFFFFFF)}},
        {"add", [](TextureStageState& s) { s.applyMode = APPLY_ADD; },
         {Tss(1, 1, 7), Tss(1, 2, 2), Tss(1, 4, 7), Tss(1, 5, 2), Tss(1, 3, 1), Tss(1, 6, 1), Rs(60, 0xFFFFFFFF)}},
        {"an unknown mode modulates", [](TextureStageState& s) { s.applyMode = 42; },
         {Tss(1, 1, 4), Tss(1, 2, 2), Tss(1, 4, 4), Tss(1, 5, 2), Tss(1, 3, 1), Tss(1, 6, 1), Rs(60, 0xFFFFFFFF)}},
        // Interpolate reads three arguments, each its source plus its operand's flags.
        {"combine interpolate", [](TextureStageState& s) {
             // Colour and alpha both interpolate, so each needs three arguments; the third ones go
             // to stage states 26 and 27, after the first and second.
             s.applyMode = APPLY_COMBINE; s.colorOperation = COMBINE_INTERPOLATE; s.alphaOperation = COMBINE_INTERPOLATE;
             // Primary colour is source 0, and one-minus-alpha sets both the complement flag 0x10
             // and the alpha replicate flag 0x20, which gives the 0x30 expected in COLORARG1.
             s.colorSource1 = SOURCE_PRIMARY_COLOR; s.colorOperand1 = OPERAND_ONE_MINUS_ALPHA;
             // Texture is source 2; with the complement flag 0x10 it becomes 0x12 in COLORARG2.
             s.colorSource2 = SOURCE_TEXTURE; s.colorOperand2 = OPERAND_ONE_MINUS_COLOR;
             // The constant colour is source 3, the texture factor; with the alpha replicate flag
             // 0x20 it becomes 0x23.
             s.colorSource0 = SOURCE_CONSTANT_COLOR; s.colorOperand0 = OPERAND_ALPHA;
             // The previous stage's result is source 1, and the plain colour operand adds no flag,
             // so ALPHAARG0 is 0x01.
             s.alphaSource0 = SOURCE_PREVIOUS; s.alphaOperand0 = OPERAND_COLOR; },
         {Tss(1, 1, 26), Tss(1, 2, 0x30), Tss(1, 4, 26), Tss(1, 5, 0x22), Tss(1, 3, 0x12), Tss(1, 6, 0x21),
          Tss(1, 26, 0x23), Tss(1, 27, 0x01), Rs(60, 0xFFFFFFFF)}},
        {"combine replace", [](TextureStageState& s) {
             // Colour and alpha choose their arguments separately: replacing colour writes no
             // COLORARG2 (3), while subtracting alpha still writes ALPHAARG2 (6). The alpha
             // arguments 0x22 and 0x21 show that the default alpha operand replicates alpha.
             s.applyMode = APPLY_COMBINE; s.colorOperation = COMBINE_REPLACE; s.alphaOperation = COMBINE_SUBTRACT; },
         {Tss(1, 1, 2), Tss(1, 2, 2), Tss(1, 4, 10), Tss(1, 5, 0x22), Tss(1, 6, 0x21), Rs(60, 0xFFFFFFFF)}},
        {"combine add signed", [](TextureStageState& s) {
             // Both operations read two arguments here, so stage states 3 and 6 both appear, with
             // operation 8 for colour and 7 for alpha.
             s.applyMode = APPLY_COMBINE; s.colorOperation = COMBINE_ADD_SIGNED; s.alphaOperation = COMBINE_ADD; },
         {Tss(1, 1, 8), Tss(1, 2, 2), Tss(1, 4, 7), Tss(1, 5, 0x22), Tss(1, 3, 1), Tss(1, 6, 0x21), Rs(60, 0xFFFFFFFF)}},
    };
    for (const Case& c : cases)
    {
        RenderStateBlock block;
        c.change(block.stages[1]);
        std::vector<StateCall> calls = Write(block);
        EXPECT_TRUE(ContainsRun(calls, c.run)) << c.what;
        // Nothing but the listed stage states come before the texture factor.
        std::vector<StateCall> stage = StageCalls(calls, 1);
        // Counts the stage states that come before the sampler calls or TEXCOORDINDEX (11),
        // whichever is first.
        size_t operations = 0;
        while (operations < stage.size() && stage[operations].kind == "tss" && stage[operations].type != 11)
            ++operations;
        // The run ends with the texture factor, a render state that StageCalls drops, hence the
        // minus one: the replace run has 5 entries and 4 stage states.
        EXPECT_EQ(operations, c.run.size() - 1) << c.what;
    }
}

// The generation mode sits in the upper half of TEXCOORDINDEX, the coordinate set in the lower
// half: reflection on stage 3 is 0x30000 plus 3. Generated coordinates use the three-component
// transform flag 3, while projected ones keep the plain index and use flag 256.
TEST(RenderStateBlockTest, CoordinateGenerationSetsIndexFlagsAndTransforms)
{
    struct Case
    {
        int32_t mode;
        uint32_t index;
        uint32_t flags;
        bool normalize;
    };
    const Case cases[] = {
        {TEXGEN_NONE, 3, 0, false},          {TEXGEN_REFLECTION_VECTOR, 0x30003, 3, true},
        {TEXGEN_NORMAL, 0x10003, 3, true},   {TEXGEN_POSITION, 0x20003, 3, true},
        {TEXGEN_SPHERE_MAP, 0x40003, 3, true}, {TEXGEN_PROJECTED, 3, 256, false},
    };
    for (const Case& c : cases)
    {
        RenderStateBlock block;
        // With a stage other than 0, the expected index also proves that the stage number is kept
        // beside the mode bits.
        block.stages[3].texGenMode = c.mode;
        std::vector<StateCall> calls = Write(block);
        std::vector<StateCall> run = {Tss(3, 11, c.index), Tss(3, 24, c.flags)};
        // Modes that generate coordinates also switch on NORMALIZENORMALS (143), directly after
        // the transform flags.
        if (c.normalize)
            run.push_back(Rs(143, 1));
        EXPECT_TRUE(ContainsRun(calls, run)) << c.mode;
        // Counting over the whole list also shows that the other seven stages, which generate
        // nothing, do not write the state.
        EXPECT_EQ(CountState(calls, "rs", 143), c.normalize ? 1u : 0u) << c.mode;
    }
}

// TEXTUREFACTOR is one value for the whole device, yet each stage writes its own constant colour
// to it, so the value of stage 7 is what remains.
TEST(RenderStateBlockTest, LastStageConstantColourIsTheTextureFactorLeft)
{
    RenderStateBlock block;
    block.stages[0].constantColor = ColorRGBA(1, 0, 0, 1);
    std::vector<StateCall> calls = Write(block);
    std::vector<uint32_t> factors;
    for (const StateCall& c : calls)
    {
        if (c.kind == "rs" && c.type == 60)
            factors.push_back(c.value);
    }
    // Has to be an ASSERT, because front and back on an empty vector are undefined.
    ASSERT_EQ(factors.size(), 8u);
    EXPECT_EQ(factors.front(), 0xFFFF0000u);
    EXPECT_EQ(factors.back(), 0xFFFFFFFFu);
}

// One minification value yields two sampler states: FILTER_NEAREST_LINEAR_MIP gives point
// minification (1) and linear mip filtering (2). The filters without a mip part give mip filter 0,
// which switches mipmapping off.
TEST(RenderStateBlockTest, FiltersAndAddressesMapToTheSamplerStates)
{
    struct Case
    {
        int32_t minification;
        int32_t magnification;
        uint32_t min;
        uint32_t mag;
        uint32_t mip;
    };
    const Case cases[] = {
        {FILTER_NEAREST, FILTER_NEAREST, 1, 1, 0},
        {FILTER_LINEAR, FILTER_LINEAR, 2, 2, 0},
        {FILTER_NEAREST_NEAREST_MIP, FILTER_NEAREST, 1, 1, 1},
        {FILTER_NEAREST_LINEAR_MIP, FILTER_NEAREST, 1, 1, 2},
        {FILTER_LINEAR_NEAREST_MIP, FILTER_LINEAR, 2, 2, 1},
        {FILTER_LINEAR_LINEAR_MIP, FILTER_LINEAR, 2, 2, 2},
    };
    for (const Case& c : cases)
    {
        RenderStateBlock block;
        block.stages[2].minificationFilter = c.minification;
        block.stages[2].magnificationFilter = c.magnification;
        block.stages[2].addressU = ADDRESS_CLAMP;
        block.stages[2].addressV = ADDRESS_BORDER;
        // Components outside 0 to 1 are clamped before packing: 0.5 gives 0x7F, 0.25 gives 63.75
        // and so 0x3F, 2.0 gives 0xFF and alpha -1.0 gives 0x00, together 0x007F3FFF.
        block.stages[2].borderColor = ColorRGBA(0.5f, 0.25f, 2.0f, -1.0f);
        // addressU and addressV are changed but addressW is not, so Samp(2, 3, 1) checks that it
        // keeps the default wrap.
        EXPECT_TRUE(ContainsRun(Write(block), {Samp(2, 6, c.min), Samp(2, 5, c.mag), Samp(2, 7, c.mip), Samp(2, 1, 3),
                                               Samp(2, 2, 4), Samp(2, 3, 1), Samp(2, 4, 0x007F3FFF)}))
            << c.minification;
    }
}

TEST(RenderStateBlockTest, FactoryMakesADefaultBlock)
{
    ASSERT_EQ(EngineInitialize(), 0);
    Object* object = nullptr;
    ASSERT_EQ(CreateObjectByName(String("Qyx.RenderStateBlock"), &object), 0);
    // The cast is unchecked and relies on the factory having made the class that the name asks
    // for.
    Pointer<RenderStateBlock> block = static_cast<RenderStateBlock*>(object);
    EXPECT_TRUE(block->IsDirty());
    EXPECT_TRUE(block->depthTest);
    EXPECT_EQ(block->destinationBlend, BLEND_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_EQ(block->stages[7].minificationFilter, FILTER_LINEAR_LINEAR_MIP);
    // Dropped by hand because the pointer would otherwise let go at the end of the scope, after
    // EngineTerminate has already run.
    block = nullptr;
    EngineTerminate();
}

// The index in each table is the engine value and the entry is the device value expected for it.
// The orders differ, which is why a plain offset would not do: comparison 2 maps to 4 while 3 maps
// to 3.
TEST(RenderStateValuesTest, EngineValuesMapToDeviceValues)
{
    const uint32_t blend[] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ToDeviceBlend(i), blend[i]) << i;
    const uint32_t compare[] = {1, 2, 4, 3, 6, 5, 7, 8};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ToDeviceCompare(i), compare[i]) << i;
    const uint32_t stencil[] = {1, 2, 3, 6, 7, 8};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(ToDeviceStencil(i), stencil[i]) << i;
    EXPECT_EQ(ToDeviceFog(FOG_LINEAR), 3u);
    EXPECT_EQ(ToDeviceFog(FOG_EXPONENTIAL), 1u);
    EXPECT_EQ(ToDeviceFog(FOG_EXPONENTIAL_SQUARED), 2u);
    EXPECT_EQ(ToDeviceCull(CULL_CLOCKWISE), 2u);
    EXPECT_EQ(ToDeviceCull(CULL_COUNTER_CLOCKWISE), 3u);
    // Stored values outside an enumeration fall back instead of reading past a table.
    EXPECT_EQ(ToDeviceBlend(-3), 2u);
    // An unknown comparison falls back to always passing (8), an unknown stencil operation to
    // keeping the value (1).
    EXPECT_EQ(ToDeviceCompare(99), 8u);
    EXPECT_EQ(ToDeviceStencil(17), 1u);
}

// Components are scaled by 255 and cut off, not rounded: 0.999 gives 254.745 and so 0xFE, and
// 0.004 gives 1.02 and so 0x01. Rounding would turn the 0.5 greys into 0x80.
TEST(RenderStateValuesTest, ColoursAreTruncatedArgb)
{
    EXPECT_EQ(ToDeviceColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1)), 0xFF7F7F7Fu);
    EXPECT_EQ(ToDeviceColor(ColorRGBA(0, 1, 0, 1)), 0xFF00FF00u);
    EXPECT_EQ(ToDeviceColor(ColorRGBA(0.999f, 0.004f, 0, 0)), 0x00FE0100u);
}
