#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/Stream.h"
#include "core/Vector2.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "scene/SphereBoundingVolume.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

class CameraTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        camera = new Camera();
        camera->UpdateSubtree(0.0, true);
    }
    void TearDown() override
    {
        camera = nullptr;
        QyxTest::SceneGraphTest::TearDown();
    }

    Pointer<SphereBoundingVolume> Sphere(float x, float y, float z, float radius)
    {
        Pointer<SphereBoundingVolume> sphere = new SphereBoundingVolume();
        sphere->SetCentre(Vector3(x, y, z));
        sphere->SetRadius(radius);
        return sphere;
    }

    Pointer<Camera> camera;
};

// Values worked out by hand for the default camera on a 640 x 480 viewport.
const float C = 2.4142135f;          // 1 / tan(pi / 8)
const float A = 1.8106601f;          // C / (640 / 480)
const float Q = 1.00001f;            // 10000 / 9999.9
// With element [3][3] at 1 the divide is by z + 1: the side planes meet at z = -1, and depth
// 1 lies at z = (f - n + f n) / n rather than at the far distance.
const float FAR_PLANE_Z = 109999.0f;

}

TEST_F(CameraTest, ProjectionOfTheDefaultCamera)
{
    const Matrix4& p = camera->GetProjection();
    EXPECT_NEAR(p(0, 0), A, 1e-6);
    EXPECT_NEAR(p(1, 1), C, 1e-6);
    EXPECT_NEAR(p(2, 2), Q, 1e-6);
    EXPECT_EQ(p(2, 3), 1.0f);
    EXPECT_EQ(p(3, 0), 0.0f);
    EXPECT_EQ(p(3, 1), 0.0f);
    EXPECT_NEAR(p(3, 2), -0.100001f, 1e-7);
    EXPECT_EQ(p(3, 3), 1.0f);
    EXPECT_EQ(p(0, 1), 0.0f);
    EXPECT_EQ(p(2, 0), 0.0f);
}

TEST_F(CameraTest, ViewMatrixTakesTheWorldAxesAndPosition)
{
    // A quarter turn about y: right (0, 0, -1), up (0, 1, 0), direction (1, 0, 0).
    camera->SetLocalTransform(Transform(Vector3(1, 2, 3), Quaternion(0, 0.70710678f, 0, 0.70710678f), Vector3(5, 5, 5)));
    camera->UpdateSubtree(0.0, true);
    const Matrix4& v = camera->GetView();
    const float expected[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -1, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(v.m[i], expected[i], 1e-6) << i;
    // The product is view then projection.
    Matrix4 product = camera->GetView() * camera->GetProjection();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera->GetViewProjection().m[i], product.m[i]);
}

TEST_F(CameraTest, FrustumPlanesPointIntoTheViewVolume)
{
    float side = std::sqrt(A * A + 1.0f);
    float vertical = std::sqrt(C * C + 1.0f);
    struct Expected
    {
        int32_t plane;
        Vector3 normal;
        float constant;
        float tolerance;
    };
    const Expected table[] = {
        {Camera::PLANE_NEAR, Vector3(0, 0, 1), 0.1f, 1e-4f},
        // Depth changes by about 1e-10 per unit out there: single precision places the
        // plane to within a few hundred units.
        {Camera::PLANE_FAR, Vector3(0, 0, -1), -FAR_PLANE_Z, 1000.0f},
        {Camera::PLANE_LEFT, Vector3(A / side, 0, 1 / side), -1 / side, 1e-4f},
        {Camera::PLANE_RIGHT, Vector3(-A / side, 0, 1 / side), -1 / side, 1e-4f},
        {Camera::PLANE_TOP, Vector3(0, -C / vertical, 1 / vertical), -1 / vertical, 1e-4f},
        {Camera::PLANE_BOTTOM, Vector3(0, C / vertical, 1 / vertical), -1 / vertical, 1e-4f},
    };
    for (const Expected& e : table)
    {
        const Plane& plane = camera->GetFrustumPlane(e.plane);
        EXPECT_NEAR(plane.normal.x, e.normal.x, 1e-4) << e.plane;
        EXPECT_NEAR(plane.normal.y, e.normal.y, 1e-4) << e.plane;
        EXPECT_NEAR(plane.normal.z, e.normal.z, 1e-4) << e.plane;
        EXPECT_NEAR(plane.constant, e.constant, e.tolerance) << e.plane;
    }
}

