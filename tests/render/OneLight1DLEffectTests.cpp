#include <utility>
#include <functional>
#include <cmath>

#include "core/LinkVisitor.h"
#include "render/LightmapTexture1DLEffect.h"
#include "render/LitShaderPrograms.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/RenderStateBlock.h"
#include "render/Texture1DLEffect.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Vector4Buffer.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// Scans the log from its start and answers the floats of the first pixel upload that begins at the
// given register. A later upload to the same register in the same draw would go unseen.
std::vector<float> PixelConstantAt(const QyxTest::RecordingRenderer& renderer, int32_t first)
{
    for (const QyxTest::RendererCall& call : renderer.calls)
    {
        // The name is tested first, so ints[0] is read only on calls that carry a start register.
        // A register covered by an upload that starts lower down is not found.
        if (call.name == "SetPixelShaderConstants" && call.ints[0] == first)
            return call.floats;
    }
    // An empty vector means nothing was uploaded at that register; tests use it to prove that a
    // register was left alone.
    return {};
}

// Compares with a tolerance because the light direction and the eye pass through quaternion and
// inverse-transform arithmetic. Plain colours are copied through and are compared exactly
// elsewhere.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // Stops this helper on a size mismatch, which keeps actual[i] below in range. It returns from
    // the helper only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.00001f) << what << " [" << i << "]";
}

// The fixture's quad, now with normals, a world transform of scale 2 and translation
// (1, 2, 3), a camera at (5, 6, 7) and a light turned a quarter about x.
class OneLightEffectTest : public QyxTest::MaterialEffectTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first: node, camera and renderer, used below, are not created here.
        MaterialEffectTest::SetUp();
        normals = new Vector3Buffer(4, nullptr);
        for (int i = 0; i < 4; ++i)
            normals->GetElements()[i] = Vector3(0, 0, 1);
        node->SetNormals(normals);
        // The scale of 2 and the offset make object space differ from world space, so a test can
        // tell which one was uploaded: the eye is (2, 2, 2) in the first and (5, 6, 7) in the
        // second.
        node->SetWorldTransform(Transform(Vector3(1, 2, 3), Quaternion(), Vector3(2, 2, 2)));
        camera->SetWorldTransform(Transform(Vector3(5, 6, 7), Quaternion(), Vector3(1, 1, 1)));
        light = new Light(Light::DIRECTIONAL, String("sun"));
        // sqrt(0.5) is both the sine and the cosine of 45 degrees, the half angle of a quarter
        // turn, so the quaternion has unit length.
        const float half = std::sqrt(0.5f);
        light->SetWorldTransform(Transform(Vector3(0, 0, 0), Quaternion(half, 0, 0, half), Vector3(1, 1, 1)));
        light->ambient = ColorRGBA(0.1f, 0.2f, 0.3f, 1);
        light->diffuse = ColorRGBA(0.4f, 0.5f, 0.6f, 1);
        light->specular = ColorRGBA(0.7f, 0.8f, 0.9f, 1);
        // With no active light allowed, the plain effect falls back to an unlit technique, as the
        // technique test shows, so the other tests need a value above zero here.
        renderer->Caps().maxActiveLights = 8;
        texture = new Texture;
        second = new Texture;
    }
    void TearDown() override
    {
        // The references taken here are dropped before the base teardown, the reverse of the order
        // in SetUp().
        effect = nullptr;
        light = nullptr;
        normals = nullptr;
        texture = nullptr;
        second = nullptr;
        skin = nullptr;
        bone = nullptr;
        MaterialEffectTest::TearDown();
    }

    // Gives an effect known colours, the light and the base texture, and puts it on the node. It
    // returns the concrete type because the member holds only the base class, which does not serve
    // for calls such as SetNormalmap().
    template <class T> T* Attach(T* fx)
    {
        effect = fx;
        fx->color = ColorRGBA(1, 1, 1, 1);
        // The five arguments differ from one another and from the light's colours, so a value that
        // lands in the wrong register shows up.
        fx->SetMaterial(ColorRGBA(0.8f, 0.7f, 0.6f, 1), ColorRGBA(0.2f, 0.3f, 0.4f, 1), ColorRGBA(0.5f, 0.5f, 0.5f, 1),
                        ColorRGBA(0.01f, 0.02f, 0.03f, 0), 12.0f);
        fx->SetLight(light);
        fx->SetTexture(texture);
        node->SetEffect(fx);
        // The count itself is not used. The call stands before Pass0() reads the current
        // technique, the same order as in the technique test.
        fx->GetPassCount();
        return fx;
    }
    Pass* Pass0() const { return effect->GetCurrentTechnique()->GetPass(0); }
    void Draw()
    {
        // Emptying the log first makes counts and lookups speak of this one draw, even when a test
        // draws several times.
        renderer->ClearCalls();
        node->Draw(*renderer);
    }
    // One bone moved by (1, 0, 0).
    SkinController* MakeSkin()
    {
        // Replaces the fixture's skin and bone, so a test that calls this in a loop gets a fresh
        // controller each time. The controller is attached to the node here; handing it to the
        // effect is left to the test.
        skin = new SkinController(String("skin"));
        bone = new SceneNode;
        bone->SetWorldTransform(Transform(Vector3(1, 0, 0), Quaternion(), Vector3(1, 1, 1)));
        // With an identity offset the bone's matrix is just its world transform, a move by (1, 0,
        // 0), which the skinned test expects at c8.
        skin->AppendBone(bone, Transform::IDENTITY);
        // These streams are separate objects from the node's own buffers, so a pointer comparison
        // tells which source a pass bound. Their contents do not matter.
        skin->SetBindVertices(new Vector3Buffer(4, nullptr));
        skin->SetNormals(new Vector3Buffer(4, nullptr));
        skin->SetTangents(new Vector3Buffer(4, nullptr));
        skin->SetWeights(new Vector4Buffer(4, nullptr));
        skin->SetBoneIndices(new Vector4Buffer(4, nullptr));
        node->AttachController(skin);
        return skin;
    }

    // Towards the light in world space, from the node's own third axis.
    std::vector<float> LightWorld() const
    {
        // The world direction points away from the light, so the sign is turned to get the vector
        // towards it.
        Vector3 d = light->GetWorldDirection();
        return {-d.x, -d.y, -d.z, 1};
    }
    // The same through the inverse of the scale 2: half as long.
    std::vector<float> LightObject() const
    {
        Vector3 d = light->GetWorldDirection();
        return {-d.x / 2, -d.y / 2, -d.z / 2, 1};
    }
    // (5, 6, 7) less (1, 2, 3), halved.
    static std::vector<float> EyeObject() { return {2, 2, 2, 1}; }

    // Held as the common base so that one member serves the three effect classes and Pass0() works
    // on whichever was attached last.
    Pointer<GeometryNodeEffect> effect;
    Pointer<Light> light;
    Pointer<Vector3Buffer> normals;
    Pointer<Texture> texture;
    Pointer<Texture> second;
    Pointer<SkinController> skin;
    Pointer<SceneNode> bone;
};

