/*
 * Checks the shadow effect itself: its defaults, the technique chosen for a device, the gathering
 * and bounding of receivers, the constants and programs each receiver is drawn with, and the
 * stored record. The fixture hangs the effect on a root above one textured node. Asking for the
 * pass count picks the technique and gathers the receivers, so the tests arrange capabilities and
 * children before it. Drawing is then judged from the calls a recording renderer has noted, and
 * loading from records built byte by byte.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/FactoryTable.h"
#include "render/ShadowmapEffect.h"
#include "render/TextureEffect.h"
#include "render/PixelShader.h"
#include "render/ShaderPrograms.h"
#include "render/VertexShader.h"
#include "scene/Image.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/SphereBoundingVolume.h"
#include "tests/render/MaterialEffectFixtures.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// Adds a root carrying the effect above the node of the base fixture. The light is made but not
// set, so a test that expects receivers to be drawn must call LightTheMap.
class ShadowmapEffectTest : public QyxTest::MaterialEffectTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as the renderer and the node used below are its own.
        MaterialEffectTest::SetUp();
        // Without this the effect would take its fallback, which has one pass and gathers no
        // receivers.
        renderer->Caps().depthTextures = true;
        root = new SceneNode(String("shadowed"));
        effect = new ShadowmapEffect(String("sm"));
        root->AttachEffect(effect);
        sun = new Light(Light::DIRECTIONAL, String("sun"));
        material = new TextureEffect(String("ground"));
        node->SetEffect(material);
        ASSERT_EQ(root->AttachChild(node), 0);
    }
    void TearDown() override
    {
        // The renderer drops its geometry before the nodes are released, and the base is torn down
        // last because these objects were made on top of it.
        renderer->SetCurrentGeometry(nullptr);
        root = nullptr;
        effect = nullptr;
        material = nullptr;
        sun = nullptr;
        MaterialEffectTest::TearDown();
    }

    // The constant upload to a first register after the nth vertex-shader bind.
    std::vector<float> ConstantAfterShader(size_t nth, int32_t first) const
    {
        // With nth = 0 the first bind compares 0 with 0 and opens the search, and the second
        // compares 1 with 0 and closes it. An upload before the bind or after the next one is
        // therefore never returned; when none matches, the empty result fails the caller's
        // comparison.
        size_t seen = 0;
        bool inside = false;
        for (const QyxTest::RendererCall& call : renderer->calls)
        {
            if (call.name == "SetVertexShader")
                inside = seen++ == nth;
            else if (inside && call.name == "SetVertexShaderConstants" && call.ints[0] == first)
                return call.floats;
        }
        return {};
    }

    // The receivers are drawn only with a light and a map drawn in the frame being drawn.
    void LightTheMap(ShadowmapEffect* shadow)
    {
        shadow->SetLight(sun);
        // Stamping the current frame stands in for the controller, which is not run in these
        // tests. The stamp goes stale as soon as another frame begins.
        shadow->SetMapFrame(renderer->GetFrameNumber());
    }

    // The texture comes back without an owner, so the caller hands it straight to a Pointer or to
    // an effect.
    static Texture* DepthMap(int32_t width, int32_t height)
    {
        return new Texture(String("map"), new Image(String(), IMAGE_FORMAT_DEPTH, width, height), 0);
    }

    Pointer<SceneNode> root;
    Pointer<ShadowmapEffect> effect;
    Pointer<TextureEffect> material;
    Pointer<Light> sun;
};

}

TEST_F(ShadowmapEffectTest, AFreshEffectHasItsDefaults)
{
    EXPECT_TRUE(ShadowmapEffect::TYPE.DerivesFrom(SceneNodeEffect::TYPE));
    CreateFunction* create = GetFactoryTable().Find(String("Qyx.ShadowmapEffect"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    ASSERT_EQ((*create)(&made), 0);
    // Takes the created object over, so that it is released at the end of the test.
    Pointer<Object> held = made;
    EXPECT_EQ(std::string(made->GetName().GetText()), "");

    // Compared byte by byte: the default is the identity itself, not something close to it.
    EXPECT_EQ(std::memcmp(effect->GetTextureProjection().m, Matrix4::IDENTITY.m, sizeof(Matrix4::IDENTITY.m)), 0);
    // 2 to the power -126 is the smallest normal float: nearly a point, yet not zero.
    EXPECT_EQ(effect->GetReceiverBound().GetRadius(), std::ldexp(1.0f, -126));
    EXPECT_EQ(effect->GetReceiverBound().GetCenter(), Vector3(0, 0, 0));
    EXPECT_FALSE(effect->GetWarp());
    EXPECT_EQ(effect->GetDepthBias(), 0.0f);
    EXPECT_EQ(effect->GetSlopeScaleBias(), 3.0f);
    EXPECT_EQ(effect->GetCosineThreshold(), 0.95f);
    EXPECT_EQ(effect->GetShadowColor(), ColorRGBA(0, 0, 0, 0.5f));
    EXPECT_EQ(effect->GetLight(), nullptr);
    EXPECT_EQ(effect->GetObjectCount(), 0);

    Texture* map = effect->GetShadowmap();
    ASSERT_NE(map, nullptr);
    // The name carries the texture's own id, which keeps the default maps of several effects
    // apart.
    EXPECT_EQ(std::string(map->GetName().GetText()), "Shadowmap " + std::to_string(map->GetId()));
    EXPECT_EQ(map->GetMipLevels(), 0);
    ASSERT_NE(map->GetImage(), nullptr);
    EXPECT_EQ(map->GetImage()->GetFormat(), IMAGE_FORMAT_DEPTH);
    EXPECT_EQ(map->GetImage()->GetWidth(), 128);
    EXPECT_EQ(map->GetImage()->GetHeight(), 128);
    Texture* target = effect->GetColorTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetImage()->GetFormat(), IMAGE_FORMAT_RGBA);
    EXPECT_EQ(target->GetImage()->GetWidth(), 128);

    Triangles* quad = effect->GetScreenQuad();
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->GetIndices(), nullptr);
    // Two triangles with six vertices of their own and no shared corner, so the last index is
    // simply 5. The corners lie at -1 and 1, the sides of the clip box.
    ASSERT_EQ(quad->GetIndices()->GetQuantity(), 6);
    ASSERT_EQ(quad->GetVertices()->GetQuantity(), 6);
    const Vector3* p = static_cast<Vector3Buffer*>(quad->GetVertices())->GetElements();
    EXPECT_EQ(p[1], Vector3(1, 1, 0));
    EXPECT_EQ(p[4], Vector3(-1, 1, 0));
    EXPECT_EQ(quad->GetIndices()->GetElements()[5], 5);
}

// A name search stops at the effect and its controllers; a type collection goes on to the map.
TEST_F(ShadowmapEffectTest, OnlyCollectionsReachTheShadowMap)
{
    Texture* map = effect->GetShadowmap();
    ASSERT_NE(map, nullptr);
    // The name is taken from the map that is really there, so null means that the search does not
    // go that far.
    EXPECT_EQ(effect->FindObjectByName(map->GetName()), nullptr);
    ObjectArray textures(2, 2);
    effect->CollectObjectsOfType(&Texture::TYPE, textures);
    // The colour target is a Texture as well, yet one object is found: the collection reaches the
    // map and not the target.
    ASSERT_EQ(textures.GetCount(), 1);
    EXPECT_EQ(textures[0], map);
}

TEST_F(ShadowmapEffectTest, SettingTheMapMakesATargetOfItsSize)
{
    // Width and height differ so that a swap of the two would show.
    effect->SetShadowmap(DepthMap(64, 32));
    ASSERT_NE(effect->GetColorTarget(), nullptr);
    EXPECT_EQ(effect->GetColorTarget()->GetImage()->GetWidth(), 64);
    EXPECT_EQ(effect->GetColorTarget()->GetImage()->GetHeight(), 32);
    effect->SetShadowmap(nullptr);
    // The target lives and dies with the map, and one without a map would make the controller's
    // check for a target useless.
    EXPECT_EQ(effect->GetColorTarget(), nullptr);
}

TEST_F(ShadowmapEffectTest, TheDeviceChoosesTheShadowOrTheFallback)
{
    struct Row
    {
        const char* what;
        bool depth;
        ShaderLevel level;
        int32_t passes;
    };
    // Both conditions are needed: programs of level 3 do not make up for missing depth textures,
    // nor depth textures for missing programs. Level 1 is already enough.
    const Row rows[] = {
        {"depth textures and programs", true, SHADER_LEVEL_1, 2},
        {"no depth textures", false, SHADER_LEVEL_3, 1},
        {"depth textures without programs", true, SHADER_LEVEL_NONE, 1},
    };
    for (const Row& row : rows)
    {
        // A new effect for each row, so that a technique chosen under the previous row's
        // capabilities cannot carry over.
        Pointer<ShadowmapEffect> fresh = new ShadowmapEffect(String("fresh"));
        root->AttachEffect(fresh);
        renderer->Caps().depthTextures = row.depth;
        SetLevels(row.level, row.level, 8);
        ASSERT_EQ(fresh->GetPassCount(), row.passes) << row.what;
        Technique* technique = fresh->GetCurrentTechnique();
        if (row.passes == 2)
        {
            EXPECT_NE(dynamic_cast<ShadowmapScenePass*>(technique->GetPass(0)), nullptr);
            EXPECT_NE(dynamic_cast<ShadowmapReceiverPass*>(technique->GetPass(1)), nullptr);
            EXPECT_EQ(fresh->GetReceivers().GetObjectCount(), 1) << row.what;
        }
        else
        {
            EXPECT_NE(dynamic_cast<ShadowmapFallbackPass*>(technique->GetPass(0)), nullptr) << row.what;
            // The fallback gathers nothing, as it has no second pass to draw receivers in.
            EXPECT_EQ(fresh->GetReceivers().GetObjectCount(), 0) << row.what;
        }
    }
}

TEST_F(ShadowmapEffectTest, TheFallbackDrawsTheSubtreeOnce)
{
    // Set before the first draw, which is what makes the effect choose its technique.
    renderer->Caps().depthTextures = false;
    // Nothing culled: the fixture's camera has no planes of its own.
    camera->SetPlaneMask(0);
    root->Draw(*renderer);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 1u);
    EXPECT_EQ(renderer->Count("DrawIndexedStreams"), 0u);
}

TEST_F(ShadowmapEffectTest, ReceiversAreCollectedAtTheFirstDrawOnly)
{
    ASSERT_EQ(effect->GetPassCount(), 2);
    ASSERT_EQ(effect->GetReceivers().GetObjectCount(), 1);
    EXPECT_EQ(effect->GetReceivers().GetObjectAt(0), node.Get());
    Pointer<Triangles> late = new Triangles(String("late"));
    ASSERT_EQ(root->AttachChild(late), 0);
    root->Draw(*renderer);
    // The late child was attached after the gathering, so the draw leaves the list at the one node
    // it had.
    EXPECT_EQ(effect->GetReceivers().GetObjectCount(), 1);
}

TEST_F(ShadowmapEffectTest, TheReceiverBoundMergesTheFiniteSpheres)
{
    Pointer<Triangles> second = new Triangles(String("second"));
    Pointer<Triangles> endless = new Triangles(String("endless"));
    ASSERT_EQ(root->AttachChild(second), 0);
    ASSERT_EQ(root->AttachChild(endless), 0);
    // Asked only now, so that all three nodes are among the receivers.
    ASSERT_EQ(effect->GetPassCount(), 2);
    ASSERT_EQ(effect->GetReceivers().GetObjectCount(), 3);

    // Before any receiver has a bound the bound keeps its value.
    auto sphere = [](Node* n, Vector3 centre, float radius) {
        // Writes the bound directly, so the merge is tested with exact spheres instead of ones
        // computed from vertices.
        SphereBoundingVolume* bound = static_cast<SphereBoundingVolume*>(n->GetWorldBound());
        bound->SetCentre(centre);
        bound->SetRadius(radius);
    };
    ASSERT_NE(node->GetWorldBound(), nullptr);
    sphere(node, Vector3(-2, 0, 0), 1);
    sphere(second, Vector3(2, 0, 0), 1);
    // A radius of the largest float marks a bound without end. Merged in, it would swallow the
    // other two.
    sphere(endless, Vector3(100, 0, 0), 3.4028235e38f);
    effect->ComputeReceiverBound();
    // The spheres reach from -3 to -1 and from 1 to 3 along x; the smallest sphere round both has
    // its centre at 0 and radius 3.
    EXPECT_NEAR(effect->GetReceiverBound().GetCenter().x, 0.0f, 0.0001f);
    EXPECT_NEAR(effect->GetReceiverBound().GetRadius(), 3.0f, 0.0001f);

    // Only infinite ones: the last value stays.
    sphere(node, Vector3(0, 0, 0), 3.4028235e38f);
    // With every receiver endless there is nothing to merge, and keeping the old sphere leaves the
    // light's fit a finite radius.
    sphere(second, Vector3(0, 0, 0), 3.4028235e38f);
    effect->ComputeReceiverBound();
    EXPECT_NEAR(effect->GetReceiverBound().GetRadius(), 3.0f, 0.0001f);
}

TEST_F(ShadowmapEffectTest, TheReceiverPassDrawsEveryReceiverWithDepthEqual)
{
    // A receiver without an effect has no material to choose a program by, so the pass is expected
    // to skip it.
    Pointer<Triangles> bare = new Triangles(String("no effect"));
    ASSERT_EQ(root->AttachChild(bare), 0);
    Matrix4 projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1);
    LightTheMap(effect);
    effect->SetTextureProjection(projection);
    effect->SetShadowColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));
    ASSERT_EQ(effect->GetPassCount(), 2);
    auto* pass = static_cast<ShadowmapReceiverPass*>(effect->GetCurrentTechnique()->GetPass(1));
    const RenderStateBlock& block = *pass->GetRenderStateBlock();
    EXPECT_TRUE(block.alphaBlend);
    // The shadow colour is laid over the picture by its alpha: at 0.5 each pixel keeps half of
    // what the scene pass drew.
    EXPECT_EQ(block.sourceBlend, BLEND_SOURCE_ALPHA);
    EXPECT_EQ(block.destinationBlend, BLEND_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_FALSE(block.depthWrite);
    // The surfaces are already in the depth buffer, so only the pixels the scene pass left visible
    // are darkened. This works only while both passes compute the same positions.
    EXPECT_EQ(block.depthFunction, COMPARE_EQUAL);
    // Clamping makes points beside the map read its border texels; with wrapping the map would
    // repeat across the ground.
    EXPECT_EQ(block.stages[1].addressU, ADDRESS_CLAMP);
    EXPECT_EQ(block.stages[1].addressW, ADDRESS_CLAMP);
    EXPECT_EQ(block.stages[1].texGenMode, TEXGEN_PROJECTED);
    EXPECT_EQ(block.stages[0].texGenMode, TEXGEN_NONE);
    EXPECT_EQ(std::string(pass->GetPixelShader()->GetProgramText()), ShadowReceiverPS);

    renderer->ClearCalls();
    EXPECT_EQ(effect->GetCurrentTechnique()->ApplyPass(1), 1);
    // Recording: the quad with stand-in blend streams, then the map at stage 1.
    std::vector<std::string> names = renderer->Names();
    // Only the first seven calls are compared, since the draws of the receivers follow them.
    std::vector<std::string> head(names.begin(), names.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"ApplyPass", "SetIndices", "SetPositions", "SetBlendWeights",
                                              "SetBlendIndices", "Draw", "SetTexture"}));
    EXPECT_EQ(renderer->Find("Draw")->ints, std::vector<int32_t>{0});
    EXPECT_EQ(renderer->Find("SetTexture")->objects[0], effect->GetShadowmap());
    EXPECT_EQ(renderer->Find("SetTexture")->ints, std::vector<int32_t>{1});
    // One receiver drawn (the bare node has no effect), with its own streams.
    ASSERT_EQ(renderer->Count("DrawIndexedStreams"), 1u);
    const QyxTest::RendererCall* draw = renderer->Find("DrawIndexedStreams");
    // The node's own vertices and indices; the last two entries are null for this receiver, which
    // has no skin.
    EXPECT_EQ(draw->objects, (std::vector<const void*>{vertices.Get(), indices.Get(), nullptr, nullptr}));
    EXPECT_EQ(renderer->Find("SetVertexShader")->objects[0], pass->GetVertexShader(ShadowmapReceiverPass::PROGRAM_STATIC));
    // A matrix fills four registers of four floats, so the first lies at 0 to 3, the second at 4
    // to 7 and the colour at 8.
    EXPECT_EQ(ConstantAfterShader(0, 0), WorldViewProjection());
    // World (a translation by (1, 2, 3)) times the texture projection.
    EXPECT_EQ(ConstantAfterShader(0, 4), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, 2.25f, 3, 1}));
    EXPECT_EQ(ConstantAfterShader(0, 8), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
}

TEST_F(ShadowmapEffectTest, WithoutALightOrAMapOfThisFrameNoReceiverIsDrawn)
{
    // An unrendered map reads as shadow everywhere, an earlier frame's shows the scene as it
    // was: the subtree is left as its own effects drew it. The pass still ends its recording.
    struct Row
    {
        const char* what;
        bool light;
        bool map;
        bool drawn;
        bool frameBegun;
    };
    const Row rows[] = {
        {"no light", false, true, true, false},
        {"no map", true, false, true, false},
        {"a map never drawn", true, true, false, false},
        {"a map of the frame before", true, true, true, true},
    };
    ASSERT_EQ(effect->GetPassCount(), 2);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new effect for each row, put in place of the fixture's own, so that no light, map or
        // frame stamp comes over from the row before.
        Pointer<ShadowmapEffect> fresh = new ShadowmapEffect(String("fresh"));
        root->DetachEffect(effect);
        root->AttachEffect(fresh);
        fresh->SetLight(row.light ? sun.Get() : nullptr);
        // Cleared by hand, because a new effect starts with a map of its own.
        if (!row.map)
            fresh->SetShadowmap(nullptr);
        if (row.drawn)
            fresh->SetMapFrame(renderer->GetFrameNumber());
        if (row.frameBegun)
        {
            // Beginning a frame moves the frame number on, so the stamp set just above belongs to
            // the frame before.
            ASSERT_EQ(renderer->BeginFrame(), 0);
            ASSERT_EQ(renderer->EndFrame(), 0);
        }
        ASSERT_EQ(fresh->GetPassCount(), 2);
        renderer->ClearCalls();
        EXPECT_EQ(fresh->GetCurrentTechnique()->ApplyPass(1), 1);
        // The quad is still recorded once although no receiver follows: the pass goes through its
        // recording in every row.
        EXPECT_EQ(renderer->Count("Draw"), 1u);
        EXPECT_EQ(renderer->Count("DrawIndexedStreams"), 0u);
        root->DetachEffect(fresh);
        root->AttachEffect(effect);
    }
    // With both, drawn this frame, the receiver is drawn.
    LightTheMap(effect);
    renderer->ClearCalls();
    effect->GetCurrentTechnique()->ApplyPass(1);
    EXPECT_EQ(renderer->Count("DrawIndexedStreams"), 1u);
}

TEST_F(ShadowmapEffectTest, ASwayingReceiverTakesTheMaterialsSwayConstant)
{
    material->SetSway(true);
    material->SetSwayParameters(0.25f, 1.5f);
    // Moves the material's time on, so that the constant compared below is not the one of a
    // material never updated.
    material->Update(2.0);
    LightTheMap(effect);
    ASSERT_EQ(effect->GetPassCount(), 2);
    auto* pass = static_cast<ShadowmapReceiverPass*>(effect->GetCurrentTechnique()->GetPass(1));
    renderer->ClearCalls();
    effect->GetCurrentTechnique()->ApplyPass(1);
    EXPECT_EQ(renderer->Find("SetVertexShader")->objects[0], pass->GetVertexShader(ShadowmapReceiverPass::PROGRAM_SWAY));
    float sway[4];
    material->GetSwayConstant(sway);
    // Register 9 follows the shadow colour at 8, and the expected floats are asked from the
    // material itself, so that shadow and surface sway alike.
    EXPECT_EQ(ConstantAfterShader(0, 9), std::vector<float>(sway, sway + 4));
    EXPECT_EQ(ConstantAfterShader(0, 0), WorldViewProjection());
}

TEST_F(ShadowmapEffectTest, ReceiversChooseTheirProgramAsTheirMaterialDoes)
{
    struct Row
    {
        const char* what;
        bool sway;
        bool skin;
        ShaderLevel level;
        int32_t program;
    };
    // Sway is looked at before skin, and skin counts only from level 2 upwards, so a skinned
    // receiver on level 1 ends at the static program.
    const Row rows[] = {
        {"static", false, false, SHADER_LEVEL_2, ShadowmapReceiverPass::PROGRAM_STATIC},
        {"sway", true, false, SHADER_LEVEL_1, ShadowmapReceiverPass::PROGRAM_SWAY},
        {"skinned on 2.0", false, true, SHADER_LEVEL_2, ShadowmapReceiverPass::PROGRAM_SKINNED},
        {"skinned on 3.0", false, true, SHADER_LEVEL_3, ShadowmapReceiverPass::PROGRAM_SKINNED},
        // The processor skins on 1.x: the node's own vertices, static.
        {"skinned on 1.x", false, true, SHADER_LEVEL_1, ShadowmapReceiverPass::PROGRAM_STATIC},
        // The material runs its sway program on the node's vertices then.
        {"sway and skin", true, true, SHADER_LEVEL_2, ShadowmapReceiverPass::PROGRAM_SWAY},
    };
    for (const Row& row : rows)
    {
        Pointer<TextureEffect> fx = new TextureEffect(String("fx"));
        fx->SetSway(row.sway);
        Pointer<SkinController> skin = row.skin ? new SkinController(String("skin")) : nullptr;
        fx->SetSkinController(skin);
        // The levels must be set before ChooseProgram, whose answer for a skin depends on them.
        SetLevels(row.level, row.level, 8);
        EXPECT_EQ(ShadowmapReceiverPass::ChooseProgram(*fx), row.program) << row.what;
    }
}

TEST_F(ShadowmapEffectTest, TheRecordIsLinksColourFlagBiasesThenCasters)
{
    Pointer<Light> light = new Light(Light::DIRECTIONAL, String("sun"));
    Pointer<Texture> map = DepthMap(256, 256);
    Pointer<SceneNode> a = new SceneNode(String("a"));
    Pointer<SceneNode> b = new SceneNode(String("b"));
    effect->SetLight(light);
    effect->SetShadowmap(map);
    // The stored fractions are sums of powers of two, which a float holds exactly, so the values
    // read back can be compared with ==.
    effect->SetShadowColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
    effect->SetWarp(true);
    effect->SetDepthBias(2.0f);
    effect->SetSlopeScaleBias(1.5f);
    effect->SetCosineThreshold(0.875f);
    effect->AddUnique(a);
    effect->AddUnique(b);

    // The linked objects written first, so the effect's record holds their ids only.
    Stream stream(0, 1024);
    ASSERT_EQ(stream.WriteObject(light), 0);
    ASSERT_EQ(stream.WriteObject(map), 0);
    ASSERT_EQ(stream.WriteObject(a), 0);
    ASSERT_EQ(stream.WriteObject(b), 0);
    // Marks the end of the linked objects, so that the comparison below takes in the effect's
    // record alone.
    uint32_t start = stream.GetPosition();
    ASSERT_EQ(stream.WriteObject(effect), 0);
    std::vector<uint8_t> written = QyxTest::Written(stream);
    Record expected;
    expected.NewObject(effect->GetId(), "Qyx.ShadowmapEffect", "sm");
    // After the common head come the light's and the map's ids, four floats of colour and one byte
    // of warp flag, then depth bias, slope scale and threshold, and last the number of casters
    // with their ids: 4 + 4 + 16 + 1 + 12 + 4 + 8 = 49 bytes.
    expected.I32(light->GetId()).I32(map->GetId()).Color(0.25f, 0.5f, 0.75f, 0.125f).U8(1);
    expected.F32(2.0f).F32(1.5f).F32(0.875f).I32(2).I32(a->GetId()).I32(b->GetId());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + start, written.end()), expected.data);

    // Read back whole: the effect written alone carries what it links.
    Stream alone(0, 4096);
    ASSERT_EQ(alone.WriteObject(effect), 0);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(QyxTest::Written(alone));
    Object* read = nullptr;
    ASSERT_EQ(in->ReadObject(read), 0);
    // Holds the loaded effect, and with it all that only the effect refers to, until the test
    // ends.
    Pointer<Object> held = read;
    ASSERT_TRUE(read->IsOfType(ShadowmapEffect::TYPE));
    auto* loaded = static_cast<ShadowmapEffect*>(read);
    ASSERT_NE(loaded->GetLight(), nullptr);
    EXPECT_EQ(std::string(loaded->GetLight()->GetName().GetText()), "sun");
    ASSERT_NE(loaded->GetShadowmap(), nullptr);
    EXPECT_EQ(std::string(loaded->GetShadowmap()->GetName().GetText()), "map");
    // What only the effect holds is part of the loaded graph: the map keeps its image.
    ASSERT_NE(loaded->GetShadowmap()->GetImage(), nullptr);
    EXPECT_EQ(loaded->GetShadowmap()->GetImage()->GetWidth(), 256);
    // The colour target follows the loaded map's size.
    ASSERT_NE(loaded->GetColorTarget(), nullptr);
    // The target is not in the record, so it has to be made again from the map: 256 wide, not the
    // 128 of the default.
    EXPECT_EQ(loaded->GetColorTarget()->GetImage()->GetWidth(), 256);
    EXPECT_EQ(loaded->GetShadowColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
    EXPECT_TRUE(loaded->GetWarp());
    EXPECT_EQ(loaded->GetDepthBias(), 2.0f);
    EXPECT_EQ(loaded->GetSlopeScaleBias(), 1.5f);
    EXPECT_EQ(loaded->GetCosineThreshold(), 0.875f);
    ASSERT_EQ(loaded->GetObjectCount(), 2);
    EXPECT_EQ(std::string(loaded->GetObjectAt(0)->GetName().GetText()), "a");
    EXPECT_EQ(std::string(loaded->GetObjectAt(1)->GetName().GetText()), "b");
}

TEST_F(ShadowmapEffectTest, ALoadedEffectWithoutAMapHasNoTarget)
{
    Record stored;
    // An id of -1 stands for no object, here for both light and map. The map the constructor made
    // must give way to that, and its target with it.
    stored.NewObject(7, "Qyx.ShadowmapEffect", "x").I32(-1).I32(-1).Color(0, 0, 0, 1).U8(0);
    stored.F32(0).F32(3).F32(0.95f).I32(0);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(stored.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    auto* loaded = static_cast<ShadowmapEffect*>(object);
    EXPECT_EQ(loaded->GetShadowmap(), nullptr);
    EXPECT_EQ(loaded->GetColorTarget(), nullptr);
    EXPECT_EQ(loaded->GetShadowColor(), ColorRGBA(0, 0, 0, 1));
}

TEST_F(ShadowmapEffectTest, DamagedRecordsFailWithTheirMessages)
{
    Record full;
    full.NewObject(7, "Qyx.ShadowmapEffect", "x").I32(-1).I32(-1).Color(0, 0, 0, 1).U8(0);
    // The record promises one caster and then ends, which is what the last row needs.
    full.F32(0).F32(3).F32(0.95f).I32(1);
    // Two integers of 4, the 19 characters of the type name, a length of 4 with the 1 character of
    // \"x\", and the integer after the name: 36 bytes before the effect's own fields.
    const size_t objectPart = 4 + 4 + 19 + 4 + 1 + 4;
    struct Cut
    {
        size_t length;
        const char* message;
    };
    // The cuts fall at 36, 40, 54, 72 and 77 bytes: before the light, before the map, 10 bytes
    // into the colour, 11 bytes into the three floats after the flag, and after the caster count.
    // The flag and those floats share the colour's message, so the text alone does not tell which
    // of them failed.
    const Cut cuts[] = {
        {objectPart, "Невозможно загрузить источник света."},
        {objectPart + 4, "Невозможно загрузить карту теней."},
        {objectPart + 8 + 10, "Невозможно загрузить цвет тени."},
        {objectPart + 8 + 16 + 1 + 11, "Невозможно загрузить цвет тени."},
        {full.data.size(), "Невозможно загрузить узлы."},
    };
    for (const Cut& cut : cuts)
    {
        QyxTest::ScopedLogCapture log;
        std::vector<uint8_t> bytes(full.data.begin(), full.data.begin() + static_cast<long>(cut.length));
        std::unique_ptr<Stream> in = QyxTest::ReadStream(bytes);
        Object* object = nullptr;
        EXPECT_NE(in->ReadObject(object), 0) << cut.message;
        // A failed read may still have made the object; held releases it, and a null does no harm.
        Pointer<Object> held = object;
        EXPECT_TRUE(QyxTest::LoggedError(log, cut.message)) << cut.message;
    }
}

TEST_F(ShadowmapEffectTest, AFailedLoadKeepsWhatItReadBeforeTheFailure)
{
    Record cut;
    // Load is called on an existing effect, so the record starts at the name, without id and type.
    // It ends after the depth bias, and reading the slope scale is what fails.
    cut.Text("x").I32(0).I32(-1).I32(-1).Color(0.5f, 0.25f, 0.125f, 1.0f).U8(1).F32(6.0f);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(cut.data);
    QyxTest::ScopedLogCapture log;
    EXPECT_NE(effect->Load(*in), 0);
    EXPECT_TRUE(QyxTest::LoggedError(log, "Невозможно загрузить цвет тени."));
    // The fields are stored as they are read and not rolled back: the default map is already gone,
    // and colour, flag and the bias of 6 have replaced the effect's defaults.
    EXPECT_EQ(effect->GetShadowmap(), nullptr);
    EXPECT_EQ(effect->GetShadowColor(), ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_TRUE(effect->GetWarp());
    EXPECT_EQ(effect->GetDepthBias(), 6.0f);
}