TEST_F(CameraTest, CullingNarrowsTheMask)
{
    // Wholly beyond the depth-1 plane.
    camera->SetPlaneMask(-1);
    EXPECT_TRUE(camera->IsCulled(Sphere(0, 0, 200000, 1)));

    // Past the far distance but inside the depth-1 plane: drawn.
    camera->SetPlaneMask(-1);
    EXPECT_FALSE(camera->IsCulled(Sphere(0, 0, 50000, 1)));

    // On the left plane at z = 10 and inside the other five: only bit 8 is left.
    camera->SetPlaneMask(-1);
    EXPECT_FALSE(camera->IsCulled(Sphere(-11.0f / A, 0, 10, 1)));
    EXPECT_EQ(camera->GetPlaneMask() & 63, 8);

    // Planes already cleared are not tested again.
    camera->SetPlaneMask(0);
    EXPECT_FALSE(camera->IsCulled(Sphere(0, 0, -500, 1)));
    EXPECT_EQ(camera->GetPlaneMask(), 0);

    // Behind the camera: the near plane culls it.
    camera->SetPlaneMask(-1);
    EXPECT_TRUE(camera->IsCulled(Sphere(0, 0, -5, 1)));
}

TEST_F(CameraTest, ViewportWithoutHeightGivesASquareAspect)
{
    renderer->SetViewport(Vector2(0, 0), Vector2(640, 0));
    camera->UpdateMatrices();
    const Matrix4& p = camera->GetProjection();
    EXPECT_TRUE(std::isfinite(p(0, 0)));
    EXPECT_NEAR(p(0, 0), C, 1e-6);
    for (int i = 0; i < Camera::PLANE_COUNT; ++i)
        EXPECT_TRUE(std::isfinite(camera->GetFrustumPlane(i).constant)) << i;
}

TEST_F(CameraTest, SavedFieldsComeBackBitForBitAndMatricesAfterTheNextUpdate)
{
    camera->SetFieldOfView(1.2345678f);
    camera->SetNearDistance(0.015625f);
    camera->SetFarDistance(123.456f);
    Pointer<Object> loaded = QyxTest::RoundTrip(camera);
    ASSERT_TRUE(loaded);
    Camera* copy = static_cast<Camera*>(loaded.Get());
    EXPECT_EQ(copy->GetFieldOfView(), 1.2345678f);
    EXPECT_EQ(copy->GetNearDistance(), 0.015625f);
    EXPECT_EQ(copy->GetFarDistance(), 123.456f);
    EXPECT_EQ(copy->GetProjection().m[0], 1.0f);
    copy->UpdateSubtree(0.0, true);
    EXPECT_NE(copy->GetProjection().m[0], 1.0f);
}

TEST_F(CameraTest, ShortRecordIsOneLoggedError)
{
    QyxTest::ScopedLogCapture log;
    Bytes bytes;
    bytes.NewObject(9, "Qyx.Camera", "c").NodeRecord(-1, QyxTest::IDENTITY_RECORD).F32(1);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    Object* object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить данные камеры. ID["));
}

TEST_F(CameraTest, SetCameraTestsEveryPlaneAgain)
{
    camera->SetPlaneMask(3);
    renderer->SetCamera(camera);
    EXPECT_EQ(renderer->GetCamera(), camera.Get());
    EXPECT_EQ(camera->GetPlaneMask(), -1);
    // The renderer holds a reference of its own.
    Camera* raw = camera;
    int32_t references = raw->GetReferences();
    renderer->SetCamera(nullptr);
    EXPECT_EQ(raw->GetReferences(), references - 1);
}

TEST_F(CameraTest, FrameStartMakesACameraWhenNoneIsCurrentAndKeepsIt)
{
    ASSERT_EQ(renderer->GetCamera(), nullptr);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    Camera* made = renderer->GetCamera();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), String(""));
    // Updated with time 0: its matrices are current.
    EXPECT_NEAR(made->GetProjection()(0, 0), A, 1e-6);
    EXPECT_EQ(made->GetPlaneMask(), -1);
    renderer->EndFrame();
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(renderer->GetCamera(), made);
    renderer->EndFrame();
}

TEST_F(CameraTest, FrameStartUpdatesTheCurrentCameraAndItsParentsBounds)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    root->SetChild(0, camera);
    camera->SetLocalTransform(Transform(Vector3(0, 0, 5), Quaternion(), Vector3(1, 1, 1)));
    renderer->SetCamera(camera);
    camera->SetPlaneMask(0);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(camera->GetWorldTransform().translation, Vector3(0, 0, 5));
    EXPECT_EQ(camera->GetPlaneMask(), -1);
    EXPECT_NEAR(camera->GetFrustumPlane(Camera::PLANE_NEAR).constant, 5.1f, 1e-4);
    // A camera's bound is the zero sphere at the origin, merged into its parent's.
    const SphereBoundingVolume* bound = static_cast<const SphereBoundingVolume*>(root->GetWorldBound());
    EXPECT_EQ(bound->GetCenter(), Vector3(0, 0, 0));
    EXPECT_EQ(bound->GetRadius(), 0.0f);
    renderer->EndFrame();
}
