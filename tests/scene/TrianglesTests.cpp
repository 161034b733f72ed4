/*
 * Checks how a triangle node derives normals and tangents from its positions, indices and texture
 * coordinates. Build makes a fresh node with positions and indices, SetUvs adds a coordinate set,
 * a generate or refresh call fills the buffers, and Normal and Tangent read them per vertex. The
 * cases cover weighting by area, sums that cancel, bad or incomplete indices and coordinate sets
 * that cannot give a direction. The last tests make sure that generation leaves the effect's
 * passes alone and that point and line nodes produce nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/FloatBuffer.h"
#include "scene/IntBuffer.h"
#include "scene/Lines.h"
#include "scene/Points.h"
#include "scene/StripLines.h"
#include "scene/Triangles.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"
#include "tests/scene/SceneGraphFixtures.h"

using namespace Qyx;

namespace
{

class TrianglesTest : public QyxTest::SceneGraphTest
{
protected:
    // Replaces the node, so a second call within one test starts without old normals, tangents or
    // coordinates. The arrays come from new[] and are handed over with their buffers; nothing here
    // frees them.
    void Build(std::vector<Vector3> points, std::vector<int32_t> indices)
    {
        node = new Triangles();
        Vector3* p = new Vector3[points.size()];
        for (size_t i = 0; i < points.size(); ++i)
            p[i] = points[i];
        node->SetVertices(new Vector3Buffer(static_cast<int32_t>(points.size()), p));
        int32_t* index = new int32_t[indices.size()];
        for (size_t i = 0; i < indices.size(); ++i)
            index[i] = indices[i];
        node->SetIndices(new IntBuffer(static_cast<int32_t>(indices.size()), index));
    }

    // Needs a node from Build. The number of coordinates may differ from the number of vertices,
    // which one test uses to leave a vertex without any.
    void SetUvs(int32_t set, std::vector<Vector2> uvs)
    {
        Vector2* data = new Vector2[uvs.size()];
        for (size_t i = 0; i < uvs.size(); ++i)
            data[i] = uvs[i];
        node->SetTexCoords(set, new Vector2Buffer(static_cast<int32_t>(uvs.size()), data));
    }

    // Valid once normals exist and for an index inside the buffer; there is no check for either.
    // Tangent has the same conditions.
    Vector3 Normal(int32_t i) const { return node->GetNormals()->GetElements()[i]; }
    Vector3 Tangent(int32_t i) const { return node->GetTangents()->GetElements()[i]; }

    void TearDown() override
    {
        // Lets go of the node before the base fixture takes down what it set up.
        node = nullptr;
        QyxTest::SceneGraphTest::TearDown();
    }

    Pointer<Triangles> node;
};

// Compares within 1e-6 per component. A NaN fails too, since no comparison with it holds.
void ExpectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

}

TEST_F(TrianglesTest, OneTriangleGivesItsNormalAndTheUDirection)
{
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2});
    SetUvs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)});
    // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1). Between vertices 0 and 1 u
    // rises by one along x while v stays, hence the tangent (1,0,0).
    node->RefreshModelData(true, true);
    for (int32_t i = 0; i < 3; ++i)
    {
        ExpectVector(Normal(i), Vector3(0, 0, 1));
        ExpectVector(Tangent(i), Vector3(1, 0, 0));
    }
    // Fresh buffers must be dirty, or a renderer that uploads on that flag could keep old data.
    EXPECT_TRUE(node->GetNormals()->IsDirty());
    EXPECT_TRUE(node->GetTangents()->IsDirty());
}

TEST_F(TrianglesTest, LargerTrianglesWeighMoreAtSharedVertices)
{
    // Shared edge 0-1 on the x axis; triangle A (area 1) in the xy plane facing +z, triangle
    // B (area 0.5) in the xz plane facing +y.
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 1)}, {0, 1, 2, 0, 3, 1});
    // The unnormalised cross product is twice the area, so adding it up weighs the triangles: A
    // gives (1,0,0) x (0,2,0) = (0,0,2), B gives (0,0,1) x (1,0,0) = (0,1,0). With equal weights
    // vertex 0 would get two equal components instead.
    node->GenerateNormals();
    // Sum at vertex 0: (0, 0, 2) + (0, 1, 0), normalised.
    float length = std::sqrt(5.0f);
    ExpectVector(Normal(0), Vector3(0, 1 / length, 2 / length));
    ExpectVector(Normal(1), Vector3(0, 1 / length, 2 / length));
    // Vertices 2 and 3 belong to one triangle each, so they show its plain normal.
    ExpectVector(Normal(2), Vector3(0, 0, 1));
    ExpectVector(Normal(3), Vector3(0, 1, 0));
}

TEST_F(TrianglesTest, IncompleteTriplesAndUnusedVerticesAreLeftOut)
{
    // Seven indices: the seventh (vertex 4) belongs to no triangle; vertex 3 is unused.
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(5, 5, 5), Vector3(9, 9, 9)},
          {0, 1, 2, 2, 1, 0, 4});
    SetUvs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(0, 0), Vector2(0, 0)});
    node->RefreshModelData(true, true);
    // The two triangles cancel: their normals are equal and opposite.
    ExpectVector(Normal(0), Vector3(0, 0, 0));
    // Vertices without a contribution keep a zero vector; normalising a zero sum must not divide
    // by its length.
    ExpectVector(Normal(3), Vector3(0, 0, 0));
    ExpectVector(Normal(4), Vector3(0, 0, 0));
    ExpectVector(Tangent(3), Vector3(0, 0, 0));
    ExpectVector(Tangent(4), Vector3(0, 0, 0));
    // Reversing the winding flips the normal but not the direction in which u grows, so the two
    // tangents add up where the normals cancel.
    ExpectVector(Tangent(0), Vector3(1, 0, 0));
}

TEST_F(TrianglesTest, TangentsNeedTwoCoordinatesPerVertex)
{
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2});
    Vector3Buffer* kept = new Vector3Buffer(3, nullptr);
    // A recognisable buffer: the same pointer afterwards means the call left the tangents
    // untouched instead of clearing them.
    node->SetTangents(kept);
    // No set 0 at all, then a one-float set: the old tangents stay.
    node->GenerateTangents(0);
    EXPECT_EQ(node->GetTangents(), kept);
    node->SetTexCoords(0, new FloatBuffer());
    node->GenerateTangents(0);
    EXPECT_EQ(node->GetTangents(), kept);
    // A set number with nothing behind it is ignored in the same way.
    node->GenerateTangents(9);
    EXPECT_EQ(node->GetTangents(), kept);

    // Four floats per element: only u and v count.
    Vector4* uvw = new Vector4[3]{Vector4(0, 0, 7, 7), Vector4(0, 1, 7, 7), Vector4(-1, 0, 7, 7)};
    node->SetTexCoords(3, new Vector4Buffer(3, uvw));
    // From vertex 0 to 2 the position moves by +y and u falls from 0 to -1; from 0 to 1 only v
    // changes. So u grows along -y. The 7s would spoil this if the step between elements were
    // wrong.
    node->GenerateTangents(3);
    ASSERT_NE(node->GetTangents(), kept);
    // u grows along -y here.
    ExpectVector(Tangent(0), Vector3(0, -1, 0));
}

TEST_F(TrianglesTest, IndicesOutsideTheBuffersAndFlatCoordinatesAreSkipped)
{
    // Triangle 1 names vertex 7 of 4; triangle 2 names a vertex with no coordinates; triangle
    // 3 has all three coordinates equal. Only triangle 0 contributes.
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
          {0, 1, 2, 0, 1, 7, 0, 3, 1, 2, 1, -4});
    SetUvs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)});
    node->RefreshModelData(true, true);
    // Normals need positions alone, so triangle 2 counts here: (0,0,1) from triangle 0 plus
    // (0,1,0) from triangle 2, normalised. The triangles naming 7 and -4 add nothing.
    ExpectVector(Normal(0), Vector3(0, 1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f)));
    ExpectVector(Tangent(0), Vector3(1, 0, 0));
    // Vertex 3 has no coordinates, and its one triangle is left out of the tangents.
    ExpectVector(Tangent(3), Vector3(0, 0, 0));

    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2});
    // Equal coordinates give a zero determinant; dividing by it would spread NaN or infinity into
    // the buffer.
    SetUvs(0, {Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f)});
    node->GenerateTangents(0);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(std::isnan(Tangent(i).x));
        ExpectVector(Tangent(i), Vector3(0, 0, 0));
    }
}

TEST_F(TrianglesTest, GeneratedBuffersDoNotSetThePassesUp)
{
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2});
    SetUvs(0, {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)});
    TestGeometryEffect* effect = new TestGeometryEffect();
    node->SetEffect(effect);
    ASSERT_EQ(effect->GetPassCount(), 1);
    // Read after SetEffect, so passes set up by attaching the effect do not count.
    int32_t setups = effect->CurrentPass(0)->setups;
    node->RefreshModelData(true, true);
    EXPECT_EQ(effect->CurrentPass(0)->setups, setups);
    // Proves that buffers were really generated, so the unchanged count is not due to a call that
    // did nothing.
    EXPECT_NE(node->GetNormals(), nullptr);
}

TEST_F(TrianglesTest, WithoutIndicesNothingIsGenerated)
{
    Build({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2});
    node->SetIndices(nullptr);
    node->GenerateNormals();
    EXPECT_EQ(node->GetNormals(), nullptr);
}

TEST_F(TrianglesTest, OtherKindsGenerateNothing)
{
    // The same data that gives a triangle its normals and tangents gives the other kinds none.
    Pointer<GeometryNode> kinds[] = {new Points(), new Lines(), new StripLines()};
    for (const Pointer<GeometryNode>& kind : kinds)
    {
        SCOPED_TRACE(kind->GetType()->GetName().GetText());
        Vector3* p = new Vector3[3]{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
        kind->SetVertices(new Vector3Buffer(3, p));
        kind->SetIndices(new IntBuffer(3, new int32_t[3]{0, 1, 2}));
        kind->SetTexCoords(0, new Vector2Buffer(3, new Vector2[3]{Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}));
        kind->GenerateNormals();
        kind->GenerateTangents(0);
        kind->RefreshModelData(true, true);
        EXPECT_EQ(kind->GetNormals(), nullptr);
        EXPECT_EQ(kind->GetTangents(), nullptr);
    }
}