// Turns a pass into a short label that the technique table can compare as text. A null pass or a
// class not listed gives "other".
const char* PassKind(Pass* pass)
{
    // The first cast that succeeds decides, so a pass class that derives from another in this list
    // has to stand above it.
    return dynamic_cast<Texture1DLEffectShaderPass*>(pass)           ? "1DL shader"
           : dynamic_cast<NormalmapTexture1DLEffectShaderPass*>(pass) ? "normal 1DL shader"
           : dynamic_cast<LightmapTexture1DLEffectShaderPass*>(pass)  ? "lightmap 1DL shader"
           : dynamic_cast<OneLightFixedPass*>(pass)                   ? "1DL fixed"
           : dynamic_cast<LightmapTextureEffectShaderPass*>(pass)     ? "lightmap shader"
           : dynamic_cast<LightmapTextureEffectFixedPass*>(pass)      ? "lightmap fixed"
           : dynamic_cast<TextureEffectShaderPass*>(pass)             ? "texture shader"
           : dynamic_cast<TextureEffectFixedPass*>(pass)              ? "texture fixed"
           : dynamic_cast<ColorEffectFixedPass*>(pass)                ? "colour fixed"
                                                                      : "other";
}

}

TEST_F(OneLightEffectTest, TechniqueChoiceByShadersStagesAndLights)
{
    // One set of renderer capabilities and the label expected of the first pass of each of the
    // three effects.
    struct Case
    {
        ShaderLevel level;
        int32_t textures;
        int32_t lights;
        const char* plain;
        const char* normal;
        const char* lightmap;
    };
    // Rows read as shader level, texture stages, lights, then the three labels. With no shaders,
    // two stages and one light, the three effects take the fixed lit pass; take the light away and
    // the light-mapped one still keeps its map, through "lightmap fixed". With a single stage even
    // that one ends at "texture fixed", though a light is available.
    const Case cases[] = {
        {SHADER_LEVEL_2, 8, 8, "1DL shader", "normal 1DL shader", "lightmap 1DL shader"},
        {SHADER_LEVEL_1, 4, 1, "1DL shader", "normal 1DL shader", "lightmap 1DL shader"},
        // Two stages: the normal-mapped shaders need three.
        {SHADER_LEVEL_2, 2, 1, "1DL shader", "1DL fixed", "lightmap 1DL shader"},
        // No hardware light: the normal-mapped shaders light by themselves.
        {SHADER_LEVEL_2, 8, 0, "texture shader", "normal 1DL shader", "lightmap shader"},
        {SHADER_LEVEL_NONE, 2, 1, "1DL fixed", "1DL fixed", "1DL fixed"},
        {SHADER_LEVEL_NONE, 2, 0, "texture fixed", "texture fixed", "lightmap fixed"},
        {SHADER_LEVEL_NONE, 1, 1, "texture fixed", "texture fixed", "texture fixed"},
    };
    for (const Case& c : cases)
    {
        // Capabilities are set before the effects are built, and new effects are made for each
        // row, so no choice carries over from the row before.
        SetLevels(c.level, c.level, c.textures);
        renderer->Caps().maxActiveLights = c.lights;
        Pointer<Texture1DLEffect> plain = new Texture1DLEffect;
        Pointer<NormalmapTexture1DLEffect> normal = new NormalmapTexture1DLEffect;
        Pointer<LightmapTexture1DLEffect> lightmap = new LightmapTexture1DLEffect;
        // The counts stay the same across the rows: capabilities change which technique is
        // current, not how many an effect holds.
        EXPECT_EQ(plain->GetTechniqueCount(), 6);
        EXPECT_EQ(normal->GetTechniqueCount(), 6);
        EXPECT_EQ(lightmap->GetTechniqueCount(), 8);
        ASSERT_GT(plain->GetPassCount(), 0);
        ASSERT_GT(normal->GetPassCount(), 0);
        ASSERT_GT(lightmap->GetPassCount(), 0);
        const std::string where = std::to_string(c.level) + " " + std::to_string(c.textures) + " " +
                                  std::to_string(c.lights);
        EXPECT_STREQ(PassKind(plain->GetCurrentTechnique()->GetPass(0)), c.plain) << where;
        EXPECT_STREQ(PassKind(normal->GetCurrentTechnique()->GetPass(0)), c.normal) << where;
        EXPECT_STREQ(PassKind(lightmap->GetCurrentTechnique()->GetPass(0)), c.lightmap) << where;
    }
}

