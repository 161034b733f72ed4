/*
 * Tests skinning of a mesh by weighted bones, from the blending arithmetic up to the byte layout
 * of a saved controller. The fixture attaches a SkinController to a Triangles node. Update tests
 * then set bone transforms, run the controller and read the moved positions back from the node's
 * own vertex buffer, while the bind pose stays in a separate buffer. Two tests call the scalar and
 * SIMD routines directly on raw float arrays. The remaining tests compare saved records with
 * hand-built bytes, or feed in short, damaged or mistyped records and check the result and the
 * logged message.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/Stream.h"
#include "scene/IntBuffer.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Triangles.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// Sine and cosine of 45 degrees, so a quaternion with this value in one axis component and in w is
// a quarter turn about that axis.
const float HALF_SQRT2 = 0.70710678f;

// Compares each component within an absolute tolerance, because blended positions carry rounding
// error. A failure is reported at these lines and not at the caller's.
void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Returns a raw, newly allocated buffer that nothing here frees, so the caller must hand it to a
// controller, a node or a Pointer. With nullptr as the initial data the buffer still has storage
// for the given count, which the loop fills.
Vector3Buffer* Positions(const std::vector<Vector3>& points)
{
    Vector3Buffer* buffer = new Vector3Buffer(static_cast<int32_t>(points.size()), nullptr);
    for (size_t i = 0; i < points.size(); ++i)
        buffer->GetElements()[i] = points[i];
    return buffer;
}

// Same contract as Positions, with four floats per element: this form holds both the bone indices
// and the weights, one element per vertex.
Vector4Buffer* Quads(const std::vector<Vector4>& values)
{
    Vector4Buffer* buffer = new Vector4Buffer(static_cast<int32_t>(values.size()), nullptr);
    for (size_t i = 0; i < values.size(); ++i)
        buffer->GetElements()[i] = values[i];
    return buffer;
}

Transform Translation(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

// A triangle mesh with a skin controller over bone nodes whose world transforms the tests
// set directly.
class SkinControllerTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before any scene object is created. The skin must be attached
        // to the mesh because Update works on the object it controls.
        QyxTest::SceneGraphTest::SetUp();
        mesh = new Triangles(String("mesh"));
        skin = new SkinController(String("skin"));
        mesh->AttachController(skin);
    }
    void TearDown() override
    {
        // GoogleTest destroys the fixture object only after TearDown has returned, so the
        // references are dropped by hand here to release them before the base fixture is torn
        // down.
        mesh = nullptr;
        skin = nullptr;
        bones.clear();
        QyxTest::SceneGraphTest::TearDown();
    }

    // Bones with identity bind transforms at the given world transforms.
    void AddBones(const std::vector<Transform>& worlds)
    {
        // With an identity bind transform the palette matrix of a bone equals its world matrix, so
        // expected positions can be worked out from the world transform alone. The bones have no
        // parent, and no scene update is needed before skinning.
        for (const Transform& world : worlds)
        {
            Pointer<Node> bone = new SceneNode();
            bone->SetWorldTransform(world);
            skin->AppendBone(bone, Transform());
            bones.push_back(bone);
        }
    }
    // Fills a complete, matching set: one index element and one weight element per bind position,
    // and a target buffer of the same length. The target is separate from the bind buffer, so a
    // written result can be told apart from the input.
    void SetMesh(const std::vector<Vector3>& bind, const std::vector<Vector4>& indices,
                 const std::vector<Vector4>& weights)
    {
        skin->SetBindVertices(Positions(bind));
        skin->SetBoneIndices(Quads(indices));
        skin->SetWeights(Quads(weights));
        mesh->SetVertices(new Vector3Buffer(static_cast<int32_t>(bind.size()), nullptr));
    }
    Vector3 Skinned(int32_t index) const
    {
        // The cast is unchecked: the mesh must hold a Vector3Buffer with more than index elements.
        return static_cast<Vector3Buffer*>(mesh->GetVertices())->GetElements()[index];
    }

    Pointer<Triangles> mesh;
    Pointer<SkinController> skin;
    // Keeps a reference to each bone for the length of the test.
    std::vector<Pointer<Node>> bones;
};

}

TEST_F(SkinControllerTest, OneTranslatedBoneMovesEveryVertex)
{
    AddBones({Translation(1, 2, 3)});
    SetMesh({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(-2, 5, 0.5f)}, {Vector4(), Vector4(), Vector4()},
            {Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0)});
    // A starting offset of 50 that must not reach the result: vertex 0 is expected at (1, 2, 3),
    // not (51, 2, 3), and the node's transform is replaced by the identity.
    mesh->SetWorldTransform(Translation(50, 0, 0));
    // Cleared first, so that the dirty flag checked after the update can only have been set by
    // Update.
    mesh->GetVertices()->SetDirty(false);
    skin->Update(0.016);

    ExpectVector(Skinned(0), Vector3(1, 2, 3));
    ExpectVector(Skinned(1), Vector3(2, 2, 3));
    ExpectVector(Skinned(2), Vector3(-1, 7, 3.5f));
    EXPECT_TRUE(mesh->GetVertices()->IsDirty());
    // The positions are in world space: the node's world transform is the identity.
    EXPECT_TRUE(mesh->GetWorldTransform().isIdentity);
    EXPECT_TRUE(mesh->GetWorldTransform().isRotationIdentity);
    EXPECT_EQ(mesh->GetWorldTransform().translation, Vector3(0, 0, 0));
    EXPECT_FALSE(mesh->GetUpdateWorldTransform());
    // Never culled.
    SphereBoundingVolume* bound = static_cast<SphereBoundingVolume*>(mesh->GetWorldBound());
    // The largest finite float as radius makes the bound cover the whole scene, so it does not
    // depend on where the bones carry the vertices.
    EXPECT_EQ(bound->GetRadius(), FLT_MAX);
    EXPECT_EQ(bound->GetCenter(), Vector3(0, 0, 0));
    EXPECT_FALSE(mesh->GetUpdateWorldBound());
    // The palette is the bone's matrix.
    EXPECT_EQ(skin->GetPaletteEntry(0)(3, 0), 1.0f);
    // Row 3 of the matrix holds the translation, as vectors are rows multiplied from the left:
    // column 0 is x = 1 and column 2 is z = 3.
    EXPECT_EQ(skin->GetPaletteEntry(0)(3, 2), 3.0f);
}

TEST_F(SkinControllerTest, InfluencesByWeightWithBothRoutines)
{
    struct Case
    {
        // Bone indices are stored as floats and turned into integers by the routine. NaN and 1e30
        // have no defined conversion to int32_t in C++, yet the table expects them to count for
        // nothing, just like -1 and 3.
        Vector4 indices;
        Vector4 weights;
        // The weighted sum of the position as moved by each counted bone. In the first case the
        // bones give (3, 1, 1) and (1, 3, 1), and half of each adds up to (2, 2, 1).
        Vector3 expected;
    };
    // Bones translated by (2, 0, 0), (0, 2, 0) and (0, 0, 4); the bind position is (1, 1, 1).
    const Case cases[] = {
        {Vector4(0, 1, 0, 0), Vector4(0.5f, 0.5f, 0, 0), Vector3(2, 2, 1)},
        // Influence 0 always counts, here with weight 0: a zero matrix.
        {Vector4(0, 1, 0, 0), Vector4(0, 0.3f, 0, 0), Vector3(0.3f, 0.9f, 0.3f)},
        // No normalisation.
        {Vector4(0, 1, 0, 0), Vector4(1, 0.5f, 0, 0), Vector3(3.5f, 2.5f, 1.5f)},
        // Indices truncate towards zero.
        {Vector4(2.9f, 0, 0, 0), Vector4(1, 0, 0, 0), Vector3(1, 1, 5)},
        {Vector4(-0.5f, 0, 0, 0), Vector4(1, 0, 0, 0), Vector3(3, 1, 1)},
        // Influences 1 to 3 count only with a weight above 0.
        {Vector4(0, 1, 2, 1), Vector4(1, 0, -1, 0.25f), Vector3(3.25f, 1.75f, 1.25f)},
        {Vector4(0, 1, 2, 0), Vector4(0.25f, 0.25f, 0.25f, 0.25f), Vector3(2, 1.5f, 2)},
        // An index outside the palette counts for nothing.
        {Vector4(3, 1, 0, 0), Vector4(1, 0.5f, 0, 0), Vector3(0.5f, 1.5f, 0.5f)},
        {Vector4(-1, 0, 0, 0), Vector4(1, 0, 0, 0), Vector3(0, 0, 0)},
        {Vector4(NAN, 1, 0, 0), Vector4(1, 1, 0, 0), Vector3(1, 3, 1)},
        {Vector4(1e30f, 0, 0, 0), Vector4(1, 0, 0, 0), Vector3(0, 0, 0)},
    };
    AddBones({Translation(2, 0, 0), Translation(0, 2, 0), Translation(0, 0, 4)});
    // Fills the palette from the bones' world transforms. It has to run before the entries are
    // copied below, and no mesh data is needed for it.
    skin->UpdateBoneMatrices();
    // Both routines share one signature, so the same table runs through each and holds them to the
    // same edge cases.
    const SkinVerticesRoutine routines[] = {&SkinController::SkinVerticesScalar, &SkinController::SkinVerticesSimd};
    const Vector3 bind(1, 1, 1);
    // The routines take an array of BoneMatrix, so the palette is rebuilt in that form from the
    // controller's entries.
    std::vector<BoneMatrix> palette(3);
    for (int32_t i = 0; i < 3; ++i)
        palette[i].matrix = skin->GetPaletteEntry(i);
    for (SkinVerticesRoutine routine : routines)
    {
        for (const Case& c : cases)
        {
            // The start value of -7 shows that the routine really writes its output: a vertex
            // without a usable influence must come out as (0, 0, 0), not be skipped.
            float out[3] = {-7, -7, -7};
            // The last two arguments are the palette size, against which indices are checked, and
            // the vertex count. Passing the address of x treats each vector as consecutive floats.
            routine(out, &bind.x, &c.indices.x, &c.weights.x, palette.data(), 3, 1);
            ExpectVector(Vector3(out[0], out[1], out[2]), c.expected);
        }
    }
}

TEST_F(SkinControllerTest, ScalarAndFourWideRoutinesAgree)
{
    // Rotated, scaled and translated bones, and vertices spread over a few units.
    const int32_t boneCount = 5;
    std::vector<BoneMatrix> palette(boneCount);
    for (int32_t b = 0; b < boneCount; ++b)
    {
        float angle = 0.4f * static_cast<float>(b + 1);
        // The axis (0.6, 0, 0.8) has length 1, since 0.36 + 0.64 = 1, so the half-angle sine and
        // cosine give a unit quaternion.
        Quaternion rotation(std::sin(angle / 2) * 0.6f, 0, std::sin(angle / 2) * 0.8f, std::cos(angle / 2));
        Transform bind(Vector3(-0.5f * b, 0.25f, 1), Quaternion(), Vector3(1, 1, 1));
        Transform world(Vector3(b, -2.0f * b, 0.5f), rotation, Vector3(1.5f, 0.75f, 2));
        palette[b].matrix = bind.Compose(world).ToMatrix4();
    }
    // 257 is 4 * 64 + 1, so the count is not a multiple of four and a loop that takes vertices in
    // fours has one left over.
    const int32_t count = 257;
    std::vector<float> source(3 * count), indices(4 * count), weights(4 * count);
    for (int32_t v = 0; v < count; ++v)
    {
        for (int k = 0; k < 3; ++k)
            source[3 * v + k] = std::sin(0.37f * v + k) * 4.0f;
        for (int k = 0; k < 4; ++k)
        {
            // The modulo keeps each index inside the palette, and the added 0.5 must be cut off by
            // truncation. Vertex 0 gets 0.5, 2.5, 4.5 and 1.5, which select bones 0, 2, 4 and 1.
            indices[4 * v + k] = static_cast<float>((v + 2 * k) % boneCount) + 0.5f;
            // Mixes zero weights into changing slots, including slot 0. Vertex 0 gets 0, 0.3, 0.5
            // and 0; the weights are not made to add up to 1.
            weights[4 * v + k] = (v + k) % 3 == 0 ? 0.0f : 0.1f + 0.2f * k;
        }
    }
    // One float more than the routines may write, filled with 99 as a guard against writing past
    // the last vertex.
    std::vector<float> scalar(3 * count + 1, 99.0f), simd(3 * count + 1, 99.0f);
    SkinController::SkinVerticesScalar(scalar.data(), source.data(), indices.data(), weights.data(), palette.data(),
                                       boneCount, count);
    SkinController::SkinVerticesSimd(simd.data(), source.data(), indices.data(), weights.data(), palette.data(),
                                     boneCount, count);
    // The tolerance allows for the two routines adding and multiplying in a different order, which
    // rounds differently.
    for (int32_t i = 0; i < 3 * count; ++i)
        EXPECT_NEAR(scalar[i], simd[i], 1e-4f) << i;
    // Exactly three floats per vertex are written.
    EXPECT_EQ(scalar[3 * count], 99.0f);
    EXPECT_EQ(simd[3 * count], 99.0f);
}

TEST_F(SkinControllerTest, TwoBonesMoveATriangleMeshVertexByVertex)
{
    // Bone a sits under the root, five units up; bone b turns a quarter about z at x = 1.
    // With q = (0, 0, s, s) a row vector (x, y, z) turns to (y, -x, z).
    Pointer<SceneNode> root = new SceneNode(String("root"));
    // Only local transforms are set in this test; the world transforms of the bones come from the
    // update of the subtree.
    root->SetLocalTransform(Translation(0, 0, 5));
    Pointer<SceneNode> boneA = new SceneNode(String("a"));
    Pointer<SceneNode> boneB = new SceneNode(String("b"));
    boneB->SetLocalTransform(Transform(Vector3(1, 0, 0), Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2), Vector3(1, 1, 1)));
    root->AttachChild(boneA);
    root->AttachChild(boneB);
    root->AttachChild(mesh);
    // The mesh's own transform must not move the skinned positions again.
    mesh->SetLocalTransform(Translation(100, 0, 0));

    // The order of the AppendBone calls sets the palette index: bone a becomes 0 and bone b
    // becomes 1 in the index elements below.
    skin->AppendBone(boneA, Transform());
    // Bind pose to the space of bone b: its pivot at the origin.
    skin->AppendBone(boneB, Translation(-1, 0, 0));
    const std::vector<Vector3> bind = {Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0), Vector3(2, 1, 0)};
    SetMesh(bind, {Vector4(0, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0)},
            {Vector4(1, 0, 0, 0), Vector4(0.5f, 0.5f, 0, 0), Vector4(1, 0, 0, 0), Vector4(0.25f, 0.75f, 0, 0)});
    // Two triangles sharing the edge between vertices 1 and 3. Skinning goes vertex by vertex, so
    // a shared vertex is moved once however many triangles use it.
    int32_t triangles[6] = {0, 1, 3, 1, 2, 3};
    IntBuffer* indices = new IntBuffer(6, nullptr);
    for (int i = 0; i < 6; ++i)
        static_cast<int32_t*>(indices->GetData())[i] = triangles[i];
    mesh->SetIndices(indices);

    // Bone a: p + (0, 0, 5). Bone b: (p.y + 1, 1 - p.x, p.z + 5).
    root->UpdateSubtree(0.02, true);
    ExpectVector(Skinned(0), Vector3(0, 0, 5));
    // Half of bone a's (1, 1, 5) and half of bone b's (2, 0, 5).
    ExpectVector(Skinned(1), Vector3(1.5f, 0.5f, 5));
    ExpectVector(Skinned(2), Vector3(1, -1, 5));
    // Influence 0 of this vertex is bone b with weight 0.25, and bone a has 0.75. Bone a gives (2,
    // 1, 5) and bone b (2, -1, 5), so y is 0.75 - 0.25 = 0.5.
    ExpectVector(Skinned(3), Vector3(2, 0.5f, 5));
    EXPECT_TRUE(mesh->GetWorldTransform().isIdentity);
    EXPECT_EQ(static_cast<SphereBoundingVolume*>(mesh->GetWorldBound())->GetRadius(), FLT_MAX);

    // Bone b straightens and moves up: b is now p + (0, 1, 5).
    boneB->SetLocalTransform(Translation(1, 1, 0));
    // The second update must start from the bind positions again. Vertex 2 goes from (2, 0, 0) to
    // (2, 1, 5); starting from the last result (1, -1, 5) would give (1, 0, 10).
    root->UpdateSubtree(0.02, true);
    ExpectVector(Skinned(0), Vector3(0, 0, 5));
    ExpectVector(Skinned(1), Vector3(1, 1.5f, 5));
    ExpectVector(Skinned(2), Vector3(2, 1, 5));
    ExpectVector(Skinned(3), Vector3(2, 1.25f, 5));
    // The bind pose stays as it was.
    ExpectVector(skin->GetBindVertices()->GetElements()[2], Vector3(2, 0, 0));
}

TEST_F(SkinControllerTest, MismatchedOrMissingDataLeavesTheNodeUntouched)
{
    AddBones({Translation(1, 2, 3)});
    const std::vector<Vector3> bind = {Vector3(1, 0, 0), Vector3(0, 1, 0)};
    const std::vector<Vector4> indices = {Vector4(), Vector4()};
    const std::vector<Vector4> weights = {Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0)};
    struct Case
    {
        const char* what;
        // Breaks one part of a complete setup; the lambdas capture by reference and run only
        // inside the loop.
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"one vertex fewer", [&] { mesh->SetVertices(new Vector3Buffer(1, nullptr)); }},
        {"vertices of another kind", [&] { mesh->SetVertices(new Vector4Buffer(2, nullptr)); }},
        {"no vertices", [&] { mesh->SetVertices(nullptr); }},
        {"no bind vertices", [&] { skin->SetBindVertices(nullptr); }},
        {"no weights", [&] { skin->SetWeights(nullptr); }},
        {"too few indices", [&] { skin->SetBoneIndices(Quads({Vector4()})); }},
        {"inactive", [&] { skin->SetActive(false); }},
    };
    for (const Case& c : cases)
    {
        // Rebuilds the buffers and the active flag for each case, since a spoiled part would
        // otherwise stay broken in the cases after it.
        SetMesh(bind, indices, weights);
        skin->SetActive(true);
        c.spoil();
        // Puts the node into a state that a successful update would change: the transform would
        // become the identity and both flags would be cleared. Finding them unchanged shows that
        // Update gave up before touching the node.
        mesh->SetWorldTransform(Translation(7, 0, 0));
        mesh->SetUpdateWorldTransform(true);
        mesh->SetUpdateWorldBound(true);
        // Fetched after spoiling, because some cases replace the buffer and one removes it, which
        // leaves a null pointer here.
        Buffer* vertices = mesh->GetVertices();
        if (vertices)
            vertices->SetDirty(false);
        skin->Update(0.0);
        EXPECT_EQ(mesh->GetWorldTransform().translation, Vector3(7, 0, 0)) << c.what;
        EXPECT_TRUE(mesh->GetUpdateWorldTransform()) << c.what;
        EXPECT_TRUE(mesh->GetUpdateWorldBound()) << c.what;
        if (vertices)
        {
            EXPECT_FALSE(vertices->IsDirty()) << c.what;
            // The case with a Vector4Buffer is left out, as the cast below would not fit it.
            if (vertices->IsOfType(Vector3Buffer::TYPE))
            {
                // A new buffer reads as zeros. Skinning would have written the bind position (1,
                // 0, 0) moved by (1, 2, 3), which is (2, 2, 3).
                EXPECT_EQ(static_cast<Vector3Buffer*>(vertices)->GetElements()[0], Vector3(0, 0, 0)) << c.what;
            }
        }
    }
}

TEST_F(SkinControllerTest, ControlledObjectMustBeAGeometryNode)
{
    Pointer<SceneNode> node = new SceneNode();
    Pointer<SkinController> other = new SkinController();
    // A plain SceneNode accepts the controller but has no vertices to skin, so Update must leave
    // its world transform at x = 3 and not reset it to the identity.
    node->AttachController(other);
    other->SetBindVertices(Positions({Vector3(1, 1, 1)}));
    node->SetWorldTransform(Translation(3, 0, 0));
    other->Update(0.0);
    EXPECT_EQ(node->GetWorldTransform().translation, Vector3(3, 0, 0));
}

TEST_F(SkinControllerTest, NullBoneKeepsItsLastPaletteEntry)
{
    // The entry starts as the identity and stays so without a bone: the bind translation of 5 does
    // not appear in row 3. The real bone appended after it is still updated, so a null bone does
    // not end the loop.
    skin->AppendBone(nullptr, Translation(5, 0, 0));
    AddBones({Translation(0, 1, 0)});
    skin->UpdateBoneMatrices();
    EXPECT_EQ(skin->GetPaletteEntry(0)(3, 0), 0.0f);
    EXPECT_EQ(skin->GetPaletteEntry(0)(0, 0), 1.0f);
    EXPECT_EQ(skin->GetPaletteEntry(1)(3, 1), 1.0f);
}

TEST_F(SkinControllerTest, RecordMatchesGoldenBytes)
{
    // The constructor takes translation, rotation, scale, whereas the record stores scale,
    // rotation, translation. Different values in each part make a swapped order visible.
    skin->AppendBone(nullptr, Transform(Vector3(1, 2, 3), Quaternion(0, 0, 0.6f, 0.8f), Vector3(2, 2, 2)));
    Pointer<Vector4Buffer> weights = Quads({Vector4(1, 0, 0, 0)});
    weights->SetName(String("w"));
    Pointer<Vector3Buffer> bind = Positions({Vector3(4, 5, 6)});
    bind->SetName(String("p"));
    skin->SetWeights(weights);
    skin->SetBindVertices(bind);
    skin->SetActive(false);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(skin), 0);

    Bytes expected;
    expected.NewObject(skin->GetId(), "Qyx.SkinController", "skin").U8(0);
    // One bone, followed by its link; -1 stands for a null link.
    expected.I32(1).I32(-1);
    const float transform[10] = {2, 2, 2, 0, 0, 0.6f, 0.8f, 1, 2, 3};
    for (float f : transform)
        expected.F32(f);
    // An object met for the first time is written in full at the place of its link. The links
    // follow in the order weights, indices, bind vertices, normals, tangents, so the single -1
    // after this one is the missing index buffer.
    expected.NewObject(weights->GetId(), "Qyx.Vector4Buffer", "w").I32(1).F32(1).F32(0).F32(0).F32(0);
    expected.I32(-1);
    expected.NewObject(bind->GetId(), "Qyx.Vector3Buffer", "p").I32(1).F32(4).F32(5).F32(6);
    expected.I32(-1).I32(-1);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);
}

TEST_F(SkinControllerTest, RoundTripRestoresBonesBindTransformsAndBuffers)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    Pointer<SceneNode> bone = new SceneNode(String("bone"));
    root->AttachChild(bone);
    root->AttachChild(mesh);
    skin->AppendBone(bone, Transform(Vector3(0.5f, 0, 0), Quaternion(0, HALF_SQRT2, 0, HALF_SQRT2), Vector3(1, 1, 1)));
    // The same node is used for two bones with different bind transforms, so loading must restore
    // two entries that point to one node.
    skin->AppendBone(bone, Translation(0, 0, -1));
    SetMesh({Vector3(1, 2, 3)}, {Vector4(0, 1, 0, 0)}, {Vector4(0.5f, 0.5f, 0, 0)});
    skin->SetNormals(Positions({Vector3(0, 0, 1)}));
    skin->SetTangents(Positions({Vector3(1, 0, 0)}));

    Pointer<Object> loaded = QyxTest::RoundTrip(root);
    // Stops the test here if loading failed, because the casts and lookups below use the pointer.
    ASSERT_TRUE(loaded);
    SceneNode* copyRoot = static_cast<SceneNode*>(loaded.Get());
    Node* copyBone = static_cast<Node*>(copyRoot->FindObjectByName(String("bone")));
    Node* copyMesh = static_cast<Node*>(copyRoot->FindObjectByName(String("mesh")));
    ASSERT_NE(copyBone, nullptr);
    ASSERT_NE(copyMesh, nullptr);
    ASSERT_EQ(copyMesh->GetControllerCount(), 1);
    ASSERT_EQ(copyMesh->GetController(0)->GetType(), &SkinController::TYPE);
    SkinController* copy = static_cast<SkinController*>(copyMesh->GetController(0));
    ASSERT_EQ(copy->GetBoneCount(), 2);
    // The bone must be the node inside the loaded scene, not a second copy made for the
    // controller.
    EXPECT_EQ(copy->GetBone(0), copyBone);
    EXPECT_EQ(copy->GetBone(1), copyBone);
    ASSERT_EQ(copy->GetPaletteCount(), 2);
    // Palette entries are not restored from the bones but start as the identity: z is 0 here
    // although this bind transform moves by -1, as no update has run yet.
    EXPECT_EQ(copy->GetPaletteEntry(1)(0, 0), 1.0f);
    EXPECT_EQ(copy->GetPaletteEntry(1)(3, 2), 0.0f);
    const Transform& bind = copy->GetBindTransform(0);
    EXPECT_EQ(bind.translation, Vector3(0.5f, 0, 0));
    EXPECT_EQ(bind.rotation, Quaternion(0, HALF_SQRT2, 0, HALF_SQRT2));
    // The record holds ten floats per transform and no flags, so loading has to derive these flags
    // from the values.
    EXPECT_FALSE(bind.isIdentity);
    EXPECT_FALSE(bind.isRotationIdentity);
    EXPECT_FALSE(copy->GetBindTransform(1).isIdentity);
    ASSERT_TRUE(copy->GetWeights() && copy->GetBoneIndices() && copy->GetBindVertices());
    EXPECT_EQ(copy->GetWeights()->GetElements()[0], Vector4(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(copy->GetBindVertices()->GetElements()[0], Vector3(1, 2, 3));
    ASSERT_TRUE(copy->GetNormals() && copy->GetTangents());
    EXPECT_EQ(copy->GetNormals()->GetElements()[0], Vector3(0, 0, 1));
}

TEST_F(SkinControllerTest, DamagedRecordsFailWithTheirMessages)
{
    // Builds the part common to each damaged record, the object header and the active flag, and
    // lets the body add what follows. The end of the body is the end of the data.
    auto Record = [](int32_t id, const std::function<void(Bytes&)>& body) {
        Bytes bytes;
        bytes.NewObject(id, "Qyx.SkinController", "s").U8(1);
        body(bytes);
        return bytes;
    };
    auto Transform0 = [](Bytes& b) {
        for (float f : QyxTest::IDENTITY_RECORD)
            b.F32(f);
    };
    struct Case
    {
        Bytes bytes;
        std::string message;
    };
    std::vector<Case> cases;
    // A count of 1000 with no data behind it is refused as a bad count, before a first bone is
    // tried.
    cases.push_back({Record(930, [](Bytes& b) { b.I32(1000); }), "Невозможно загрузить количество костей. ID["});
    // A buffer where a bone belongs.
    cases.push_back({Record(931, [&](Bytes& b) {
                         b.I32(1).NewObject(932, "Qyx.Vector3Buffer", "v").I32(0);
                         Transform0(b);
                         b.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1);
                     }),
                     "Невозможно загрузить кость. ID["});
    // A transform cut short, after a light as the bone.
    cases.push_back({Record(933, [](Bytes& b) {
                         b.I32(1).NewObject(938, "Qyx.Light", "l").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
                         b.I32(0);
                         for (int i = 0; i < 15; ++i)
                             b.F32(1);
                         b.U8(0).F32(0).F32(0);
                         // Nine of the ten floats of a bind transform. The light before it is a
                         // valid bone, so the failure comes from the transform, yet it is reported
                         // with the same message as a bad bone.
                         for (int i = 0; i < 9; ++i)
                             b.F32(0);
                     }),
                     "Невозможно загрузить кость. ID["});
    // Positions where the weights belong.
    cases.push_back({Record(934, [&](Bytes& b) { b.I32(0).NewObject(935, "Qyx.Vector3Buffer", "v").I32(0); }),
                     "Невозможно загрузить веса. Имя[s] ID["});
    // Four null links cover weights, indices, vertices and normals, and the data ends where the
    // tangents link should be.
    cases.push_back({Record(936, [](Bytes& b) { b.I32(0).I32(-1).I32(-1).I32(-1).I32(-1); }),
                     "Невозможно загрузить тангенсы. Имя[s] ID["});
    // Only the weights and indices links are present, so reading stops at the vertices.
    cases.push_back({Record(937, [](Bytes& b) { b.I32(0).I32(-1).I32(-1); }),
                     "Невозможно загрузить вершины. Имя[s] ID["});
    for (const Case& c : cases)
    {
        std::unique_ptr<Stream> in(QyxTest::ReadStream(c.bytes.data));
        // A new capture for each record, so a message logged for an earlier one cannot satisfy the
        // check.
        QyxTest::ScopedLogCapture log;
        Object* object = nullptr;
        EXPECT_NE(in->ReadObject(object), 0) << c.message;
        EXPECT_EQ(object, nullptr);
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message)) << c.message;
    }
}

TEST_F(SkinControllerTest, SaveFailuresNameTheField)
{
    AddBones({Translation(0, 0, 0)});
    // Without bones the links to the buffers follow the count directly, which lets the sizes below
    // reach each of them. Its name matches that of the other controller, so the object part takes
    // the same room.
    Pointer<SkinController> boneless = new SkinController(String("skin"));
    const std::string id = std::to_string(skin->GetId());
    const std::string bonelessId = std::to_string(boneless->GetId());
    // Object part 12 bytes, active 1, count 4, then one link after another (null: 4 bytes).
    struct Case
    {
        SkinController* controller;
        // Size of the stream in bytes, chosen so that the data ends just before the field under
        // test. 13 is 12 + 1 and leaves no room for the count; 17 adds the count; each further 4
        // bytes let one more null link through.
        uint32_t room;
        std::string message;
    };
    const Case cases[] = {
        {skin, 13, "Невозможно сохранить количество костей. Имя[skin] ID[" + id + "]"},
        {skin, 17, "Невозможно сохранить кость. Имя[skin] ID[" + id + "]"},
        {boneless, 17, "Невозможно сохранить веса. Имя[skin] ID[" + bonelessId + "]"},
        {boneless, 21, "Невозможно сохранить индексы. Имя[skin] ID[" + bonelessId + "]"},
        {boneless, 25, "Невозможно сохранить вершины. Имя[skin] ID[" + bonelessId + "]"},
        {boneless, 29, "Невозможно сохранить нормали. Имя[skin] ID[" + bonelessId + "]"},
        {boneless, 33, "Невозможно сохранить тангенсы. Имя[skin] ID[" + bonelessId + "]"},
    };
    for (const Case& c : cases)
    {
        Stream stream(c.room, 0);
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(c.controller->Save(stream), 1);
        EXPECT_TRUE(log->Contains(LOG_ERROR, c.message)) << c.room;
    }
    // 12 + 1 + 4 bytes plus five null links of 4 bytes make 37, the exact size at which saving
    // succeeds.
    Stream whole(37, 0);
    EXPECT_EQ(boneless->Save(whole), 0);
}

TEST_F(SkinControllerTest, RecordWithTwoBonesMatchesGoldenBytes)
{
    // The bones are written first, so the skin's record holds their ids: every bone link
    // first, in bone order, then every bind transform in the same order.
    Pointer<SceneNode> first = new SceneNode(String("b0"));
    Pointer<SceneNode> second = new SceneNode(String("b1"));
    skin->AppendBone(first, Transform(Vector3(1, 2, 3), Quaternion(0, 0, 0.6f, 0.8f), Vector3(2, 2, 2)));
    skin->AppendBone(second, Translation(4, 5, 6));
    skin->SetActive(false);
    Stream stream(0, 1024);
    ASSERT_EQ(stream.WriteObject(first), 0);
    ASSERT_EQ(stream.WriteObject(second), 0);
    // The two bones take up the start of the stream; the position is kept so that only the skin's
    // own bytes are compared.
    uint32_t start = stream.GetPosition();
    ASSERT_EQ(stream.WriteObject(skin), 0);

    Bytes expected;
    expected.NewObject(skin->GetId(), "Qyx.SkinController", "skin").U8(0);
    expected.I32(2).I32(first->GetId()).I32(second->GetId());
    // Two transforms of ten floats, each as scale, rotation, translation. The second has unit
    // scale and the rotation (0, 0, 0, 1).
    const float transforms[20] = {2, 2, 2, 0, 0, 0.6f, 0.8f, 1, 2, 3, 1, 1, 1, 0, 0, 0, 1, 4, 5, 6};
    for (float f : transforms)
        expected.F32(f);
    expected.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1);
    std::vector<uint8_t> written = QyxTest::Written(stream);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + start, written.end()), expected.data);
}

TEST_F(SkinControllerTest, NormalsAndTangentsOfTheWrongClassLoadAsNull)
{
    Bytes bytes;
    bytes.NewObject(30, "Qyx.SkinController", "s").U8(1).I32(0);
    // Null links for weights, indices and bind vertices, so the next two objects land in the
    // normals and tangents slots.
    bytes.I32(-1).I32(-1).I32(-1);
    bytes.NewObject(31, "Qyx.IntBuffer", "n").I32(0);
    bytes.NewObject(32, "Qyx.SceneNode", "t").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    // Unlike a wrong class in the weights slot, which makes the load fail, a wrong class here
    // still loads the controller. The field becomes null and a warning names the class that was
    // found.
    ASSERT_EQ(stream->ReadObject(object), 0);
    // ReadObject hands back a raw pointer, and the Pointer takes hold of the loaded controller for
    // the checks.
    Pointer<SkinController> copy = static_cast<SkinController*>(object);
    EXPECT_EQ(copy->GetNormals(), nullptr);
    EXPECT_EQ(copy->GetTangents(), nullptr);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING,
                                "Ссылка на объект неверного класса загружена как пустая. RTTI[Qyx.IntBuffer] ID["));
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING,
                                "Ссылка на объект неверного класса загружена как пустая. RTTI[Qyx.SceneNode] ID["));
}
