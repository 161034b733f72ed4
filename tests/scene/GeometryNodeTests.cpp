/*
 * Exercises geometry nodes through their setters, bounds, drawing and stored form. Drawing is
 * observed through a renderer from the shared fixture that records its calls, so tests compare
 * call names, arguments and order instead of pixels. A node needs its effect to have chosen a
 * technique before there are passes to set up, and needs an updated subtree before its world bound
 * is used for sorting. The stream tests rely on one rule: the first link to an object stores the
 * whole object, and later links store its id alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/ColorBuffer.h"
#include "scene/FloatBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Lines.h"
#include "scene/Points.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/StripLines.h"
#include "scene/Triangles.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// The renderer used by the tests comes from the base fixture.
class GeometryNodeTest : public QyxTest::SceneGraphTest
{
protected:
    // A triangle node with one vertex sphere of radius 1 around (1, 0, 0).
    Triangles* MakeNode(const char* name)
    {
        // Returned as a raw pointer for the caller to hold. The points run from x = 0 to x = 2,
        // and their average and their midpoint are both (1, 0, 0), with the farthest point 1 away.
        Triangles* node = new Triangles(String(name));
        Vector3* points = new Vector3[3]{Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 0, 0)};
        node->SetVertices(new Vector3Buffer(3, points));
        node->SetIndices(new IntBuffer(3, new int32_t[3]{0, 1, 2}));
        node->RefreshModelBound();
        return node;
    }

    Pointer<Camera> CurrentCamera()
    {
        Pointer<Camera> camera = new Camera();
        // Updated before it is made current, so its matrices and world position are valid for the
        // first draw.
        camera->UpdateSubtree(0.0, true);
        renderer->SetCamera(camera);
        return camera;
    }
};

}

TEST_F(GeometryNodeTest, NewVerticesDropTheTangentsButLoadingKeepsBoth)
{
    Pointer<Triangles> node = MakeNode("n");
    node->SetTangents(new Vector3Buffer(3, nullptr));
    ASSERT_NE(node->GetTangents(), nullptr);
    // The replacement has the same number of vertices, and the tangents are still dropped: the
    // setter does not compare sizes. Tangents therefore have to be set after vertices.
    node->SetVertices(new Vector3Buffer(3, nullptr));
    EXPECT_EQ(node->GetTangents(), nullptr);

    // The tangents are put back because the step above removed them; the record then holds both
    // links.
    node->SetTangents(new Vector3Buffer(3, nullptr));
    Pointer<Object> loaded = QyxTest::RoundTrip(node);
    ASSERT_TRUE(loaded);
    Triangles* copy = static_cast<Triangles*>(loaded.Get());
    EXPECT_NE(copy->GetVertices(), nullptr);
    EXPECT_NE(copy->GetTangents(), nullptr);
}

TEST_F(GeometryNodeTest, SettersSetThePassesUpOnceATechniqueIsChosen)
{
    Pointer<Triangles> node = MakeNode("n");
    TestGeometryEffect* effect = new TestGeometryEffect();
    node->SetEffect(effect);
    EXPECT_EQ(effect->GetOwner(), node.Get());
    // Before the first draw there is nothing to set up.
    node->SetColors(new ColorBuffer(3, nullptr));
    // Asking for the pass count is what chooses the technique here and sets its pass up for the
    // first time, which gives the single setup below.
    ASSERT_EQ(effect->GetPassCount(), 1);
    FixturePass* pass = effect->CurrentPass(0);
    ASSERT_EQ(pass->setups, 1);
    // Cleared so that the later check shows the setters marking the pass dirty again.
    pass->SetDirty(false);

    node->SetNormals(new Vector3Buffer(3, nullptr));
    node->SetTexCoords(2, new Vector2Buffer(3, nullptr));
    // Assigning the index buffer the node already has still counts as a change, so the total is 1
    // + 3 = 4.
    node->SetIndices(node->GetIndices());
    EXPECT_EQ(pass->setups, 4);
    EXPECT_TRUE(pass->IsDirty());
    // A set outside 0-7 changes nothing.
    Pointer<Vector2Buffer> extra = new Vector2Buffer(3, nullptr);
    // The node does not take this buffer, so the local Pointer is what frees it.
    node->SetTexCoords(8, extra);
    EXPECT_EQ(pass->setups, 4);
    // Choosing an effect sets nothing up.
    node->SetEffect(effect);
    EXPECT_EQ(pass->setups, 4);
}

TEST_F(GeometryNodeTest, ModelBoundNeedsPositionsOfThreeFloats)
{
    Pointer<Triangles> node = MakeNode("n");
    // The same volume object is read again after the refresh, so this pointer stays good while the
    // node lives.
    const SphereBoundingVolume* model = static_cast<const SphereBoundingVolume*>(node->GetModelBound());
    EXPECT_EQ(model->GetCenter(), Vector3(1, 0, 0));
    // Two-float elements cannot be read as positions. The refresh then keeps the old sphere; using
    // these points would have moved the centre to about (55, 55).
    node->SetVertices(new Vector2Buffer(2, new Vector2[2]{Vector2(50, 50), Vector2(60, 60)}));
    node->RefreshModelBound();
    EXPECT_EQ(model->GetCenter(), Vector3(1, 0, 0));
    EXPECT_EQ(model->GetRadius(), 1.0f);
}

TEST_F(GeometryNodeTest, WorldBoundRadiusFollowsTheXScale)
{
    Pointer<Triangles> node = MakeNode("n");
    node->SetLocalTransform(Transform(Vector3(0, 0, 10), Quaternion(), Vector3(3, 7, 7)));
    node->UpdateSubtree(0.0, true);
    const SphereBoundingVolume* world = static_cast<const SphereBoundingVolume*>(node->GetWorldBound());
    // Scale, then translation: (1, 0, 0) * 3 + (0, 0, 10) = (3, 0, 10). The radius is 1 * 3, and
    // the y and z scales of 7 do not enter into it.
    EXPECT_EQ(world->GetCenter(), Vector3(3, 0, 10));
    EXPECT_FLOAT_EQ(world->GetRadius(), 3.0f);

    // A frozen world bound stays.
    node->SetUpdateWorldBound(false);
    node->SetLocalTransform(Transform(Vector3(0, 0, 20), Quaternion(), Vector3(1, 1, 1)));
    node->UpdateSubtree(0.0, true);
    // With updates on, the new transform would have given (1, 0, 20).
    EXPECT_EQ(world->GetCenter(), Vector3(3, 0, 10));
}

TEST_F(GeometryNodeTest, DrawRunsEachPassAndTurnsItsLightsOffLastFirst)
{
    Pointer<Triangles> node = MakeNode("n");
    TestGeometryEffect* effect = new TestGeometryEffect();
    // One flag for each of three passes; the 1 marks the middle pass as drawing by itself.
    FixtureTechnique* technique = effect->UseTechnique({0, 1, 0});
    node->SetEffect(effect);
    Pointer<Light> key = new Light(Light::POINT, String("key"));
    Pointer<Light> fill = new Light(Light::SPOT, String("fill"));
    // The result is not needed. The call gets the technique chosen before lights are put on its
    // passes.
    effect->GetPassCount();
    technique->PassAt(0)->lights = {key, fill};
    technique->PassAt(1)->lights = {key};

    node->Draw(*renderer);

    // Pass 1 drew by itself: no draw and no light removal by the node for it.
    EXPECT_EQ(renderer->Names(),
              (std::vector<std::string>{"ApplyPass", "EnableLight", "EnableLight", "DrawIndexed", "DisableLight",
                                        "DisableLight", "ApplyPass", "EnableLight", "ApplyPass", "DrawIndexed",
                                        "DisableLight"}));
    // The first argument is the light's slot. Pass 0 turned on slots 0 and 1, so they go off as 1,
    // then 0. Removing the last one first keeps the lower slots in place.
    EXPECT_EQ(renderer->Find("DisableLight", 0)->ints[0], 1);
    EXPECT_EQ(renderer->Find("DisableLight", 1)->ints[0], 0);
    // The second argument of Find is a zero-based occurrence, so 2 means the third ApplyPass.
    EXPECT_EQ(renderer->Find("ApplyPass", 2)->objects[0], technique->PassAt(2));
    EXPECT_EQ(renderer->Find("DrawIndexed")->objects[0], node.Get());
    // The last pass applied stays current after the draw; the node does not reset it.
    EXPECT_EQ(renderer->GetCurrentPass(), technique->PassAt(2));
    // The light pass 1 left on goes off after the next draw.
    EXPECT_EQ(renderer->GetLights().GetCount(), 0);
}

TEST_F(GeometryNodeTest, NothingIsDrawnWithoutAnEnabledEffectWithPasses)
{
    // Three separate ways to have nothing to draw: no effect, a disabled effect, and a technique
    // that cannot be built. Their calls go to the same renderer, so the zero counts at the end
    // cover all three.
    Pointer<Triangles> bare = MakeNode("bare");
    bare->Draw(*renderer);

    Pointer<Triangles> disabled = MakeNode("disabled");
    TestGeometryEffect* effect = new TestGeometryEffect();
    disabled->SetEffect(effect);
    effect->Disable();
    disabled->Draw(*renderer);

    Pointer<Triangles> unbuildable = MakeNode("unbuildable");
    TestGeometryEffect* refusing = new TestGeometryEffect();
    // Set before the effect is attached and drawn, so that no technique has been chosen yet when
    // the refusal takes effect.
    static_cast<FixtureTechnique*>(refusing->GetTechnique(0))->canBuild = false;
    unbuildable->SetEffect(refusing);
    EXPECT_EQ(unbuildable->DrawImmediate(*renderer), 0);

    EXPECT_EQ(renderer->Count("ApplyPass"), 0u);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);
}

TEST_F(GeometryNodeTest, BlendedNodesAreQueuedAndDrawnNearestFirst)
{
    Pointer<Camera> camera = CurrentCamera();
    Pointer<Triangles> far = MakeNode("far");
    Pointer<Triangles> near = MakeNode("near");
    // World bound centres (1, 0, 3) and (1, 0, 2) from the camera at (1, 0, 0): keys 9 and 4.
    camera->SetLocalTransform(Transform(Vector3(1, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    camera->UpdateSubtree(0.0, true);
    far->SetLocalTransform(Transform(Vector3(0, 0, 3), Quaternion(), Vector3(1, 1, 1)));
    near->SetLocalTransform(Transform(Vector3(0, 0, 2), Quaternion(), Vector3(1, 1, 1)));
    for (Triangles* node : {far.Get(), near.Get()})
    {
        TestGeometryEffect* effect = new TestGeometryEffect();
        // Sorting is a property of the effect. It makes Draw put the node in the queue instead of
        // drawing it.
        effect->SetSorted(true);
        node->SetEffect(effect);
        // The sort key comes from the world bound, which is only current after this update.
        node->UpdateSubtree(0.0, true);
    }

    // Queued far first, against the expected drawing order, so the result below cannot come from
    // submission order.
    far->Draw(*renderer);
    near->Draw(*renderer);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);
    ASSERT_EQ(renderer->GetSortedDraws().GetCount(), 2);
    // The key is the squared distance to the camera: 3 * 3 = 9 here and 2 * 2 = 4 for the other
    // node.
    EXPECT_EQ(renderer->GetSortedDraws()[0].key, 9.0f);
    EXPECT_EQ(renderer->GetSortedDraws()[1].key, 4.0f);

    // Sorts by ascending key, draws, and empties the queue, so a second flush would not repeat the
    // draws.
    renderer->FlushSortedDraws();
    EXPECT_EQ(QyxTest::ObjectsOf(*renderer, "DrawIndexed"), (std::vector<const void*>{near.Get(), far.Get()}));
    EXPECT_EQ(renderer->GetSortedDraws().GetCount(), 0);
}

TEST_F(GeometryNodeTest, PrimitiveCountsOfTheFourKinds)
{
    struct Case
    {
        GeometryNode* node;
        int32_t kind;
        int32_t indices;
        int32_t primitives;
    };
    // These hold the references; the table below stores raw pointers and must not outlive them.
    Pointer<GeometryNode> points = new Points();
    Pointer<GeometryNode> lines = new Lines();
    Pointer<GeometryNode> strip = new StripLines();
    Pointer<GeometryNode> triangles = new Triangles();
    // Seven indices leave a remainder on purpose: lines give 7 / 2 = 3 and triangles 7 / 3 = 2,
    // both rounded down, while a strip gives 7 - 1 = 6. The last row checks that an empty strip
    // gives 0 and not -1.
    const Case cases[] = {
        {points, PRIMITIVE_POINTS, 7, 7},         {lines, PRIMITIVE_LINES, 7, 3},
        {strip, PRIMITIVE_STRIP_LINES, 7, 6},     {triangles, PRIMITIVE_TRIANGLES, 7, 2},
        {strip, PRIMITIVE_STRIP_LINES, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.node->GetPrimitiveKind(), c.kind);
        c.node->SetIndices(new IntBuffer(c.indices, nullptr));
        EXPECT_EQ(c.node->GetPrimitiveCount(), c.primitives) << c.kind;
    }
    // A triangle strip has two primitives fewer than indices, 12 - 2 = 10. A kind that is not
    // known gives 0.
    EXPECT_EQ(GeometryNode::GetPrimitiveCount(PRIMITIVE_TRIANGLE_STRIP, 12), 10);
    EXPECT_EQ(GeometryNode::GetPrimitiveCount(9, 12), 0);
    EXPECT_EQ(points->GetType()->GetName(), String("Qyx.Points"));
    EXPECT_EQ(strip->GetType()->GetName(), String("Qyx.StripLines"));
}

TEST_F(GeometryNodeTest, RecordWithoutReferencesIsFifteenNullLinks)
{
    Pointer<Lines> node = new Lines(String("l"));
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(node), 0);
    Bytes expected;
    expected.NewObject(node->GetId(), "Qyx.Lines", "l").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // Six links come before the texture coordinates, then eight sets and the indices: 6 + 8 + 1 =
    // 15. A null link is stored as -1.
    for (int i = 0; i < 15; ++i)
        expected.I32(-1);
    // This closing integer is not a link, which is why it is 0 and not -1.
    expected.I32(0);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    // Reads the hand-built bytes, so loading is checked against the layout itself and not only
    // against what the writer produced.
    std::unique_ptr<Stream> in(QyxTest::ReadStream(expected.data));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Lines> copy = static_cast<Lines*>(object);
    EXPECT_EQ(copy->GetEffect(), nullptr);
    EXPECT_EQ(copy->GetVertices(), nullptr);
    for (int32_t set = 0; set < GeometryNode::TEXCOORD_SET_COUNT; ++set)
        EXPECT_EQ(copy->GetTexCoords(set), nullptr);
    // The search starts with the node itself, so its own name finds it.
    EXPECT_EQ(copy->FindObjectByName(String("l")), copy.Get());
    EXPECT_EQ(copy->FindObjectByName(String("x")), nullptr);
}

TEST_F(GeometryNodeTest, LinksAreStoredInFieldOrderAndLoadBack)
{
    Pointer<Triangles> node = MakeNode("n");
    node->SetEffect(new TestGeometryEffect(String("fx")));
    node->SetColors(new ColorBuffer(3, nullptr));
    node->GetColors()->SetName(String("colours"));
    // A texture coordinate set accepts a buffer of another element type, which lets one buffer be
    // linked from two places.
    node->SetTexCoords(5, node->GetVertices());

    Pointer<Object> loaded = QyxTest::RoundTrip(node);
    ASSERT_TRUE(loaded);
    Triangles* copy = static_cast<Triangles*>(loaded.Get());
    ASSERT_NE(copy->GetEffect(), nullptr);
    // The owner is not the original node: loading attaches the effect to the copy.
    EXPECT_EQ(copy->GetEffect()->GetOwner(), copy);
    EXPECT_EQ(copy->GetColors()->GetName(), String("colours"));
    // A buffer linked twice comes back as one buffer.
    EXPECT_EQ(copy->GetTexCoords(5), copy->GetVertices());
    EXPECT_EQ(copy->GetIndices()->GetQuantity(), 3);
    // The model sphere is computed again from the loaded vertices.
    EXPECT_EQ(copy->GetModelBound()->GetCenter(), Vector3(1, 0, 0));
    EXPECT_EQ(copy->FindObjectByName(String("colours")), copy->GetColors());
    EXPECT_EQ(copy->FindObjectByName(String("fx")), copy->GetEffect());
}

TEST_F(GeometryNodeTest, BufferOfTheWrongClassLoadsAsNullWithOneWarning)
{
    // The normals link names an IntBuffer, which the indices link names again; the colours
    // link names a FloatBuffer that nothing else holds.
    Bytes bytes;
    bytes.NewObject(10, "Qyx.Triangles", "t").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // Null for the effect, the vertices and the link before the colours.
    bytes.I32(-1).I32(-1).I32(-1);
    bytes.NewObject(12, "Qyx.FloatBuffer", "f").I32(0);
    bytes.NewObject(11, "Qyx.IntBuffer", "i").I32(0);
    // Null for the tangents and the eight texture coordinate sets.
    for (int i = 0; i < 9; ++i)
        bytes.I32(-1);
    // Id 11 alone, since the buffer was stored in full at the normals link. It must stay known to
    // the stream although that link refused it, or the indices could not find it.
    bytes.I32(11).I32(0);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    // A buffer of the wrong class is not a read error: its bytes are consumed, the link becomes
    // null, and reading continues at the right place.
    ASSERT_EQ(stream->ReadObject(object), 0);
    Pointer<Triangles> node = static_cast<Triangles*>(object);
    EXPECT_EQ(node->GetColors(), nullptr);
    EXPECT_EQ(node->GetNormals(), nullptr);
    ASSERT_NE(node->GetIndices(), nullptr);
    EXPECT_EQ(node->GetIndices()->GetName(), String("i"));
    // Each comparison adds 0 or 1. The expected total is one warning for each of the two bad
    // links, and none for the valid indices link.
    int32_t warnings = 0;
    for (const QyxTest::LogLine& line : log.Lines())
        warnings += line.level == LOG_WARNING;
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING,
                                "Ссылка на объект неверного класса загружена как пустая. RTTI[Qyx.FloatBuffer] ID["));
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING,
                                "Ссылка на объект неверного класса загружена как пустая. RTTI[Qyx.IntBuffer] ID["));
    // The stream goes on: the node after it in a scene would load too.
    EXPECT_EQ(stream->GetState(), 0);
}

TEST_F(GeometryNodeTest, EffectOfTheWrongClassIsStillRefused)
{
    QyxTest::ScopedLogCapture log;
    Bytes bytes;
    bytes.NewObject(10, "Qyx.Triangles", "t").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // The effect is the first link after the node's own data, so this buffer lands there. Unlike a
    // buffer link, a wrong class here fails the whole read and yields no object.
    bytes.NewObject(11, "Qyx.IntBuffer", "").I32(0);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    Object* object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить эффект. ID["));
}

TEST_F(GeometryNodeTest, RecordWithItsLinksSetMatchesGoldenBytes)
{
    // The effect is written first, so the node's record holds its id alone.
    Pointer<Triangles> node = new Triangles(String("g"));
    Pointer<TestGeometryEffect> effect = new TestGeometryEffect(String("fx"));
    node->SetEffect(effect);
    Vector3Buffer* vertices = new Vector3Buffer(1, new Vector3[1]{Vector3(1, 2, 3)});
    vertices->SetName(String("v"));
    node->SetVertices(vertices);
    Vector3Buffer* normals = new Vector3Buffer(1, new Vector3[1]{Vector3(0, 0, 1)});
    normals->SetName(String("n"));
    node->SetNormals(normals);
    // Shares the normals buffer, so its link should be an id only. It comes after SetVertices,
    // which would clear it.
    node->SetTangents(normals);
    Vector2Buffer* uvs = new Vector2Buffer(1, new Vector2[1]{Vector2(0.5f, 0.25f)});
    uvs->SetName(String("uv"));
    node->SetTexCoords(0, uvs);
    // The vertices come up a second time, now across links of different purpose.
    node->SetTexCoords(2, vertices);
    IntBuffer* indices = new IntBuffer(1, new int32_t[1]{7});
    indices->SetName(String("i"));
    node->SetIndices(indices);

    Stream stream(0, 1024);
    ASSERT_EQ(stream.WriteObject(effect), 0);
    // Marks where the node's record begins; the effect's bytes before it are cut off in the final
    // comparison.
    uint32_t start = stream.GetPosition();
    ASSERT_EQ(stream.WriteObject(node), 0);

    Bytes expected;
    expected.NewObject(node->GetId(), "Qyx.Triangles", "g").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    expected.I32(effect->GetId());
    // The first link to the vertices carries the object: id, class, name, quantity, then the
    // floats.
    expected.NewObject(vertices->GetId(), "Qyx.Vector3Buffer", "v").I32(1).F32(1).F32(2).F32(3);
    // The link after the vertices and the colours, both unset.
    expected.I32(-1).I32(-1);
    expected.NewObject(normals->GetId(), "Qyx.Vector3Buffer", "n").I32(1).F32(0).F32(0).F32(1);
    expected.I32(normals->GetId());
    expected.NewObject(uvs->GetId(), "Qyx.Vector2Buffer", "uv").I32(1).F32(0.5f).F32(0.25f);
    // Set 1 is empty and set 2 repeats the vertices by id.
    expected.I32(-1).I32(vertices->GetId());
    for (int set = 3; set < GeometryNode::TEXCOORD_SET_COUNT; ++set)
        expected.I32(-1);
    expected.NewObject(indices->GetId(), "Qyx.IntBuffer", "i").I32(1).I32(7);
    expected.I32(0);
    std::vector<uint8_t> written = QyxTest::Written(stream);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + start, written.end()), expected.data);
}