TEST_F(OneLightEffectTest, TablesFollowDeformationAndLevel)
{
    // Nine entries in three rows of three: undeformed, swaying and skinned, with the shader level
    // as the column. Index 4 is therefore swaying at the second level. The last row starts with
    // the unskinned VertexLitVS, as there is no skinned program at the first level.
    const char* const plainVertex[9] = {VertexLitVS,     PixelLitVS,        PixelLitVS,
                                        VertexLitSwayVS, PixelLitSwayVS,    PixelLitSwayVS,
                                        VertexLitVS,     PixelLitSkinnedVS, PixelLitSkinnedVS};
    const char* const normalVertex[9] = {VertexLitVS,     NormalMappedVS,        NormalMappedVS,
                                         VertexLitSwayVS, NormalMappedSwayVS,    NormalMappedSwayVS,
                                         VertexLitVS,     NormalMappedSkinnedVS, NormalMappedSkinnedVS};
    // The light-mapped effect has no skinned programs, so its last row repeats the first.
    const char* const lightmapVertex[9] = {LightmappedVertexLitVS,     LightmappedPixelLitVS,     LightmappedPixelLitVS,
                                           LightmappedVertexLitSwayVS, LightmappedPixelLitSwayVS, LightmappedPixelLitSwayVS,
                                           LightmappedVertexLitVS,     LightmappedPixelLitVS,     LightmappedPixelLitVS};
    for (int i = 0; i < 9; ++i)
    {
        // Indices 0, 3 and 6 are the first-level column. The pixel program depends on the column
        // alone, not on the deformation.
        const bool level1 = i % 3 == 0;
        // Comparing const char pointers with EXPECT_EQ compares addresses, so an entry must be the
        // very same program text and not an equal copy.
        EXPECT_EQ(Texture1DLEffect::VertexProgramTable[i], plainVertex[i]) << i;
        EXPECT_EQ(NormalmapTexture1DLEffect::VertexProgramTable[i], normalVertex[i]) << i;
        EXPECT_EQ(LightmapTexture1DLEffect::VertexProgramTable[i], lightmapVertex[i]) << i;
        EXPECT_EQ(Texture1DLEffect::PixelProgramTable[i], level1 ? VertexLitPS : PixelLitPS) << i;
        EXPECT_EQ(NormalmapTexture1DLEffect::PixelProgramTable[i], level1 ? VertexLitPS : NormalMappedPS) << i;
        EXPECT_EQ(LightmapTexture1DLEffect::PixelProgramTable[i], level1 ? LightmappedVertexLitPS : LightmappedPixelLitPS)
            << i;
    }
}

