/*
 * Executes the text of the lit vertex and pixel programs and compares the output registers with
 * lighting worked out separately in C++. A test fills a ProgramRunner with constants, vertex
 * inputs and texture samples under their register names, calls Run and reads the outputs by name.
 * Scene holds the shared material, light and geometry together with the reference formulas.
 * Registers stay as they are between runs and unset ones read as zero, so a constant placed under
 * the wrong number shows up as a wrong result and not as an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/LitShaderPrograms.h"

// The lit programs' arithmetic, run on the host by a small interpreter of the instructions
// they use and checked against the lighting formulas.

using namespace Qyx;

namespace
{

// Starts at zero, and that gives registers nobody has set their value.
struct V4
{
    float v[4] = {0, 0, 0, 0};
};

V4 Make(float x, float y, float z, float w)
{
    V4 r;
    r.v[0] = x;
    r.v[1] = y;
    r.v[2] = z;
    r.v[3] = w;
    return r;
}

// For instructions with a scalar result, which goes to all four components; the write mask then
// picks from them.
V4 Splat(float x) { return Make(x, x, x, x); }

// Accepts position and colour letters alike. Whatever is not listed counts as the fourth
// component, which covers both w and a.
int Component(char c)
{
    switch (c)
    {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    default: return 3;
    }
}

class ProgramRunner
{
public:
    // Registers of all kinds share this map under their names in the text, such as c8, v0, r1 or
    // oT0. Looking up a new name adds a zero register.
    std::map<std::string, V4> regs;
    // Samples answered by texld and tex, by stage.
    V4 samples[8];

    void Set(const std::string& name, float x, float y, float z, float w) { regs[name] = Make(x, y, z, w); }
    // Writes four registers from first on, one row of the matrix in each. An identity reads the
    // same by rows and by columns, so it does not test the matrix layout.
    void SetIdentity(int first)
    {
        for (int i = 0; i < 4; ++i)
            Set("c" + std::to_string(first + i), i == 0, i == 1, i == 2, i == 3);
    }
    // A name the program never wrote comes back as zeros, so a misspelt register looks like a zero
    // output.
    const V4& Out(const std::string& name) { return regs[name]; }

    // Runs the text one line at a time: skip declarations, split off the operands, read the
    // sources, compute all four components, write through the mask. Returns false with the line in
    // error when it meets an instruction it does not know. Registers are not cleared first, so
    // inputs set before the call are there, and so are results of an earlier run.
    bool Run(const char* text, std::string& error)
    {
        std::istringstream lines(text);
        std::string line;
        int a0 = 0;
        while (std::getline(lines, line))
        {
            // Version and dcl lines carry no arithmetic. The pixel version is matched by two
            // letters, since it is written as ps_2_0 or ps.1.1.
            if (line.empty() || line.compare(0, 3, "vs_") == 0 || line.compare(0, 2, "ps") == 0 ||
                line.compare(0, 3, "dcl") == 0)
                continue;
            // The name ends at the first space, and operands must follow it. A modifier stays part
            // of the name, so something like mul_sat would end in the unknown instruction branch.
            std::string op = line.substr(0, line.find(' '));
            std::vector<std::string> args = Split(line.substr(op.size() + 1));
            if (op == "def")
            {
                // A def stores its constant when its line is reached and replaces a value the test
                // put in the same register.
                regs[args[0]] = Make(std::stof(args[1]), std::stof(args[2]), std::stof(args[3]), std::stof(args[4]));
                continue;
            }
            if (op == "tex")
            {
                // The stage is the number in the register's name, so t1 receives samples[1]. The
                // coordinates in t1 are overwritten.
                regs[args[0]] = samples[std::atoi(args[0].c_str() + 1)];
                continue;
            }
            std::vector<V4> s;
            // All sources are read before the result is written, so an instruction may use its
            // target as a source too. For texld this also reads the sampler name, as a register of
            // zeros that is not used.
            for (size_t i = 1; i < args.size(); ++i)
                s.push_back(Read(args[i], a0));
            V4 d;
            if (op == "mov")
                d = s[0];
            else if (op == "add" || op == "mul" || op == "mad" || op == "frc" || op == "max" || op == "min" ||
                     op == "cmp")
            {
                // Component by component. frc subtracts the floor, so -0.25 gives 0.75, and cmp
                // takes its second operand for zero as well as for positive values.
                for (int k = 0; k < 4; ++k)
                {
                    float x = s[0].v[k];
                    if (op == "add")
                        d.v[k] = x + s[1].v[k];
                    else if (op == "mul")
                        d.v[k] = x * s[1].v[k];
                    else if (op == "mad")
                        d.v[k] = x * s[1].v[k] + s[2].v[k];
                    else if (op == "frc")
                        d.v[k] = x - std::floor(x);
                    else if (op == "max")
                        d.v[k] = std::fmax(x, s[1].v[k]);
                    else if (op == "min")
                        d.v[k] = std::fmin(x, s[1].v[k]);
                    else
                        d.v[k] = x >= 0 ? s[1].v[k] : s[2].v[k];
                }
            }
            else if (op == "dp3")
                d = Splat(s[0].v[0] * s[1].v[0] + s[0].v[1] * s[1].v[1] + s[0].v[2] * s[1].v[2]);
            else if (op == "rcp")
                d = Splat(1.0f / s[0].v[0]);
            else if (op == "rsq")
                d = Splat(1.0f / std::sqrt(std::fabs(s[0].v[0])));
            else if (op == "pow")
                d = Splat(std::pow(std::fabs(s[0].v[0]), s[1].v[0]));
            else if (op == "nrm")
            {
                // The length comes from x, y and z, but w is divided by it too. (0, 0, 3, 0)
                // becomes (0, 0, 1, 0); a zero vector has no valid result.
                float length = std::sqrt(s[0].v[0] * s[0].v[0] + s[0].v[1] * s[0].v[1] + s[0].v[2] * s[0].v[2]);
                d = Make(s[0].v[0] / length, s[0].v[1] / length, s[0].v[2] / length, s[0].v[3] / length);
            }
            else if (op == "crs")
            {
                // Right-handed: x cross y gives z. The fourth component is set to 0.
                const float* a = s[0].v;
                const float* b = s[1].v;
                d = Make(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
            }
            else if (op == "lit")
            {
                const float* x = s[0].v;
                // Takes N.L in x, the highlight cosine in y and the exponent in w, held between
                // -128 and 128. The result is 1, diffuse, highlight, 1. A surface turned away from
                // the light gets no highlight, whatever y says.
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
                // Rounds to the nearest whole number and keeps it for relative addressing in later
                // lines. There is no register to write, so the common Write is skipped.
                a0 = static_cast<int>(std::lround(s[0].v[0]));
                continue;
            }
            else if (op == "texld")
                d = samples[std::atoi(args[2].c_str() + 1)];
            else
            {
                // Stops at once: going on without the instruction's result would turn a missing
                // feature into a puzzling wrong colour.
                error = "unknown instruction: " + line;
                return false;
            }
            Write(args[0], d);
        }
        // The vertex colour outputs hold 0..1.
        for (const char* name : {"oD0", "oD1"})
        {
            // Clamped once, after the last line. Pixel output oC0 is left out on purpose of the
            // unclamped test below, which needs values above 1.
            for (float& x : regs[name].v)
                x = std::fmin(1.0f, std::fmax(0.0f, x));
        }
        return true;
    }

private:
    // Cuts at commas outside brackets and drops spaces outside them. "r0, c[a0.x + 8]" gives "r0"
    // and "c[a0.x + 8]", with the inner spaces kept.
    static std::vector<std::string> Split(const std::string& text)
    {
        std::vector<std::string> out;
        std::string current;
        int depth = 0;
        for (char ch : text)
        {
            if (ch == '[')
                ++depth;
            if (ch == ']')
                --depth;
            if (ch == ',' && depth == 0)
            {
                out.push_back(current);
                current.clear();
            }
            else if (ch != ' ' || depth > 0)
                current += ch;
        }
        out.push_back(current);
        return out;
    }
    // Takes an operand apart from the outside in: minus sign, swizzle, relative index. Then it
    // fetches the register and applies swizzle and sign to a copy, so the register itself keeps
    // its value.
    V4 Read(std::string arg, int a0)
    {
        bool negate = !arg.empty() && arg[0] == '-';
        if (negate)
            arg = arg.substr(1);
        std::string swizzle;
        size_t bracket = arg.find('[');
        // With a bracket the search starts at its end. Otherwise the dot of a0.x would be taken
        // for the start of a swizzle.
        size_t dot = arg.find('.', bracket == std::string::npos ? 0 : arg.find(']'));
        if (dot != std::string::npos)
        {
            swizzle = arg.substr(dot + 1);
            arg = arg.substr(0, dot);
        }
        if (bracket != std::string::npos)
        {
            // c[a0.x + n]
            size_t plus = arg.find('+');
            // With a0 at 4, c[a0.x + 8] becomes c12. atoi skips the space after the plus and stops
            // at the closing bracket.
            arg = "c" + std::to_string(a0 + std::atoi(arg.c_str() + plus + 1));
        }
        V4 value = regs[arg];
        V4 out = value;
        if (!swizzle.empty())
        {
            // A short swizzle repeats its last letter: .x reads as xxxx and .xy as xyyy.
            for (int k = 0; k < 4; ++k)
                out.v[k] = value.v[Component(swizzle[std::min<size_t>(k, swizzle.size() - 1)])];
        }
        if (negate)
        {
            for (float& x : out.v)
                x = -x;
        }
        return out;
    }
    // The mask names the components to change; the rest keep their old values, so a register can
    // be filled over several lines. Values are not packed: with mask .zw the z and w of the result
    // are stored.
    void Write(std::string arg, const V4& value)
    {
        std::string mask = "xyzw";
        size_t dot = arg.find('.');
        if (dot != std::string::npos)
        {
            mask = arg.substr(dot + 1);
            arg = arg.substr(0, dot);
        }
        V4& target = regs[arg];
        for (char c : mask)
            target.v[Component(c)] = value.v[Component(c)];
    }
};

struct Vec
{
    float x, y, z;
};
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not have zero length.
Vec Normalized(Vec a)
{
    float l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Compares as many components as expected lists, at most four. {1} for the fog output checks its
// first component and ignores the other three.
void ExpectNear(const V4& actual, const std::vector<float>& expected, const char* what, float tolerance = 0.0001f)
{
    for (int k = 0; k < static_cast<int>(expected.size()); ++k)
        EXPECT_NEAR(actual.v[k], expected[k], tolerance) << what << " [" << k << "]";
}

// Material, light and geometry of the per-vertex cases; identity matrices and no fog.
struct Scene
{
    float Ma[4] = {0.2f, 0.3f, 0.4f, 1};
    float Md[4] = {0.6f, 0.5f, 0.4f, 1};
    float Ms[4] = {0.5f, 0.6f, 0.7f, 1};
    // Zero in the fourth place keeps the emissive term from adding to alpha.
    float Me[4] = {0.05f, 0.0f, 0.1f, 0};
    float La[4] = {0.5f, 0.5f, 0.5f, 1};
    float Ld[4] = {0.9f, 0.8f, 0.7f, 1};
    float Ls[4] = {0.8f, 0.8f, 0.8f, 1};
    float power = 4;
    // Unit length, since 0.36 + 0.64 = 1, and pointing from the surface towards the light. With N
    // along z this gives N.L = 0.8.
    Vec L = {0.0f, 0.6f, 0.8f};
    Vec E = {1.0f, 2.0f, 5.0f};
    Vec P = {0.5f, 0.0f, 0.0f};
    Vec N = {0.0f, 0.0f, 1.0f};

    // Fills the register layout shared by the per-vertex programs: two matrices from c0 and c4,
    // material in c8 to c12, light in c13 to c16, the eye in c17, fog in c18, vertex data in v0 to
    // v3. The numbers must match those in the program text.
    void LoadVertexLit(ProgramRunner& run) const
    {
        run.SetIdentity(0);
        run.SetIdentity(4);
        run.Set("c8", Ma[0], Ma[1], Ma[2], Ma[3]);
        run.Set("c9", Md[0], Md[1], Md[2], Md[3]);
        run.Set("c10", Ms[0], Ms[1], Ms[2], Ms[3]);
        run.Set("c11", Me[0], Me[1], Me[2], Me[3]);
        run.Set("c12", power, 0, 0, 0);
        run.Set("c13", La[0], La[1], La[2], La[3]);
        run.Set("c14", Ld[0], Ld[1], Ld[2], Ld[3]);
        run.Set("c15", Ls[0], Ls[1], Ls[2], Ls[3]);
        run.Set("c16", L.x, L.y, L.z, 1);
        run.Set("c17", E.x, E.y, E.z, 1);
        // Zero fog density, so the expected fog factor is 1 at any distance.
        run.Set("c18", 0, 2, 0, 0);
        run.Set("v0", P.x, P.y, P.z, 1);
        run.Set("v1", N.x, N.y, N.z, 0);
        run.Set("v2", 0.25f, 0.75f, 0, 0);
        run.Set("v3", 0.5f, 0.125f, 0, 0);
    }
    // Cut off at zero: a light behind the surface must not darken the ambient term.
    float NdotL() const { return std::fmax(Dot(N, L), 0.0f); }
    // The highlight from the half vector between view and light. The N.L test repeats the rule of
    // the lit instruction, because N.h can be positive even when the light is behind.
    float Blinn() const
    {
        Vec v = Normalized({E.x - P.x, E.y - P.y, E.z - P.z});
        Vec h = Normalized({v.x + L.x, v.y + L.y, v.z + L.z});
        return Dot(N, L) > 0 ? std::pow(std::fmax(Dot(N, h), 0.0f), power) : 0.0f;
    }
    // The highlight from the light direction mirrored at the normal. For L = (0, 0.6, 0.8) and N =
    // (0, 0, 1) the mirrored vector is (0, -0.6, 0.8).
    float Phong() const
    {
        float nl = Dot(N, L);
        Vec r = {2 * nl * N.x - L.x, 2 * nl * N.y - L.y, 2 * nl * N.z - L.z};
        Vec v = Normalized({E.x - P.x, E.y - P.y, E.z - P.z});
        return nl > 0 ? std::pow(std::fmax(Dot(r, v), 0.0f), power) : 0.0f;
    }
    // Ambient plus diffuse, cut at 1 like oD0. Red is 0.2 * 0.5 + 0.6 * 0.9 * 0.8 = 0.532; alpha
    // would be 1.8 and becomes 1.
    std::vector<float> Diffuse() const
    {
        std::vector<float> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(std::fmin(1.0f, Ma[k] * La[k] + Md[k] * Ld[k] * NdotL()));
        return out;
    }
    // The highlight is passed in, so one formula serves Blinn and Phong. The emissive term is
    // added here and not to the diffuse colour, as the programs put it in oD1.
    std::vector<float> Specular(float highlight) const
    {
        std::vector<float> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(std::fmin(1.0f, Ms[k] * Ls[k] * highlight + Me[k]));
        return out;
    }
};

}

TEST(LitShaderPrograms, VertexLitGivesBlinnLighting)
{
    for (bool behind : {false, true})
    {
        Scene scene;
        // Turns the light below the surface, so N.L is -0.8 and both light-dependent terms must
        // vanish.
        if (behind)
            scene.L = {0.0f, 0.6f, -0.8f};
        ProgramRunner run;
        scene.LoadVertexLit(run);
        std::string error;
        ASSERT_TRUE(run.Run(VertexLitVS, error)) << error;
        ExpectNear(run.Out("oD0"), scene.Diffuse(), "diffuse");
        ExpectNear(run.Out("oD1"), scene.Specular(scene.Blinn()), "specular");
        ExpectNear(run.Out("oPos"), {0.5f, 0, 0, 1}, "position");
        ExpectNear(run.Out("oT0"), {0.25f, 0.75f}, "uv0");
        ExpectNear(run.Out("oFog"), {1}, "fog");
        if (behind)
        {
            // Only Ma La and Me are left.
            ExpectNear(run.Out("oD0"), {0.1f, 0.15f, 0.2f}, "ambient");
            ExpectNear(run.Out("oD1"), {0.05f, 0.0f, 0.1f}, "emissive");
        }
    }
}

TEST(LitShaderPrograms, LightmappedVertexLitGivesPhongLighting)
{
    Scene scene;
    ProgramRunner run;
    scene.LoadVertexLit(run);
    std::string error;
    ASSERT_TRUE(run.Run(LightmappedVertexLitVS, error)) << error;
    ExpectNear(run.Out("oD0"), scene.Diffuse(), "diffuse");
    ExpectNear(run.Out("oD1"), scene.Specular(scene.Phong()), "specular");
    // Guards the test itself: if both models gave the same number for this scene, a program using
    // the wrong one would pass.
    EXPECT_NE(scene.Phong(), scene.Blinn());
    ExpectNear(run.Out("oT1"), {0.5f, 0.125f}, "uv1");
}

TEST(LitShaderPrograms, SwayWithoutAmplitudeLightsAsTheStaticPrograms)
{
    const char* const pairs[][2] = {{VertexLitVS, VertexLitSwayVS}, {LightmappedVertexLitVS, LightmappedVertexLitSwayVS}};
    for (const auto& pair : pairs)
    {
        Scene scene;
        // Raised to y = 2, so the sway programs are not tried just at height zero, where a
        // movement depending on height could hide.
        scene.P = {0.5f, 2.0f, 0.0f};
        ProgramRunner still;
        ProgramRunner swaying;
        scene.LoadVertexLit(still);
        scene.LoadVertexLit(swaying);
        // The first value, the amplitude, is 0 while the others are not. Any shift in position
        // would come from a term that is not scaled by it.
        swaying.Set("c19", 0, 1, 3, 0);
        std::string error;
        ASSERT_TRUE(still.Run(pair[0], error)) << error;
        ASSERT_TRUE(swaying.Run(pair[1], error)) << error;
        for (const char* out : {"oD0", "oD1", "oPos", "oFog"})
        {
            const V4& a = still.Out(out);
            ExpectNear(swaying.Out(out), {a.v[0], a.v[1], a.v[2], a.v[3]}, out);
        }
    }
}

TEST(LitShaderPrograms, PixelLitVertexProgramsHandOverNormalAndEyeVector)
{
    ProgramRunner run;
    run.SetIdentity(0);
    run.SetIdentity(4);
    run.Set("c8", 1, 2, 5, 1);
    run.Set("c9", 0, 2, 0, 0);
    run.Set("v0", 0.5f, 0.25f, 0, 1);
    // Length 2, so a program that normalised the normal too early would be noticed.
    run.Set("v1", 0, 0, 2, 0);
    run.Set("v2", 0.25f, 0.75f, 0, 0);
    run.Set("v3", 0.5f, 0.125f, 0, 0);
    std::string error;
    ASSERT_TRUE(run.Run(PixelLitVS, error)) << error;
    ExpectNear(run.Out("oT1"), {0, 0, 2}, "normal, not normalised");
    ExpectNear(run.Out("oT2"), {0.5f, 1.75f, 5}, "E - P");
    // The copy takes over all constants and inputs. The lightmapped program needs oT1 for its
    // second coordinates, which moves normal and eye vector up to oT2 and oT3.
    ProgramRunner lightmapped = run;
    ASSERT_TRUE(lightmapped.Run(LightmappedPixelLitVS, error)) << error;
    ExpectNear(lightmapped.Out("oT1"), {0.5f, 0.125f}, "uv1");
    ExpectNear(lightmapped.Out("oT2"), {0, 0, 2}, "normal");
    ExpectNear(lightmapped.Out("oT3"), {0.5f, 1.75f, 5}, "E - P");
}

TEST(LitShaderPrograms, SkinnedPixelLitWorksOnTheBonesPositionAndNormal)
{
    // Two bones: a move by (1, 0, 0) and a quarter turn about z; weights 0.5 each.
    ProgramRunner run;
    run.SetIdentity(0);
    run.SetIdentity(4);
    run.SetIdentity(8);
    // A bone fills four registers from c8 on, with the move in its fourth row: c8 to c11 for bone
    // 0, c12 to c15 for bone 1.
    run.Set("c11", 1, 0, 0, 1);
    run.Set("c12", 0, 1, 0, 0);
    run.Set("c13", -1, 0, 0, 0);
    run.Set("c14", 0, 0, 1, 0);
    run.Set("c15", 0, 0, 0, 1);
    // The remaining constants follow the palette: 8 + 50 bones * 4 registers = 208.
    run.Set("c208", 0, 0, 5, 1);
    run.Set("c209", 0, 2, 0, 0);
    run.Set("v0", 1, 0, 0, 1);
    run.Set("v1", 1, 0, 0, 0);
    run.Set("v3", 0.5f, 0.5f, 0, 0);
    // Bone numbers 0 and 1, matching the weights in v3. The program itself must turn bone 1 into a
    // register offset of 4.
    run.Set("v4", 0, 1, 0, 0);
    std::string error;
    ASSERT_TRUE(run.Run(PixelLitSkinnedVS, error)) << error;
    // Positions (2, 0, 0) and (0, 1, 0), normals (1, 0, 0) and (0, 1, 0), halved.
    ExpectNear(run.Out("oPos"), {1, 0.5f, 0, 1}, "position");
    // The blended normal is about 0.71 long and is passed on like that; unit length is left to the
    // pixel program.
    ExpectNear(run.Out("oT1"), {0.5f, 0.5f, 0}, "normal");
    ExpectNear(run.Out("oT2"), {-1, -0.5f, 5}, "E - P");
}

TEST(LitShaderPrograms, PixelLitSumsTheTermsUnclamped)
{
    for (bool lightmapped : {false, true})
    {
        Scene scene;
        // Strong enough to lift red above 1 in the plain case: 0.05 ambient, 0.72 diffuse, about
        // 0.23 highlight and 0.05 emissive make about 1.05.
        scene.Md[0] = 2.0f;
        ProgramRunner run;
        // The pixel programs number their constants differently from the vertex programs, so
        // LoadVertexLit cannot be used here.
        run.Set("c0", scene.Ls[0], scene.Ls[1], scene.Ls[2], scene.Ls[3]);
        run.Set("c1", scene.Ms[0], scene.Ms[1], scene.Ms[2], scene.Ms[3]);
        run.Set("c2", scene.L.x, scene.L.y, scene.L.z, 1);
        run.Set("c4", scene.power, 0, 0, 0);
        run.Set("c5", scene.Ma[0], scene.Ma[1], scene.Ma[2], scene.Ma[3]);
        run.Set("c6", scene.La[0], scene.La[1], scene.La[2], scene.La[3]);
        run.Set("c7", scene.Md[0], scene.Md[1], scene.Md[2], scene.Md[3]);
        run.Set("c8", scene.Ld[0], scene.Ld[1], scene.Ld[2], scene.Ld[3]);
        run.Set("c9", scene.Me[0], scene.Me[1], scene.Me[2], scene.Me[3]);
        // The interpolated normal is not unit length; the program normalises it.
        const std::string normal = lightmapped ? "t2" : "t1";
        // The same shift by one register as in the vertex programs, where the light map's
        // coordinates take the first free place.
        const std::string eye = lightmapped ? "t3" : "t2";
        run.Set(normal, 0, 0, 3, 0);
        run.Set(eye, scene.E.x - scene.P.x, scene.E.y - scene.P.y, scene.E.z - scene.P.z, 0);
        run.samples[0] = Make(0.5f, 1, 0.25f, 1);
        run.samples[1] = Make(0.5f, 0.5f, 1, 1);
        std::string error;
        ASSERT_TRUE(run.Run(lightmapped ? LightmappedPixelLitPS : PixelLitPS, error)) << error;
        std::vector<float> expected;
        for (int k = 0; k < 4; ++k)
        {
            // The base texture colours the ambient and diffuse terms but not the highlight or the
            // emissive term. The light map multiplies the finished sum.
            float value = run.samples[0].v[k] * scene.Ma[k] * scene.La[k] +
                          run.samples[0].v[k] * scene.Md[k] * scene.Ld[k] * scene.NdotL() +
                          scene.Ms[k] * scene.Ls[k] * scene.Blinn() + scene.Me[k];
            expected.push_back(lightmapped ? value * run.samples[1].v[k] : value);
        }
        ExpectNear(run.Out("oC0"), expected, lightmapped ? "lightmapped" : "plain");
        if (!lightmapped)
        {
            // Checked without the light map, whose red of 0.5 would bring the value below 1 again.
            EXPECT_GT(run.Out("oC0").v[0], 1.0f);
        }
    }
}

// The shadow factor grows as 8 * N.L, held between 0 and 1: 0.0625 gives 0.5, and 0.125 already
// gives 1.
TEST(LitShaderPrograms, NormalMappedVertexProgramBuildsTangentSpace)
{
    struct Case
    {
        float nl;
        float shadow;
    };
    // Full strength from N.L = 0.125 on, half at 0.0625, none from behind.
    const Case cases[] = {{0.8f, 1.0f}, {0.125f, 1.0f}, {0.0625f, 0.5f}, {-0.5f, 0.0f}};
    for (const Case& c : cases)
    {
        ProgramRunner run;
        run.SetIdentity(0);
        run.SetIdentity(4);
        run.Set("c8", 1, 2, 5, 1);
        // Completes the light vector to unit length for the wanted N.L; 0.8 gives a side of 0.6.
        const float side = std::sqrt(1.0f - c.nl * c.nl);
        run.Set("c9", side, 0, c.nl, 1);
        run.Set("c10", 0, 2, 0, 0);
        run.Set("v0", 0.5f, 0, 0, 1);
        run.Set("v1", 0, 0, 1, 0);
        run.Set("v4", 1, 0, 0, 0);
        std::string error;
        ASSERT_TRUE(run.Run(NormalMappedVS, error)) << error;
        // T = x, N = z, B = T x N = -y.
        ExpectNear(run.Out("oT2"), {0.5f, -2, 5}, "eye");
        // The light lies in the plane of tangent and normal, so its part along the binormal is 0
        // and the other two come through unchanged.
        ExpectNear(run.Out("oT3"), {side, 0, c.nl}, "light");
        ExpectNear(run.Out("oT4"), {c.shadow}, "shadow");
    }
}

// The shadow factor scales diffuse and highlight together, while ambient and emissive keep their
// full strength. The run at 0.5 tells this apart from fading the whole colour.
TEST(LitShaderPrograms, NormalMappedPixelProgramFadesWithTheShadowFactor)
{
    for (float shadow : {1.0f, 0.5f})
    {
        ProgramRunner run;
        const float Ma[4] = {0.2f, 0.3f, 0.4f, 1}, La[4] = {0.5f, 0.5f, 0.5f, 1};
        const float Md[4] = {0.6f, 0.5f, 0.4f, 1}, Ld[4] = {0.9f, 0.8f, 0.7f, 1};
        const float Ms[4] = {0.5f, 0.6f, 0.7f, 1}, Ls[4] = {0.8f, 0.8f, 0.8f, 1};
        const float Me[4] = {0.05f, 0, 0.1f, 0};
        run.Set("c0", Ma[0], Ma[1], Ma[2], Ma[3]);
        run.Set("c1", La[0], La[1], La[2], La[3]);
        run.Set("c2", Md[0], Md[1], Md[2], Md[3]);
        run.Set("c3", Ld[0], Ld[1], Ld[2], Ld[3]);
        run.Set("c5", Ls[0], Ls[1], Ls[2], Ls[3]);
        run.Set("c6", Ms[0], Ms[1], Ms[2], Ms[3]);
        // The highlight exponent; the expected value below uses the same 4.
        run.Set("c7", 4, 0, 0, 0);
        run.Set("c8", Me[0], Me[1], Me[2], Me[3]);
        run.samples[0] = Make(1, 0.5f, 0.5f, 1);
        // The flat texel: n = (0, 0, 1).
        run.samples[1] = Make(0.5f, 0.5f, 1, 1);
        // An eye vector of length 4 straight above the surface, which the program has to normalise
        // before forming the half vector.
        run.Set("t2", 0, 0, 4, 0);
        run.Set("t3", 0, 0.6f, 0.8f, 0);
        run.Set("t4", shadow, 0, 0, 0);
        std::string error;
        ASSERT_TRUE(run.Run(NormalMappedPS, error)) << error;
        const float nl = 0.8f;
        // Light (0, 0.6, 0.8) plus the unit eye vector (0, 0, 1). The squared z of the unit half
        // vector is 3.24 / 3.6 = 0.9, so the highlight is 0.81.
        Vec h = Normalized({0, 0.6f, 1.8f});
        const float highlight = std::pow(h.z, 4.0f);
        std::vector<float> expected;
        for (int k = 0; k < 4; ++k)
            expected.push_back(run.samples[0].v[k] * Ma[k] * La[k] +
                               (run.samples[0].v[k] * Md[k] * Ld[k] * nl + Ms[k] * Ls[k] * highlight) * shadow + Me[k]);
        ExpectNear(run.Out("oC0"), expected, "colour");
    }
}

// With one identity bone at full weight skinning must change nothing, which makes the static
// program the reference for the skinned one.
TEST(LitShaderPrograms, SkinnedNormalMappedMatchesTheStaticOneWithAnIdentityBone)
{
    ProgramRunner still;
    still.SetIdentity(0);
    still.SetIdentity(4);
    still.Set("c8", 1, 2, 5, 1);
    still.Set("c9", 0.6f, 0, 0.8f, 1);
    still.Set("c10", 0, 2, 0, 0);
    still.Set("v0", 0.5f, 0.25f, 0, 1);
    still.Set("v1", 0, 0, 1, 0);
    still.Set("v4", 1, 0, 0, 0);
    ProgramRunner skinned;
    skinned.SetIdentity(0);
    skinned.SetIdentity(4);
    skinned.SetIdentity(8);
    // Eye, light and fog move from c8, c9 and c10 to c208, c209 and c210, because the bone palette
    // takes c8 onwards.
    skinned.Set("c208", 1, 2, 5, 1);
    skinned.Set("c209", 0.6f, 0, 0.8f, 1);
    skinned.Set("c210", 0, 2, 0, 0);
    skinned.Set("v0", 0.5f, 0.25f, 0, 1);
    skinned.Set("v1", 0, 0, 1, 0);
    skinned.Set("v4", 1, 0, 0, 0);
    // Full weight on the first influence, and bone 0 for it in v6. The other weights are 0, so
    // their bone numbers do not matter.
    skinned.Set("v5", 1, 0, 0, 0);
    skinned.Set("v6", 0, 0, 0, 0);
    std::string error;
    ASSERT_TRUE(still.Run(NormalMappedVS, error)) << error;
    ASSERT_TRUE(skinned.Run(NormalMappedSkinnedVS, error)) << error;
    // Position, eye, light and shadow factor cover the outputs that depend on the skinned
    // position, normal and tangent.
    for (const char* out : {"oPos", "oT2", "oT3", "oT4"})
    {
        const V4& a = still.Out(out);
        ExpectNear(skinned.Out(out), {a.v[0], a.v[1], a.v[2], a.v[3]}, out);
    }
}
