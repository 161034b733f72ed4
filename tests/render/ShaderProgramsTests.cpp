/*
 * Checks the vertex programs on the host, without a device. The first test compares the effects'
 * program tables; the others run the program text through a small interpreter and compare its
 * output registers with formulas or with another program's output. A test fills the constants and
 * inputs of a runner, RunAt sets the position and runs a program, and the results are then read
 * from the runner's outputs. Constants, inputs and outputs live in the runner and survive from one
 * run to the next, while temporary registers start afresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/ColorEffect.h"
#include "render/ShaderPrograms.h"
#include "render/TextureEffect.h"

using namespace Qyx;

namespace
{

// The tables by row (static, sway, skinned) and level column.
TEST(ShaderProgramTables, ColorAndTextureTablesHoldTheirPrograms)
{
    // The index is row x 3 + column, so entry 7 is the skinned row at column 1. The colour table
    // has no skinned program and uses the static one there; the texture table does so only in
    // column 0.
    const char* const colorVertex[9] = {UnlitVS, UnlitVS, UnlitVS, UnlitSwayVS, UnlitSwayVS, UnlitSwayVS,
                                        UnlitVS, UnlitVS, UnlitVS};
    const char* const textureVertex[9] = {TexturedVS,     TexturedVS,     TexturedVS,
                                          TexturedSwayVS, TexturedSwayVS, TexturedSwayVS,
                                          TexturedVS,     TexturedSkinnedVS, TexturedSkinnedVS};
    for (int i = 0; i < 9; ++i)
    {
        // Comparing two char pointers checks the address and not the text, so the table must hold
        // the very same program array.
        EXPECT_EQ(ColorEffect::VertexProgramTable[i], colorVertex[i]) << i;
        EXPECT_EQ(ColorEffect::PixelProgramTable[i], VertexColourPS) << i;
        EXPECT_EQ(TextureEffect::VertexProgramTable[i], textureVertex[i]) << i;
        EXPECT_EQ(TextureEffect::PixelProgramTable[i], TexturedPS) << i;
    }
}

// A small interpreter for the instructions these vertex programs use, so that their
// arithmetic is checked against the formulas on the host. Registers hold four floats.
struct Vec4
{
    // Components start at 0, so whatever a test or program leaves unset reads as 0.
    float v[4] = {0, 0, 0, 0};
};

// Runs shader text line by line. Constants and inputs are public so that tests can set them
// directly; register numbers are not range checked and must stay within the arrays.
class VertexProgramRunner
{
public:
    Vec4 c[256];
    Vec4 input[16];
    // Keyed by register name, such as oPos or oT1. Reading a name that no program wrote yields
    // zeros, and values from an earlier run stay until overwritten.
    std::map<std::string, Vec4> outputs;

    void SetConstant(int index, float x, float y, float z, float w) { c[index] = Make(x, y, z, w); }
    // Each row of four floats goes into one constant, so the translation in m[12] to m[14] lands
    // in constant first + 3.
    void SetMatrix(int first, const float m[16])
    {
        for (int row = 0; row < 4; ++row)
            SetConstant(first + row, m[row * 4], m[row * 4 + 1], m[row * 4 + 2], m[row * 4 + 3]);
    }

    // Runs the program; false (with a message) on anything it does not know.
    bool Run(const char* text, std::string& error)
    {
        // Temporaries and the address register are local, so no run can see what an earlier one
        // left in them.
        Vec4 r[16];
        int a0 = 0;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            // Declarations are skipped: inputs are found by register number alone, so a test must
            // know which register a program uses for what.
            if (line.empty() || line.compare(0, 3, "vs_") == 0 || line.compare(0, 4, "dcl_") == 0)
                continue;
            // The operation ends at the first space and its operands follow, the destination
            // first.
            std::string op = line.substr(0, line.find(' '));
            std::vector<std::string> args = Split(line.substr(op.size() + 1));
            if (op == "def")
            {
                // The + 1 steps over the letter c. A def overwrites whatever the test put in that
                // constant, and takes effect when its line is reached, so it has to stand before
                // its first use.
                c[std::atoi(args[0].c_str() + 1)] =
                    Make(std::stof(args[1]), std::stof(args[2]), std::stof(args[3]), std::stof(args[4]));
                continue;
            }
            // All sources are read before the result is written, so an instruction may use its
            // destination as a source: in mul r0, r0, c1 the old r0 is multiplied.
            std::vector<Vec4> s;
            for (size_t i = 1; i < args.size(); ++i)
                s.push_back(Read(args[i], r, a0));
            Vec4 d;
            if (op == "mov")
                d = s[0];
            else if (op == "add" || op == "mul" || op == "mad" || op == "frc")
            {
                // These four work on each component by itself. For frc, flooring makes the result
                // non-negative: -0.25 gives -0.25 - (-1) = 0.75.
                for (int k = 0; k < 4; ++k)
                {
                    float x = s[0].v[k];
                    if (op == "add")
                        d.v[k] = x + s[1].v[k];
                    else if (op == "mul")
                        d.v[k] = x * s[1].v[k];
                    else if (op == "mad")
                        d.v[k] = x * s[1].v[k] + s[2].v[k];
                    else
                        d.v[k] = x - std::floor(x);
                }
            }
            else if (op == "rcp")
                d = Splat(1.0f / s[0].v[0]);
            else if (op == "lit")
            {
                // The result is (1, x, y to the power w, 1), with y and z left at 0 when x is not
                // positive, and z at 0 when y is not. For x = 0.5, y = 0.5, w = 2 it is (1, 0.5,
                // 0.25, 1). This also keeps pow away from negative bases.
                const float* x = s[0].v;
                float power = std::fmax(-128.0f, std::fmin(128.0f, x[3]));
                d = Make(1, 0, 0, 1);
                if (x[0] > 0)
                {
                    d.v[1] = x[0];
                    if (x[1] > 0)
                        d.v[2] = std::pow(x[1], power);
                }
            }
            else if (op == "mova")
            {
                // Rounds to the nearest integer, so 2.9 becomes 3; a program that wants the floor
                // must take it before this instruction. The address register is neither a
                // temporary nor an output, so the general write below is skipped.
                a0 = static_cast<int>(std::lround(s[0].v[0]));
                continue;
            }
            else
            {
                // The run stops here, but outputs written by earlier lines remain.
                error = "unknown instruction: " + line;
                return false;
            }
            Write(args[0], d, r);
        }
        return true;
    }

private:
    static Vec4 Make(float x, float y, float z, float w)
    {
        Vec4 out;
        out.v[0] = x;
        out.v[1] = y;
        out.v[2] = z;
        out.v[3] = w;
        return out;
    }
    static Vec4 Splat(float x) { return Make(x, x, x, x); }
    // Cuts at commas and drops spaces, except once an item has an opening bracket: "r0, c[a0.x +
    // 8]" gives "r0" and "c[a0.x + 8]".
    static std::vector<std::string> Split(const std::string& text)
    {
        std::vector<std::string> out;
        std::string item;
        for (char ch : text)
        {
            if (ch == ',')
            {
                out.push_back(item);
                item.clear();
            }
            else if (ch != ' ' || item.find('[') != std::string::npos)
                item += ch;
        }
        out.push_back(item);
        return out;
    }
    // Anything other than x, y or z counts as w, so swizzles and masks must use those four
    // letters.
    static int Component(char ch) { return ch == 'x' ? 0 : ch == 'y' ? 1 : ch == 'z' ? 2 : 3; }

    // Turns a source operand into its value, in the order sign, swizzle, register. The token is
    // taken by value because it is cut down on the way.
    Vec4 Read(std::string token, Vec4* r, int a0)
    {
        bool negate = token[0] == '-';
        if (negate)
            token = token.substr(1);
        std::string swizzle = "xyzw";
        // The search for the swizzle's dot starts at the closing bracket, since a relative address
        // has a dot of its own: in c[a0.x + 8].y the swizzle is y.
        size_t close = token.find(']');
        size_t dot = token.find('.', close == std::string::npos ? 0 : close);
        if (dot != std::string::npos)
        {
            swizzle = token.substr(dot + 1);
            token = token.substr(0, dot);
            // A short swizzle repeats its last letter: x becomes xxxx and xy becomes xyyy. That is
            // how a scalar operand reaches each component.
            while (swizzle.size() < 4)
                swizzle += swizzle.back();
        }
        Vec4 value;
        // The bracket form must be tested before the plain c. The number after the plus is added
        // to the address register: with a0 = 8, c[a0.x + 8] reads constant 16.
        if (token.compare(0, 2, "c[") == 0)
            value = c[a0 + std::atoi(token.c_str() + token.find('+') + 1)];
        else if (token[0] == 'c')
            value = c[std::atoi(token.c_str() + 1)];
        else if (token[0] == 'v')
            value = input[std::atoi(token.c_str() + 1)];
        else
            value = r[std::atoi(token.c_str() + 1)];
        // Swizzle and sign are applied to a copy, so the register itself does not change.
        Vec4 out;
        for (int k = 0; k < 4; ++k)
            out.v[k] = (negate ? -1.0f : 1.0f) * value.v[Component(swizzle[static_cast<size_t>(k)])];
        return out;
    }

    // Stores a result under its write mask. Names starting with r are temporaries; other names
    // become entries in outputs.
    void Write(std::string token, const Vec4& value, Vec4* r)
    {
        std::string mask = "xyzw";
        size_t dot = token.find('.');
        if (dot != std::string::npos)
        {
            mask = token.substr(dot + 1);
            token = token.substr(0, dot);
        }
        Vec4* target = token[0] == 'r' ? &r[std::atoi(token.c_str() + 1)] : &outputs[token];
        // Each masked component takes the same component of the value, with no packing: oD0.w
        // receives the value's w. Components outside the mask keep what they held.
        for (char ch : mask)
            target->v[Component(ch)] = value.v[Component(ch)];
    }
};

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Unskinned layout: c0-c3 and c4-c7 given, colour, fog (density, exponent, A, B), sway.
VertexProgramRunner UnlitRunner(const float wvp[16], const float wv[16], float density, float exponent, float amplitude,
                                float speed, float time)
{
    // A fresh runner for each call, so no output of an earlier case can pass for a result of the
    // next.
    VertexProgramRunner runner;
    runner.SetMatrix(0, wvp);
    runner.SetMatrix(4, wv);
    runner.SetConstant(8, 0.25f, 0.5f, 0.75f, 1.0f);
    // Amplitude and speed appear here and again in the next constant, which also carries the time.
    runner.SetConstant(9, density, exponent, amplitude, speed);
    runner.SetConstant(10, amplitude, speed, time, 1.0f);
    return runner;
}

// Runs the program at point (x, y, z) and returns component k of one output; the other outputs can
// be read from the runner afterwards without a second run. The position's w is 1 so that the
// translation row counts. Other inputs must be set beforehand. A failed run is reported but does
// not stop the test, because a fatal assertion needs a function returning void.
float RunAt(VertexProgramRunner& runner, const char* program, float x, float y, float z, const char* output, int k)
{
    runner.input[0].v[0] = x;
    runner.input[0].v[1] = y;
    runner.input[0].v[2] = z;
    runner.input[0].v[3] = 1.0f;
    std::string error;
    EXPECT_TRUE(runner.Run(program, error)) << error;
    return runner.outputs[output].v[k];
}

}

TEST(ShaderProgramArithmetic, StaticProgramTransformsByTheRowsAndPassesTheColour)
{
    // A translation by (1, 2, 3) then a scale by 2: p (x, y, z, 1) lands at 2 (p + t).
    const float wvp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1};
    for (const char* program : {UnlitVS, TexturedVS, LightmappedVS})
    {
        VertexProgramRunner runner = UnlitRunner(wvp, IDENTITY, 0.0f, 2.0f, 0.05f, 1.0f, 0.0f);
        runner.input[1].v[0] = 0.125f;
        runner.input[1].v[1] = 0.875f;
        runner.input[2].v[0] = 0.5f;
        // The point (1, -1, 0.5) gives 2 x (1 + 1) = 4, 2 x (-1 + 2) = 2 and 2 x (0.5 + 3) = 7.
        EXPECT_FLOAT_EQ(RunAt(runner, program, 1, -1, 0.5f, "oPos", 0), 4.0f);
        EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[1], 2.0f);
        EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[2], 7.0f);
        EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[3], 1.0f);
        EXPECT_FLOAT_EQ(runner.outputs["oD0"].v[2], 0.75f);
        if (program != UnlitVS)
        {
            EXPECT_FLOAT_EQ(runner.outputs["oT0"].v[0], 0.125f);
            EXPECT_FLOAT_EQ(runner.outputs["oT0"].v[1], 0.875f);
        }
        // Only the lightmapped program is checked for a second texture set, which it takes from
        // input 2.
        if (program == LightmappedVS)
        {
            EXPECT_FLOAT_EQ(runner.outputs["oT1"].v[0], 0.5f);
        }
    }
}

TEST(ShaderProgramArithmetic, FogIsExpOfMinusDensityTimesDepthToThePower)
{
    struct Case
    {
        float density;
        float exponent;
        float depth;
    };
    // The first three have positive products: 0.01 x 50 = 0.5, and squared that gives exp(-0.25),
    // about 0.779. The last three have a product of zero or below, where the fog factor must be 1.
    const Case cases[] = {{0.01f, 2.0f, 50.0f}, {0.02f, 1.0f, 30.0f}, {0.001f, 3.0f, 900.0f},
                          {0.0f, 2.0f, 50.0f},  {0.01f, 2.0f, -5.0f}, {0.01f, 2.0f, 0.0f}};
    for (const char* program : {UnlitVS, UnlitSwayVS, TexturedVS, TexturedSwayVS})
    {
        for (const Case& c : cases)
        {
            // With the identity as world x view, the view depth is simply the z of the point.
            VertexProgramRunner runner = UnlitRunner(IDENTITY, IDENTITY, c.density, c.exponent, 0.0f, 1.0f, 0.0f);
            float s = c.density * c.depth;
            // Without the condition, a depth of -5 and exponent 2 would give the same fog as a
            // depth of 5.
            float expected = s > 0 ? std::exp(-std::pow(s, c.exponent)) : 1.0f;
            EXPECT_NEAR(RunAt(runner, program, 0.5f, 0.25f, c.depth, "oFog", 0), expected, 0.0001f)
                << c.density << " " << c.exponent << " " << c.depth;
        }
    }
}

TEST(ShaderProgramArithmetic, SwayFollowsTheFormulaAndFogTheUnswayedPoint)
{
    const float amplitude = 0.05f, speed = 1.7f;
    // Times and points spread over many periods of both waves.
    const float times[] = {0.0f, 0.3f, 12.5f, 1000.25f};
    const float points[][3] = {{0, 2, 0}, {1.5f, 2, -3}, {-7, 0.5f, 4}, {20, 2, 11}, {3, 0, 3}};
    for (float t : times)
    {
        for (const auto& p : points)
        {
            // Identity matrices make oPos the swayed point itself, ready to compare with the
            // formula.
            VertexProgramRunner runner = UnlitRunner(IDENTITY, IDENTITY, 0.01f, 2.0f, amplitude, speed, t);
            float x = RunAt(runner, UnlitSwayVS, p[0], p[1], p[2], "oPos", 0);
            float z = runner.outputs["oPos"].v[2];
            // Both offsets grow with the height p[1]. At (0, 2, 0) and time 0 the sine is 0, so x
            // stays 0, while z moves by 0.05 x 2 x cos(0.6), about 0.083.
            float ex = p[0] + amplitude * p[1] * std::sin(0.5077f * p[0] + speed * t - 0.421f * p[2]);
            float ez = p[2] + amplitude * p[1] * std::cos(1.31415f * speed * t + 0.3f * p[1] - 0.6f * p[2]);
            // The tolerance leaves room for float phases: at time 1000.25 the cosine's phase is
            // near 2235, where neighbouring floats lie about 0.00024 apart. Height has no wave and
            // gets a much tighter bound.
            EXPECT_NEAR(x, ex, 0.0002f) << t << " " << p[0];
            EXPECT_NEAR(runner.outputs["oPos"].v[1], p[1], 0.000001f);
            EXPECT_NEAR(z, ez, 0.0002f) << t << " " << p[0];
            // At y = 2 with A = 0.05 the point moves at most 0.1 along each axis; y = 0 stays.
            EXPECT_LE(std::fabs(x - p[0]), 0.1f + 0.0001f);
            if (p[1] == 0)
            {
                // The offset is multiplied by the height, so at height 0 equality is exact.
                EXPECT_EQ(x, p[0]);
            }
            // Uses the original z and not the swayed one; the exponent is 2, hence s x s.
            float s = 0.01f * p[2];
            EXPECT_NEAR(runner.outputs["oFog"].v[0], s > 0 ? std::exp(-s * s) : 1.0f, 0.0001f);
        }
    }
}

TEST(ShaderProgramArithmetic, SwayWithoutAmplitudeIsTheStaticPosition)
{
    const float wvp[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 4, 2, 6, 12, 12};
    for (float y : {0.0f, 1.0f, 5.0f})
    {
        // Both runners get the same constants, and the time is not 0, so the zero amplitude alone
        // has to cancel the waves. At y = 1 both should give clip position (4.5, 9, 4, 4).
        VertexProgramRunner still = UnlitRunner(wvp, IDENTITY, 0.0f, 2.0f, 0.0f, 1.0f, 3.0f);
        VertexProgramRunner swaying = UnlitRunner(wvp, IDENTITY, 0.0f, 2.0f, 0.0f, 1.0f, 3.0f);
        RunAt(still, TexturedVS, 1.25f, y, -2.0f, "oPos", 0);
        RunAt(swaying, TexturedSwayVS, 1.25f, y, -2.0f, "oPos", 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(still.outputs["oPos"].v[k], swaying.outputs["oPos"].v[k]) << y << " " << k;
    }
}

TEST(ShaderProgramArithmetic, SkinnedProgramSumsFourWeightedBones)
{
    VertexProgramRunner runner;
    runner.SetMatrix(0, IDENTITY);
    runner.SetMatrix(4, IDENTITY);
    // Bone 0 moves by (2, 0, 0), bone 1 by (0, 2, 0), bone 2 scales by 3.
    const float bone0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    const float bone1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    const float bone2[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    // Bones start at constant 8 and take four each, so bone n starts at 8 + 4n. Up to the colour
    // at 208 that leaves room for 50.
    runner.SetMatrix(8, bone0);
    runner.SetMatrix(12, bone1);
    runner.SetMatrix(16, bone2);
    runner.SetConstant(208, 0.5f, 0.5f, 0.5f, 1.0f);
    runner.SetConstant(209, 0.01f, 2.0f, 0.05f, 1.0f);
    runner.input[1].v[0] = 0.75f;
    // Half of bone 0, half of bone 1; an index of 2.9 reads bone 2 with weight 0.
    runner.input[2] = Vec4();
    runner.input[2].v[0] = 0.5f;
    runner.input[2].v[1] = 0.5f;
    runner.input[3].v[0] = 0.0f;
    runner.input[3].v[1] = 1.0f;
    runner.input[3].v[2] = 2.9f;
    runner.input[3].v[3] = 0.0f;
    // Bone 0 takes (1, 1, 10) to (3, 1, 10) and bone 1 takes it to (1, 3, 10); half of each adds
    // up to (2, 2, 10).
    float x = RunAt(runner, TexturedSkinnedVS, 1, 1, 10, "oPos", 0);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[1], 2.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[2], 10.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[3], 1.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oD0"].v[0], 0.5f);
    EXPECT_FLOAT_EQ(runner.outputs["oT0"].v[0], 0.75f);
    // The depth is 10, so the product is 0.1 and its square 0.01.
    EXPECT_NEAR(runner.outputs["oFog"].v[0], std::exp(-0.01f), 0.0001f);

    // Weight on the floored index: 2.9 reads bone 2, which scales by 3.
    runner.input[2].v[0] = 0.0f;
    runner.input[2].v[1] = 0.0f;
    runner.input[2].v[2] = 1.0f;
    // The whole weight is now on index 2.9. Floored, it reads bone 2 and gives 3 x 1 = 3; rounded,
    // it would read bone 3, which this test never sets.
    EXPECT_FLOAT_EQ(RunAt(runner, TexturedSkinnedVS, 1, 1, 10, "oPos", 0), 3.0f);
}

// The shadow receivers draw with depth equal over what the material drew, so they must place
// every vertex bit for bit where the material programs do.
TEST(ShaderProgramArithmetic, ShadowReceiversPlaceVerticesExactlyAsTheMaterials)
{
    // Uneven entries in every row make rounding show, so a different order of multiplications and
    // additions could change the last bits.
    const float wvp[16] = {1.5f, 0.25f, 0, 0.1f, -0.3f, 2, 0.5f, 0, 0, 0.7f, 1.1f, 1, 3, -2, 7, 9};
    // Halves and shifts x and y into texture space and turns y over: (1.5, 2, -3) becomes (1.25,
    // -0.5, -3, 1).
    const float lookup[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    const float times[] = {0.0f, 0.7f, 33.25f, 1000.5f};
    const float points[][3] = {{0, 2, 0}, {1.5f, 2, -3}, {-7, 0.5f, 4}, {20, 3, 11}};
    for (float t : times)
    {
        for (const auto& p : points)
        {
            struct Pair
            {
                const char* material;
                const char* receiver;
            };
            // The swaying receiver is checked against both the textured and the unlit material,
            // since either may have drawn the surface beneath it.
            for (const Pair& pair : {Pair{TexturedVS, ShadowReceiverVS}, Pair{TexturedSwayVS, ShadowReceiverSwayVS},
                                     Pair{UnlitSwayVS, ShadowReceiverSwayVS}})
            {
                VertexProgramRunner material = UnlitRunner(wvp, IDENTITY, 0.01f, 2.0f, 0.2f, 1.7f, t);
                VertexProgramRunner receiver;
                receiver.SetMatrix(0, wvp);
                receiver.SetMatrix(4, lookup);
                receiver.SetConstant(8, 0, 0, 0, 0.5f);
                // The material's sway constant, as the receiver pass uploads it.
                receiver.SetConstant(9, 0.2f, 1.7f, t, 1.0f);
                RunAt(material, pair.material, p[0], p[1], p[2], "oPos", 0);
                RunAt(receiver, pair.receiver, p[0], p[1], p[2], "oPos", 0);
                // Exact equality on purpose; a tolerance would hide the differences that a
                // depth-equal test rejects.
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(material.outputs["oPos"].v[k], receiver.outputs["oPos"].v[k])
                        << pair.receiver << " t " << t << " x " << p[0] << " component " << k;
                // The lookup takes the undisplaced position: (0.5 x + 0.5, -0.5 y + 0.5, z, 1).
                EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[0], 0.5f * p[0] + 0.5f);
                EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[1], -0.5f * p[1] + 0.5f);
                EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[2], p[2]);
                EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[3], 1.0f);
                EXPECT_FLOAT_EQ(receiver.outputs["oD0"].v[3], 0.5f);
            }
        }
    }
}

TEST(ShaderProgramArithmetic, SkinnedShadowReceiverMatchesTheSkinnedMaterial)
{
    const float vp[16] = {1.5f, 0.25f, 0, 0.1f, -0.3f, 2, 0.5f, 0, 0, 0.7f, 1.1f, 1, 3, -2, 7, 9};
    const float bone0[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 2, 0, -1, 1};
    const float bone1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0.5f, 1};
    VertexProgramRunner material;
    material.SetMatrix(0, vp);
    material.SetMatrix(4, IDENTITY);
    material.SetMatrix(8, bone0);
    material.SetMatrix(12, bone1);
    material.SetConstant(208, 1, 1, 1, 1);
    material.SetConstant(209, 0.01f, 2.0f, 0, 0);
    VertexProgramRunner receiver;
    receiver.SetMatrix(0, vp);
    // The receiver has no world x view matrix, so its bones start at constant 4 instead of 8, and
    // the lookup matrix sits behind them at 204.
    receiver.SetMatrix(4, bone0);
    receiver.SetMatrix(8, bone1);
    receiver.SetMatrix(204, IDENTITY);
    receiver.SetConstant(208, 0, 0, 0, 0.5f);
    // Weights (0.25, 0.5) on bones 0 and 1: the receiver reads them from v1/v2, the material
    // from v2/v3.
    for (VertexProgramRunner* runner : {&material, &receiver})
    {
        // Weights are in this input and the bone indices in the next one, for both programs.
        int weights = runner == &material ? 2 : 1;
        runner->input[weights] = Vec4();
        runner->input[weights].v[0] = 0.25f;
        runner->input[weights].v[1] = 0.5f;
        runner->input[weights + 1] = Vec4();
        // The indices are (0, 1, 0, 0); the last two slots point at bone 0 with weight 0 and add
        // nothing.
        runner->input[weights + 1].v[1] = 1.0f;
    }
    RunAt(material, TexturedSkinnedVS, 1.25f, -0.5f, 3, "oPos", 0);
    RunAt(receiver, ShadowReceiverSkinnedVS, 1.25f, -0.5f, 3, "oPos", 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(material.outputs["oPos"].v[k], receiver.outputs["oPos"].v[k]) << k;
    // The lookup gets the weighted sum with the weight sum as w.
    float x = 0.25f * (1.25f * 0.8f - 0.5f * -0.6f + 2) + 0.5f * 1.25f;
    EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[0], x);
    EXPECT_FLOAT_EQ(receiver.outputs["oT1"].v[3], 0.75f);
}

TEST(ShaderProgramArithmetic, WaterProgramPassesTheScreenPositionTheDriftingCopiesAndTheEyeVector)
{
    // World x view x projection: scale by 2 with w = z + 1; world x view: the identity.
    const float wvp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    VertexProgramRunner runner;
    runner.SetMatrix(0, wvp);
    runner.SetMatrix(4, IDENTITY);
    runner.SetConstant(8, 0.25f, 0.5f, 0.75f, 1.0f);
    // The eye position, subtracted from the vertex for set 4.
    runner.SetConstant(9, 1.0f, 5.0f, -2.0f, 1.0f);
    // Texture scale for u and v, then the drift that sets 2 and 3 apply with opposite signs.
    runner.SetConstant(10, 2.0f, 3.0f, 0.1f, 0.2f);
    runner.SetConstant(11, 0.5f, 2.0f, 0.05f, 1.0f);
    runner.input[1].v[0] = 0.25f;
    runner.input[1].v[1] = 0.5f;
    RunAt(runner, ReflectiveWaterVS, 1.0f, 2.0f, 3.0f, "oPos", 0);
    // From (1, 2, 3): x and y double, z stays 3 and w is 3 + 1 = 4. As z and w differ, set 1 below
    // shows that its third component is w.
    const std::vector<float> clip = {2, 4, 3, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(runner.outputs["oPos"].v[k], clip[static_cast<size_t>(k)]) << k;
    // Set 1: the clip position's x, y and w.
    EXPECT_FLOAT_EQ(runner.outputs["oT1"].v[0], 2.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oT1"].v[1], 4.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oT1"].v[2], 4.0f);
    // Sets 2 and 3: (2 u, 3 v) = (0.5, 1.5), shifted by (+0.1, -0.2) and (-0.1, +0.2).
    EXPECT_FLOAT_EQ(runner.outputs["oT2"].v[0], 0.6f);
    EXPECT_FLOAT_EQ(runner.outputs["oT2"].v[1], 1.3f);
    EXPECT_FLOAT_EQ(runner.outputs["oT3"].v[0], 0.4f);
    EXPECT_FLOAT_EQ(runner.outputs["oT3"].v[1], 1.7f);
    // Set 4: the position less the eye, w 0.
    EXPECT_FLOAT_EQ(runner.outputs["oT4"].v[0], 0.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oT4"].v[1], -3.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oT4"].v[2], 5.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oT4"].v[3], 0.0f);
    EXPECT_FLOAT_EQ(runner.outputs["oD0"].v[1], 0.5f);
    // Fog from the view depth 3: exp(-(0.5 x 3)^2).
    EXPECT_NEAR(runner.outputs["oFog"].v[0], std::exp(-2.25f), 0.0001f);
}

TEST(ShaderProgramArithmetic, WaterFogIsOneWhereDensityTimesDepthIsNotPositive)
{
    // With an even exponent a negative d z would otherwise fog as much as a positive one.
    VertexProgramRunner runner;
    runner.SetMatrix(0, IDENTITY);
    runner.SetMatrix(4, IDENTITY);
    runner.SetConstant(10, 1.0f, 1.0f, 0.0f, 0.0f);
    const struct
    {
        // The products are -1.5, -1.5, 0 and 0. Squaring -1.5 would give exp(-2.25), about 0.105,
        // far outside the tolerance around 1.
        float density;
        float depth;
    } cases[] = {{-0.5f, 3.0f}, {0.5f, -3.0f}, {0.0f, 3.0f}, {0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        // One runner serves the whole loop; only the fog constant and the position change, and
        // each run writes oFog anew.
        runner.SetConstant(11, c.density, 2.0f, 0.0f, 0.0f);
        EXPECT_NEAR(RunAt(runner, ReflectiveWaterVS, 0.0f, 0.0f, c.depth, "oFog", 0), 1.0f, 0.0001f)
            << c.density << " " << c.depth;
    }
}