TEST_F(OneLightEffectTest, PerVertexConstantsAtLevelOne)
{
    SetLevels(SHADER_LEVEL_1, SHADER_LEVEL_1, 8);
    Attach(new Texture1DLEffect(String("fx")));
    // Sway is switched on after Attach(), so the draw has to pick up a change made once the
    // technique is already there.
    effect->SetSway(true);
    Draw();
    EXPECT_EQ(renderer->Find("SetNormals")->objects[0], normals.Get());
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], vertices.Get());
    // World times view-projection, with the translation in the fourth row. The view-projection
    // scales x, y, z by 2, 3, 4 and copies z into w: the scale 2 gives 4, 6, 8, and the move (1,
    // 2, 3) gives 2, 6, 12 with w also 12.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), (std::vector<float>{4, 0, 0, 0, 0, 6, 0, 0, 0, 0, 8, 8, 2, 6, 12, 12}));
    // c8 to c12 take the SetMaterial() arguments in the order second, first, third, fourth, fifth;
    // c13 to c15 take the light's ambient, diffuse and specular.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{0.8f, 0.7f, 0.6f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 11), (std::vector<float>{0.01f, 0.02f, 0.03f, 0}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 12)[0], 12.0f);
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 13), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 14), (std::vector<float>{0.4f, 0.5f, 0.6f, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 15), (std::vector<float>{0.7f, 0.8f, 0.9f, 1}));
    // Lighting is done in object space here, so the direction goes through the node's inverse
    // scale and is uploaded at half length, not normalised.
    ExpectNear(QyxTest::ConstantAt(*renderer, 16), LightObject(), "L");
    ExpectNear(QyxTest::ConstantAt(*renderer, 17), EyeObject(), "E");
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 18), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    // The sway register follows the block at c18. Only its width of four floats is checked, not
    // its values.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 19).size(), 4u);
    // Lighting is finished in the vertex program, so material and light travel in vertex registers
    // only.
    EXPECT_EQ(renderer->Count("SetPixelShaderConstants"), 0u);
    auto* pass = dynamic_cast<Texture1DLEffectShaderPass*>(Pass0());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), VertexLitSwayVS);
    EXPECT_EQ(pass->GetPixelShader()->GetProgramText(), VertexLitPS);
}

TEST_F(OneLightEffectTest, PerPixelConstantsAtLevelTwo)
{
    // The plain and the light-mapped effect share one per-pixel register layout, so the same
    // checks run for both. The levels are the fixture's defaults.
    for (int kind = 0; kind < 2; ++kind)
    {
        if (kind == 0)
            Attach(new Texture1DLEffect(String("fx")));
        else
            Attach(new LightmapTexture1DLEffect(String("fx")));
        Draw();
        ExpectNear(QyxTest::ConstantAt(*renderer, 8), EyeObject(), "E");
        EXPECT_EQ(QyxTest::ConstantAt(*renderer, 9), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
        EXPECT_TRUE(QyxTest::ConstantAt(*renderer, 10).empty()) << "no sway";
        // In this layout the pixel registers mix both sources: c0, c6 and c8 come from the light,
        // c1, c4, c5, c7 and c9 from the material, and c2 is the direction towards the light.
        EXPECT_EQ(PixelConstantAt(*renderer, 0), (std::vector<float>{0.7f, 0.8f, 0.9f, 1}));
        EXPECT_EQ(PixelConstantAt(*renderer, 1), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
        ExpectNear(PixelConstantAt(*renderer, 2), LightObject(), "L");
        EXPECT_TRUE(PixelConstantAt(*renderer, 3).empty()) << "defined by the program";
        EXPECT_EQ(PixelConstantAt(*renderer, 4)[0], 12.0f);
        EXPECT_EQ(PixelConstantAt(*renderer, 5), (std::vector<float>{0.2f, 0.3f, 0.4f, 1}));
        EXPECT_EQ(PixelConstantAt(*renderer, 6), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
        EXPECT_EQ(PixelConstantAt(*renderer, 7), (std::vector<float>{0.8f, 0.7f, 0.6f, 1}));
        EXPECT_EQ(PixelConstantAt(*renderer, 8), (std::vector<float>{0.4f, 0.5f, 0.6f, 1}));
        EXPECT_EQ(PixelConstantAt(*renderer, 9), (std::vector<float>{0.01f, 0.02f, 0.03f, 0}));
        EXPECT_EQ(renderer->Find("SetNormals")->objects[0], normals.Get());
        EXPECT_EQ(renderer->Count("DrawIndexed"), 1u);
        // Detaches the effect and clears the renderer's current geometry, so the second kind does
        // not start from what the first left behind.
        node->SetEffect(nullptr);
        renderer->SetCurrentGeometry(nullptr);
    }
}

TEST_F(OneLightEffectTest, LightMapOneLightPassBindsBothTexturesAndNoSkinnedStreams)
{
    LightmapTexture1DLEffect* fx = Attach(new LightmapTexture1DLEffect(String("fx")));
    fx->SetLightmap(second);
    fx->SetLightmapTexCoordSet(3);
    // The controller is given on purpose to an effect without skinned programs. The draw must then
    // use the node's own vertices and bind no blend weights.
    fx->SetSkinController(MakeSkin());
    Draw();
    // The second argument of Find() picks a later call of the same name, counted from zero: 1 is
    // the second SetTexCoords. The stage is in ints[0], so coordinate set 3 is read through stage
    // 1.
    EXPECT_EQ(renderer->Find("SetTexCoords", 1)->objects[0], coords3.Get());
    EXPECT_EQ(renderer->Find("SetTexCoords", 1)->ints[0], 1);
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], second.Get());
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], vertices.Get());
    EXPECT_EQ(renderer->Count("SetBlendWeights"), 0u);
    auto* pass = dynamic_cast<LightmapTexture1DLEffectShaderPass*>(Pass0());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), LightmappedPixelLitVS);
}

