/*
 * Checks the sphere bounding volume: building it from points, merging, its side of a plane,
 * transforming, hits with lines and other spheres, creation by kind, and its stored form. Each
 * test runs between EngineInitialize and EngineTerminate and makes its volumes and point buffers
 * with the fixture's two helpers. The inputs are chosen so that results can be worked out by hand.
 * Where input is missing, the tests look at the return code, the log or the values that must stay
 * as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Plane.h"
#include "core/Quaternion.h"
#include "core/Ray.h"
#include "core/Stream.h"
#include "core/Transform.h"
#include "scene/IntBuffer.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Vector3Buffer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

class BoundingVolumeTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(EngineInitialize(), 0); }
    // Pointers local to a test body are destroyed before this runs, so those objects are released
    // while the engine is still up.
    void TearDown() override { EngineTerminate(); }

    static Pointer<SphereBoundingVolume> Sphere(const Vector3& centre, float radius)
    {
        Pointer<SphereBoundingVolume> sphere = new SphereBoundingVolume;
        sphere->SetCentre(centre);
        sphere->SetRadius(radius);
        return sphere;
    }

    static Pointer<Vector3Buffer> Points(const std::vector<Vector3>& points)
    {
        Vector3* data = new Vector3[points.size()];
        for (size_t i = 0; i < points.size(); ++i)
            data[i] = points[i];
        return new Vector3Buffer(static_cast<int32_t>(points.size()), data);
    }
};

}

TEST_F(BoundingVolumeTest, TheSphereIsTheMiddleOfTheBoxAndReachesTheFarthestPoint)
{
    Pointer<SphereBoundingVolume> sphere = new SphereBoundingVolume;
    // The box of a single point has no extent, so the centre is the point itself and the radius is
    // 0.
    ASSERT_EQ(sphere->ComputeFromData(Points({Vector3(3, -1, 2)})), 0);
    EXPECT_EQ(sphere->GetCenter(), Vector3(3, -1, 2));
    EXPECT_EQ(sphere->GetRadius(), 0.0f);

    ASSERT_EQ(sphere->ComputeFromData(Points({Vector3(0, 0, 0), Vector3(2, 0, 0)})), 0);
    EXPECT_EQ(sphere->GetCenter(), Vector3(1, 0, 0));
    EXPECT_EQ(sphere->GetRadius(), 1.0f);

    // Five points: one group of four for the wide routine and one left over.
    ASSERT_EQ(sphere->ComputeFromData(
                  Points({Vector3(1, 1, 1), Vector3(-1, 4, 0), Vector3(0, 0, -6), Vector3(2, 2, 2), Vector3(9, 0, 0)})),
              0);
    // The box runs from -1 to 9 in x, 0 to 4 in y and -6 to 2 in z, and its middle is (4, 2, -2).
    // The 9 comes from the fifth point; if the leftover were skipped, x would be 0.5.
    EXPECT_EQ(sphere->GetCenter(), Vector3(4, 2, -2));
}

TEST_F(BoundingVolumeTest, NoBufferOrNoPointsIsAWarningAndLeavesTheSphere)
{
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(1, 2, 3), 4);
    sphere->SetName(String("bound"));
    QyxTest::ScopedLogCapture log;
    // A null buffer and an empty one both return 3, each with its own warning, and the centre and
    // radius set above must survive both calls.
    EXPECT_EQ(sphere->ComputeFromData(nullptr), 3);
    EXPECT_EQ(sphere->ComputeFromData(Pointer<Vector3Buffer>(new Vector3Buffer)), 3);
    EXPECT_EQ(sphere->GetCenter(), Vector3(1, 2, 3));
    EXPECT_EQ(sphere->GetRadius(), 4.0f);
    char nullMessage[160];
    char emptyMessage[160];
    std::snprintf(nullMessage, sizeof(nullMessage), "Указатель на вершины равен 0 при генерации. Имя[bound] ID[%d].",
                  static_cast<int>(sphere->GetId()));
    std::snprintf(emptyMessage, sizeof(emptyMessage),
                  "Нет вершин в буффере при генерации объёма. Имя[bound] ID[%d].", static_cast<int>(sphere->GetId()));
    EXPECT_TRUE(log->Contains(LOG_WARNING, nullMessage));
    EXPECT_TRUE(log->Contains(LOG_WARNING, emptyMessage));
}

TEST_F(BoundingVolumeTest, ABufferOfSmallerElementsIsReadOnlyAsFarAsItsData)
{
    // Four int32 indices are 16 bytes: one whole point, never two.
    Pointer<IntBuffer> indices = new IntBuffer(4, nullptr);
    const float values[4] = {1.0f, 2.0f, 3.0f, 99.0f};
    // The copy places float bits in the integer storage without converting them. One point uses 12
    // of the 16 bytes, and the 99 in the last four must not affect the centre.
    std::memcpy(indices->GetData(), values, sizeof(values));
    Pointer<SphereBoundingVolume> sphere = new SphereBoundingVolume;
    ASSERT_EQ(sphere->ComputeFromData(indices), 0);
    EXPECT_EQ(sphere->GetCenter(), Vector3(1, 2, 3));
}

TEST_F(BoundingVolumeTest, TheFourLaneRoutineMatchesTheScalarOneOnRandomPoints)
{
    // The wide routine may only be called where the processor supports it, so the test is skipped
    // elsewhere.
    if (!SphereBoundingVolume::HasSimd())
        GTEST_SKIP() << "no SIMD on this processor";
    // A fixed seed repeats the same points on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    // Counts 1 to 67 cover every remainder after groups of four, from no full group at all up to
    // sixteen groups and three points over.
    for (int32_t count = 1; count <= 67; ++count)
    {
        for (int round = 0; round < 20; ++round)
        {
            // Exactly sized, so AddressSanitizer catches a read past the last point.
            std::unique_ptr<float[]> points(new float[3 * static_cast<size_t>(count)]);
            for (int32_t i = 0; i < 3 * count; ++i)
                points[static_cast<size_t>(i)] = coordinate(random);
            Vector3 scalarMin, scalarMax, simdMin, simdMax;
            SphereBoundingVolume::ComputeBoxScalar(points.get(), count, scalarMin, scalarMax);
            SphereBoundingVolume::ComputeBoxSimd(points.get(), count, simdMin, simdMax);
            // A minimum or maximum is one of the input coordinates, not a computed value, so the
            // two routines have no rounding to differ by.
            ASSERT_EQ(simdMin, scalarMin) << "count " << count;
            ASSERT_EQ(simdMax, scalarMax) << "count " << count;
        }
    }
}

TEST_F(BoundingVolumeTest, MergeGrowsToTheSmallestSphereHoldingBoth)
{
    struct Case
    {
        const char* what;
        Vector3 centre;
        float radius;
        Vector3 otherCentre;
        float otherRadius;
        Vector3 expectedCentre;
        float expectedRadius;
    };
    // When one sphere holds the other, the larger is the result, whichever side it is on.
    // Otherwise the result spans both: "apart" covers x from -1 to 5, giving centre 2 and radius
    // 3, and "apart, unequal" covers y from -1 to 13, giving centre 6 and radius 7.
    const Case cases[] = {
        {"other inside", Vector3(0, 0, 0), 5, Vector3(1, 0, 0), 1, Vector3(0, 0, 0), 5},
        {"this inside", Vector3(1, 0, 0), 1, Vector3(0, 0, 0), 5, Vector3(0, 0, 0), 5},
        {"equal", Vector3(2, 2, 2), 3, Vector3(2, 2, 2), 3, Vector3(2, 2, 2), 3},
        {"apart", Vector3(0, 0, 0), 1, Vector3(4, 0, 0), 1, Vector3(2, 0, 0), 3},
        {"apart, unequal", Vector3(0, 0, 0), 1, Vector3(0, 10, 0), 3, Vector3(0, 6, 0), 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pointer<SphereBoundingVolume> sphere = Sphere(c.centre, c.radius);
        // Merge changes the sphere it is called on, so the results are read from there and not
        // from the argument.
        ASSERT_EQ(sphere->Merge(Sphere(c.otherCentre, c.otherRadius)), 0);
        EXPECT_EQ(sphere->GetCenter(), c.expectedCentre);
        EXPECT_FLOAT_EQ(sphere->GetRadius(), c.expectedRadius);
    }
    QyxTest::ScopedLogCapture log;
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(0, 0, 0), 1);
    EXPECT_EQ(sphere->Merge(nullptr), 3);
    EXPECT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->lines[0].level, LOG_WARNING);
}

TEST_F(BoundingVolumeTest, WhichSideCountsATouchingSphereAsWhollyOnThatSide)
{
    // The expected sides make this the plane y = 2, with the constant subtracted. A centre at y =
    // 3 is 1 away, equal to the radius, and counts as in front; y = 1 is the same behind. At y =
    // 2.5 the distance of 0.5 is less than the radius, so the plane cuts the sphere and the answer
    // is 0.
    const Plane plane(Vector3(0, 1, 0), 2.0f);
    EXPECT_EQ(Sphere(Vector3(0, 3, 0), 1)->WhichSide(plane), 1);
    EXPECT_EQ(Sphere(Vector3(0, 1, 0), 1)->WhichSide(plane), -1);
    EXPECT_EQ(Sphere(Vector3(0, 2.5f, 0), 1)->WhichSide(plane), 0);
    EXPECT_EQ(Sphere(Vector3(7, -8, 0), 1)->WhichSide(plane), -1);
}

TEST_F(BoundingVolumeTest, TransformByMovesTheCentreAndScalesTheRadiusByXAlone)
{
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(1, 0, 0), 1.5f);
    Pointer<SphereBoundingVolume> out = new SphereBoundingVolume;
    Transform transform(Vector3(10, 20, 30), Quaternion(0, 0, 0, 1), Vector3(2, 5, 5));
    // Marks the transform as a real one, so that it cannot be taken for the identity.
    transform.isIdentity = false;
    ASSERT_EQ(sphere->TransformBy(out, transform), 0);
    // The centre's x is 1 * 2 + 10 = 12. The radius is 1.5 * 2 = 3; using the y or z scale of 5
    // would give 7.5.
    EXPECT_EQ(out->GetCenter(), Vector3(12, 20, 30));
    EXPECT_FLOAT_EQ(out->GetRadius(), 3.0f);

    // In place, and with a null out volume.
    ASSERT_EQ(sphere->TransformBy(sphere, transform), 0);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f);
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(sphere->TransformBy(nullptr, transform), 3);
    EXPECT_EQ(log->lines.size(), 1u);
}

TEST_F(BoundingVolumeTest, ALineThroughTheCentreHitsFarThenNear)
{
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(0, 0, 0), 1);
    float t1 = -1.0f;
    float t2 = -1.0f;
    // From x = -5 the line enters the sphere at x = -1 after 4 units and leaves at x = 1 after 6.
    // The exit goes into t1 and the entry into t2, so callers wanting the nearest hit read t2.
    ASSERT_TRUE(sphere->IntersectLine(Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0)), t1, t2));
    EXPECT_FLOAT_EQ(t1, 6.0f);
    EXPECT_FLOAT_EQ(t2, 4.0f);

    // Distinct marker values show that a miss writes to neither output. The line at y = 2 passes
    // outside the radius of 1.
    t1 = 42.0f;
    t2 = 43.0f;
    EXPECT_FALSE(sphere->IntersectLine(Ray(Vector3(-5, 2, 0), Vector3(1, 0, 0)), t1, t2));
    EXPECT_EQ(t1, 42.0f);
    EXPECT_EQ(t2, 43.0f);
}

TEST_F(BoundingVolumeTest, TouchingSpheresIntersect)
{
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(0, 0, 0), 1);
    // The centres are 3 apart, exactly the sum of the radii 1 and 2, and that counts as a hit. At
    // 3.5 there is a gap, and a null volume simply answers false.
    EXPECT_TRUE(sphere->TestIntersection(Sphere(Vector3(3, 0, 0), 2)));
    EXPECT_FALSE(sphere->TestIntersection(Sphere(Vector3(3.5f, 0, 0), 2)));
    EXPECT_FALSE(sphere->TestIntersection(nullptr));
}

TEST_F(BoundingVolumeTest, EveryStoredKindMakesASphere)
{
    // 0 is the sphere's own kind. The values 7 and -1 have to yield a sphere too, and it reports
    // kind 0 whatever was asked for.
    for (int32_t kind : {0, 7, -1})
    {
        Pointer<BoundingVolume> volume = CreateBoundingVolume(kind);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->GetType(), &SphereBoundingVolume::TYPE);
        EXPECT_EQ(volume->GetKind(), 0);
        EXPECT_EQ(volume->GetCenter(), Vector3(0, 0, 0));
        EXPECT_EQ(volume->GetName(), String(""));
    }
}

TEST_F(BoundingVolumeTest, ASphereStreamsItsCentreAndRadiusAfterTheObjectData)
{
    Pointer<SphereBoundingVolume> sphere = Sphere(Vector3(1, 2, -3), 0.5f);
    Stream stream(0, 64);
    ASSERT_EQ(sphere->Save(stream), 0);
    const uint8_t expected[] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xC0, 0x00, 0x00, 0x00, 0x3F,
    };
    // The 24 bytes are 8 of object data, 12 for the centre and 4 for the radius.
    ASSERT_EQ(stream.GetPosition(), sizeof(expected));
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected, sizeof(expected)), 0);

    // Save leaves the position at the end, and Load reads from the current position, so it has to
    // go back to the start.
    stream.SetPosition(0);
    Pointer<SphereBoundingVolume> loaded = new SphereBoundingVolume;
    ASSERT_EQ(loaded->Load(stream), 0);
    EXPECT_EQ(loaded->GetCenter(), Vector3(1, 2, -3));
    EXPECT_EQ(loaded->GetRadius(), 0.5f);

    // Cut inside the radius: one message for the whole group.
    Stream cut(sizeof(expected) - 2, 0);
    // The 22 bytes written hold the whole centre but only two of the radius's four bytes.
    cut.Write(expected, sizeof(expected) - 2);
    cut.SetPosition(0);
    QyxTest::ScopedLogCapture log;
    Pointer<SphereBoundingVolume> broken = new SphereBoundingVolume;
    EXPECT_EQ(broken->Load(cut), 1);
    char message[128];
    std::snprintf(message, sizeof(message), "Невозможно загрузить данные окружающего объёма. ID[%d] Имя[]",
                  static_cast<int>(broken->GetId()));
    EXPECT_TRUE(log->Contains(LOG_ERROR, message));
}