TEST_F(OneLightEffectTest, NoLightUploadsBlackAndTheZAxis)
{
    Attach(new Texture1DLEffect(String("fx")));
    // The light is removed after Attach(), so the lit shader pass is already chosen and has to
    // cope with having none.
    static_cast<Texture1DLEffect*>(effect.Get())->SetLight(nullptr);
    Draw();
    // The light's colours become zero in all four components, alpha included, unlike the alpha of
    // 1 that the fixture's light carries.
    EXPECT_EQ(PixelConstantAt(*renderer, 0), (std::vector<float>{0, 0, 0, 0}));
    // The stand-by direction is uploaded as it is. Were it taken through the node's scale of 2,
    // the third component would be 0.5.
    EXPECT_EQ(PixelConstantAt(*renderer, 2), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 6), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(PixelConstantAt(*renderer, 8), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(OneLightEffectTest, SpotLightLightsTheShadersAlongItsAxis)
{
    light->lightType = Light::SPOT;
    Attach(new Texture1DLEffect(String("fx")));
    Draw();
    // The result equals that of the directional light: the shaders use the spot's axis and not the
    // line from the node to the light's position.
    ExpectNear(PixelConstantAt(*renderer, 2), LightObject(), "L");
    // A quarter turn about x takes the z axis onto the y axis, one way or the other.
    EXPECT_NEAR(std::fabs(LightWorld()[1]), 1.0f, 0.00001f);
}

TEST_F(OneLightEffectTest, MixedLevelsTakeBothProgramsFromTheLowerOne)
{
    // A lit vertex program feeds its own pixel program: vs 2.0 with ps 1.x, or vs 1.x with
    // ps 2.0, lights per vertex with the 1.x pair, and ps 1.x registers (c0-c7) get nothing.
    struct Mix
    {
        ShaderLevel vertex;
        ShaderLevel pixel;
    };
    // The third pair shows that the rule is "the lower level" and not a special case for
    // neighbouring levels: 3 with 1 still gives the first-level pair.
    for (const Mix mix : {Mix{SHADER_LEVEL_2, SHADER_LEVEL_1}, Mix{SHADER_LEVEL_1, SHADER_LEVEL_2},
                          Mix{SHADER_LEVEL_3, SHADER_LEVEL_1}})
    {
        SetLevels(mix.vertex, mix.pixel, 8);
        // Each row attaches its effect and answers its pass's two program texts.
        struct Row
        {
            // A callback, because the concrete effect and pass classes differ from row to row.
            // Nothing is attached until the loop below calls it.
            std::function<std::pair<const char*, const char*>()> attach;
            const char* vertex;
            const char* pixel;
        };
        auto programs = [this](auto* pass) {
            // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in
            // a lambda that returns a pair.
            EXPECT_NE(pass, nullptr);
            // A failed cast gives a pair of nulls, so the comparisons below fail with their labels
            // instead of following a null pointer. The explicit template arguments give both
            // branches the same pair type.
            return pass ? std::make_pair(pass->GetVertexShader()->GetProgramText(),
                                         pass->GetPixelShader()->GetProgramText())
                        : std::make_pair<const char*, const char*>(nullptr, nullptr);
        };
        const Row rows[] = {
            {[&]() {
                 Attach(new Texture1DLEffect(String("fx")));
                 return programs(dynamic_cast<Texture1DLEffectShaderPass*>(Pass0()));
             },
             VertexLitVS, VertexLitPS},
            {[&]() {
                 Attach(new NormalmapTexture1DLEffect(String("fx")));
                 return programs(dynamic_cast<NormalmapTexture1DLEffectShaderPass*>(Pass0()));
             },
             VertexLitVS, VertexLitPS},
            {[&]() {
                 Attach(new LightmapTexture1DLEffect(String("fx")));
                 return programs(dynamic_cast<LightmapTexture1DLEffectShaderPass*>(Pass0()));
             },
             LightmappedVertexLitVS, LightmappedVertexLitPS}};
        for (const Row& row : rows)
        {
            // The programs are read before the draw, so the pairing must already be settled once
            // Attach() returns. The call also replaces the current effect, which is why its name
            // is taken afterwards.
            const std::pair<const char*, const char*> chosen = row.attach();
            Draw();
            const char* name = effect->GetType()->GetName().GetText();
            EXPECT_EQ(chosen.first, row.vertex) << name << " vs " << mix.vertex;
            EXPECT_EQ(chosen.second, row.pixel) << name << " vs " << mix.vertex;
            // Even when the pixel side alone supports the second level, no pixel constants may be
            // sent, because the first-level program is the one in use.
            EXPECT_EQ(renderer->Count("SetPixelShaderConstants"), 0u) << name << " vs " << mix.vertex;
            // The per-vertex constants: the eye in object space at c17.
            ExpectNear(QyxTest::ConstantAt(*renderer, 17), EyeObject(), "E");
        }

        // The skinned row at 1.x has no skinned program: the effect hands the controller back
        // to the processor.
        Attach(new Texture1DLEffect(String("fx")));
        effect->SetSkinController(MakeSkin());
        // The hand-back is expected once an update has run: the effect then holds no controller,
        // and the controller itself is active again.
        effect->Update(0.0);
        EXPECT_EQ(effect->GetSkinController(), nullptr) << mix.vertex;
        EXPECT_TRUE(skin->IsActive()) << mix.vertex;
        auto* pass = dynamic_cast<Texture1DLEffectShaderPass*>(Pass0());
        ASSERT_NE(pass, nullptr);
        EXPECT_FALSE(pass->IsSkinned());
    }
}

TEST_F(OneLightEffectTest, SkinnedPerPixelProgramsWorkInWorldSpace)
{
    Attach(new Texture1DLEffect(String("fx")));
    effect->SetSkinController(MakeSkin());
    auto* pass = dynamic_cast<Texture1DLEffectShaderPass*>(Pass0());
    // Stops before the pass is used further. A pass that is not skinned would bind the node's
    // streams and make the checks below meaningless.
    ASSERT_TRUE(pass->IsSkinned());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), PixelLitSkinnedVS);
    Draw();
    EXPECT_EQ(renderer->Find("SetPositions")->objects[0], skin->GetBindVertices());
    EXPECT_EQ(renderer->Find("SetNormals")->objects[0], skin->GetNormals());
    EXPECT_EQ(renderer->Find("SetBlendWeights")->objects[0], skin->GetWeights());
    // This is the view-projection alone, 2, 3, 4 on the diagonal and no translation. The bones
    // already carry vertices into world space, so the node's transform must not be applied again.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 0), (std::vector<float>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0}));
    // The single bone's matrix in the same row layout, with its move by 1 along x at the start of
    // the fourth row.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 8), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}));
    // The registers after the bones start at c208. From c8 that leaves 200 registers, or 50
    // matrices of four. The eye stays in world space, unhalved, to match the skinned vertices.
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 208), (std::vector<float>{5, 6, 7, 1}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 209), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    ExpectNear(PixelConstantAt(*renderer, 2), LightWorld(), "L");
}

TEST_F(OneLightEffectTest, NormalMapPassGeneratesTangentsAndBindsTheNormalMap)
{
    NormalmapTexture1DLEffect* fx = Attach(new NormalmapTexture1DLEffect(String("fx")));
    fx->SetNormalmap(second);
    fx->SetNormalmapTexCoordSet(3);
    fx->SetSway(true);
    // Makes sure that tangents found after the draw were made by the draw.
    ASSERT_EQ(node->GetTangents(), nullptr);
    Draw();
    ASSERT_NE(node->GetTangents(), nullptr);
    // The full order is fixed here, so moving a call within the pass breaks this test. Stage 0 is
    // bound first, then positions and normals, then the normal map's coordinates and texture, then
    // the tangents. The eight pixel uploads are c0 to c8 without c4.
    const std::vector<std::string> expected = {
        "ApplyPass", "SetIndices", "SetTexCoords", "SetTexture", "SetPositions", "SetNormals", "SetTexCoords",
        "SetTexture", "SetTexCoords", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetVertexShaderConstants", "SetVertexShaderConstants",
        "SetVertexShaderConstants", "SetPixelShaderConstants", "SetPixelShaderConstants", "SetPixelShaderConstants",
        "SetPixelShaderConstants", "SetPixelShaderConstants", "SetPixelShaderConstants", "SetPixelShaderConstants",
        "SetPixelShaderConstants", "SetVertexShader", "SetPixelShader", "DrawIndexed"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("SetTexCoords", 1)->objects[0], coords3.Get());
    EXPECT_EQ(renderer->Find("SetTexCoords", 1)->ints[0], 1);
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], second.Get());
    // Tangents travel as the texture coordinates of stage 2, after the base texture at 0 and the
    // normal map at 1.
    EXPECT_EQ(renderer->Find("SetTexCoords", 2)->objects[0], node->GetTangents());
    EXPECT_EQ(renderer->Find("SetTexCoords", 2)->ints[0], 2);
    ExpectNear(QyxTest::ConstantAt(*renderer, 8), EyeObject(), "E");
    // The direction towards the light goes to a vertex register here, while the other per-pixel
    // programs take it at pixel register c2.
    ExpectNear(QyxTest::ConstantAt(*renderer, 9), LightObject(), "L");
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 10), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 11).size(), 4u);
    EXPECT_EQ(PixelConstantAt(*renderer, 0), (std::vector<float>{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 1), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 2), (std::vector<float>{0.8f, 0.7f, 0.6f, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 3), (std::vector<float>{0.4f, 0.5f, 0.6f, 1}));
    EXPECT_TRUE(PixelConstantAt(*renderer, 4).empty());
    EXPECT_EQ(PixelConstantAt(*renderer, 5), (std::vector<float>{0.7f, 0.8f, 0.9f, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 6), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(PixelConstantAt(*renderer, 7)[0], 12.0f);
    EXPECT_EQ(PixelConstantAt(*renderer, 8), (std::vector<float>{0.01f, 0.02f, 0.03f, 0}));

    // The tangents stay on the node and are not made again.
    Vector3Buffer* tangents = node->GetTangents();
    Draw();
    EXPECT_EQ(node->GetTangents(), tangents);
}

TEST_F(OneLightEffectTest, NormalMapPassAtLevelOneIgnoresTheNormalMap)
{
    SetLevels(SHADER_LEVEL_1, SHADER_LEVEL_1, 8);
    NormalmapTexture1DLEffect* fx = Attach(new NormalmapTexture1DLEffect(String("fx")));
    fx->SetNormalmap(second);
    Draw();
    // The one texture is the base texture: at this level the effect uses the plain vertex-lit
    // programs, so the normal map is not bound and no tangents are generated.
    EXPECT_EQ(renderer->Count("SetTexture"), 1u);
    EXPECT_EQ(node->GetTangents(), nullptr);
    ExpectNear(QyxTest::ConstantAt(*renderer, 16), LightObject(), "L");
    ExpectNear(QyxTest::ConstantAt(*renderer, 17), EyeObject(), "E");
}

TEST_F(OneLightEffectTest, SkinnedNormalMapPassTakesTheControllersTangents)
{
    NormalmapTexture1DLEffect* fx = Attach(new NormalmapTexture1DLEffect(String("fx")));
    fx->SetNormalmap(second);
    fx->SetSkinController(MakeSkin());
    Draw();
    // The skinned tangents must come from the controller, to belong with its bind vertices and
    // normals.
    EXPECT_EQ(renderer->Find("SetTexCoords", 2)->objects[0], skin->GetTangents());
    EXPECT_EQ(renderer->Find("SetNormals")->objects[0], skin->GetNormals());
    // With tangents at hand from the controller, none are generated for the node.
    EXPECT_EQ(node->GetTangents(), nullptr);
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 208), (std::vector<float>{5, 6, 7, 1}));
    // The normal-mapped vertex program needs the light as well, so it follows the eye at c209 and
    // pushes the next block to c210; in the plain skinned program that block sits at c209.
    ExpectNear(QyxTest::ConstantAt(*renderer, 209), LightWorld(), "L");
    EXPECT_EQ(QyxTest::ConstantAt(*renderer, 210), (std::vector<float>{0.001f, 2.0f, 0.05f, 1.0f}));
    auto* pass = dynamic_cast<NormalmapTexture1DLEffectShaderPass*>(Pass0());
    EXPECT_EQ(pass->GetVertexShader()->GetProgramText(), NormalMappedSkinnedVS);
}

TEST_F(OneLightEffectTest, FixedPassEnablesTheLightForOneDraw)
{
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 2);
    Attach(new Texture1DLEffect(String("fx")));
    Draw();
    // The light is enabled just before the draw and disabled right after it, so it cannot light
    // geometry drawn later.
    const std::vector<std::string> expected = {
        "ApplyPass", "SetPositions", "SetNormals", "SetIndices", "SetTexCoords", "SetTexture", "SetProjectionMatrix",
        "SetViewMatrix", "SetWorldMatrix", "EnableLight", "DrawIndexed", "DisableLight"};
    EXPECT_EQ(renderer->Names(), expected);
    EXPECT_EQ(renderer->Find("EnableLight")->objects[0], light.Get());
    EXPECT_EQ(renderer->Find("EnableLight")->ints[0], 0);
    // The renderer's own light list is empty again after the draw. A light left in it would carry
    // over to other nodes.
    EXPECT_EQ(renderer->GetLights().GetCount(), 0);
    // A second draw enables it anew.
    Draw();
    EXPECT_EQ(renderer->Count("EnableLight"), 1u);
}

TEST_F(OneLightEffectTest, LightMapFixedTechniqueMultipliesInASecondPass)
{
    // Without shaders and with two stages the light-mapped effect needs two passes: the first
    // draws the lit base texture, the second multiplies the light map in.
    SetLevels(SHADER_LEVEL_NONE, SHADER_LEVEL_NONE, 2);
    LightmapTexture1DLEffect* fx = Attach(new LightmapTexture1DLEffect(String("fx")));
    fx->SetLightmap(second);
    fx->SetLightmapTexCoordSet(3);
    ASSERT_EQ(effect->GetPassCount(), 2);
    Pass* multiply = effect->GetCurrentTechnique()->GetPass(1);
    ASSERT_NE(dynamic_cast<LightmapMultiplyPass*>(multiply), nullptr);
    const RenderStateBlock* block = multiply->GetRenderStateBlock();
    EXPECT_TRUE(block->alphaBlend);
    // Source times destination colour, plus destination times zero, leaves the product: a lit
    // value of 0.8 under a light map value of 0.5 becomes 0.4.
    EXPECT_EQ(block->sourceBlend, BLEND_DESTINATION_COLOR);
    EXPECT_EQ(block->destinationBlend, BLEND_ZERO);
    // The second pass draws the same geometry again, so equal depth limits the multiplication to
    // the surface that is already visible.
    EXPECT_EQ(block->depthFunction, COMPARE_EQUAL);
    // The states hold through a setup, which copies the effect's blending first.
    effect->SetFog(true);
    // Read through the pointer taken before the change, so this also relies on the pass keeping
    // the same state block through a setup.
    EXPECT_TRUE(block->alphaBlend);
    EXPECT_EQ(block->sourceBlend, BLEND_DESTINATION_COLOR);

    Draw();
    EXPECT_EQ(renderer->Count("DrawIndexed"), 2u);
    // Only the first pass is lit. The multiply pass needs neither the light nor normals, hence a
    // single call of each across two draws.
    EXPECT_EQ(renderer->Count("EnableLight"), 1u);
    EXPECT_EQ(renderer->Count("SetNormals"), 1u);
    EXPECT_EQ(renderer->Count("SetColors"), 0u);
    const QyxTest::RendererCall* secondCoords = renderer->Find("SetTexCoords", 1);
    EXPECT_EQ(secondCoords->objects[0], coords3.Get());
    // In its own pass the light map sits at stage 0, not at stage 1 as in the shader version,
    // though it still reads coordinate set 3.
    EXPECT_EQ(secondCoords->ints[0], 0);
    EXPECT_EQ(renderer->Find("SetTexture", 1)->objects[0], second.Get());
    EXPECT_EQ(renderer->Find("SetTexture", 1)->ints[0], 0);
    EXPECT_EQ(renderer->Count("SetWorldMatrix"), 2u);
}

namespace
{

// One of the three one-light effects by kind (Texture1DL, NormalmapTexture1DL,
// LightmapTexture1DL), held by effect; the answer is its light reference.
LightReference* MakeOneLightEffect(int kind, const char* name, Pointer<TextureEffect>& effect)
{
    if (kind == 0)
    {
        Texture1DLEffect* made = new Texture1DLEffect(String(name));
        effect = made;
        return made;
    }
    if (kind == 1)
    {
        NormalmapTexture1DLEffect* made = new NormalmapTexture1DLEffect(String(name));
        effect = made;
        return made;
    }
    LightmapTexture1DLEffect* made = new LightmapTexture1DLEffect(String(name));
    effect = made;
    return made;
}

}

TEST_F(OneLightEffectTest, SearchesAndGraphWalksReachTheLight)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        Pointer<TextureEffect> fx;
        LightReference* reference = MakeOneLightEffect(kind, "fx", fx);
        reference->SetLight(light);
        EXPECT_EQ(fx->FindObjectByName(String("sun")), light.Get()) << kind;
        EXPECT_EQ(fx->FindObjectByName(String("fx")), fx.Get()) << kind;
        ObjectArray found(1, 1);
        fx->CollectObjectsOfType(&Light::TYPE, found);
        ASSERT_EQ(found.GetCount(), 1) << kind;
        EXPECT_EQ(found[0], light.Get()) << kind;
        // A dropping walk takes the light from the effect.
        LinkVisitor dropping(true);
        fx->VisitLinks(dropping);
        EXPECT_EQ(reference->GetLight(), nullptr) << kind;
        bool shown = false;
        for (int32_t i = 0; i < dropping.GetCount(); ++i)
            shown = shown || dropping.Get(i) == light.Get();
        EXPECT_TRUE(shown) << kind;
    }
}

TEST_F(OneLightEffectTest, RecordsEndWithTheLightLink)
{
    const char* types[] = {"Qyx.Texture1DLEffect", "Qyx.NormalmapTexture1DLEffect", "Qyx.LightmapTexture1DLEffect"};
    for (int kind = 0; kind < 3; ++kind)
    {
        Pointer<TextureEffect> fx;
        MakeOneLightEffect(kind, "lamp", fx);
        fx->color = ColorRGBA(1, 1, 1, 1);
        Stream out(0, 64);
        ASSERT_EQ(out.WriteObject(fx), 0);
        Record expected;
        expected.NewObject(fx->GetId(), types[kind], "lamp").DefaultGeometryEffect().Color(1, 1, 1, 1).I32(-1).I32(0);
        if (kind > 0)
            expected.I32(-1).I32(0);
        expected.I32(-1);
        ASSERT_EQ(QyxTest::Written(out), expected.data) << types[kind];

        std::unique_ptr<Stream> in = QyxTest::ReadStream(expected.data);
        Object* object = nullptr;
        ASSERT_EQ(in->ReadObject(object), 0) << types[kind];
        Pointer<Object> keep = object;
        EXPECT_STREQ(object->GetType()->GetName().GetText(), types[kind]);
    }
}

TEST_F(OneLightEffectTest, LightLinkOfAnotherClassIsRefused)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        Record record;
        record.Text("lamp").I32(0).DefaultGeometryEffect().Color(1, 1, 1, 1).I32(-1).I32(0);
        if (kind > 0)
            record.I32(-1).I32(0);
        Record truncated = record;
        record.I32(500).Text("Qyx.Vector3Buffer").Text("v").I32(0).I32(0).I32(0);
        for (const Record* r : {&record, &truncated})
        {
            std::unique_ptr<Stream> in = QyxTest::ReadStream(r->data);
            Pointer<TextureEffect> fx;
            LightReference* reference = MakeOneLightEffect(kind, "", fx);
            QyxTest::ScopedLogCapture log;
            EXPECT_EQ(fx->Load(*in), 1) << kind;
            EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить источник света.")) << kind;
            EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить источник света. ID[")) << kind;
            EXPECT_EQ(reference->GetLight(), nullptr);
        }
    }
}
