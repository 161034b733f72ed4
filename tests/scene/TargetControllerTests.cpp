/*
 * Checks the controllers that turn a camera or a light towards a target node. A test attaches a
 * controller to its node, gives it a target whose world position is already up to date, runs the
 * node's update and compares the world axes that result. Further tests cover the cases in which
 * the rotation must stay as it was, then the saved record with its link to the target and the
 * errors logged for a bad link.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/TargetCameraController.h"
#include "scene/TargetLightController.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// Sine and cosine of 45 degrees. The quaternion (0, HALF, 0, HALF) is therefore a quarter turn
// about Y.
const float HALF = 0.70710678f;

class TargetControllerTest : public QyxTest::SceneGraphTest
{
protected:
    static Transform At(float x, float y, float z)
    {
        return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
    }

    // A target node at a world position (a root, so world = local after its update).
    static Pointer<Camera> TargetAt(float x, float y, float z)
    {
        // A camera serves as the target, since the controllers hold theirs as a plain node. Its
        // update has to run before anything aims at it, because the aim uses the world position.
        Pointer<Camera> target = new Camera(String("target"));
        target->SetLocalTransform(At(x, y, z));
        target->UpdateSubtree(0.0, true);
        return target;
    }

    static void ExpectVector(const Vector3& v, float x, float y, float z)
    {
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    }
};

}

TEST_F(TargetControllerTest, TheCameraTurnsTowardsItsTarget)
{
    const struct
    {
        // The camera stands at the origin, so this is also the line of sight. Its length does not
        // show in the expected unit axes.
        Vector3 target;
        // Right is up crossed with direction. For the target on +X that is (0, 1, 0) x (1, 0, 0) =
        // (0, 0, -1).
        Vector3 right, up, direction;
    } cases[] = {
        {Vector3(0, 0, 10), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
        {Vector3(10, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0)},
        {Vector3(0, 0, -3), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1)},
        // Down 45 degrees towards -Z: right stays level, up tilts forward.
        {Vector3(0, -5, -5), Vector3(-1, 0, 0), Vector3(0, HALF, -HALF), Vector3(0, -HALF, -HALF)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        Pointer<Camera> target = TargetAt(c.target.x, c.target.y, c.target.z);
        Pointer<Camera> camera = new Camera(String("eye"));
        Pointer<TargetCameraController> aim = new TargetCameraController;
        aim->SetTarget(target);
        camera->AttachController(aim);
        // One update both aims the camera and carries the result into its world axes and view.
        camera->UpdateSubtree(0.016, true);

        ExpectVector(camera->GetWorldRight(), c.right.x, c.right.y, c.right.z);
        ExpectVector(camera->GetWorldUp(), c.up.x, c.up.y, c.up.z);
        ExpectVector(camera->GetWorldDirection(), c.direction.x, c.direction.y, c.direction.z);
        // Holds even for the target straight ahead, where the rotation itself is the identity:
        // aiming clears the flags whatever the angle.
        EXPECT_FALSE(camera->GetLocalTransform().isRotationIdentity);
        EXPECT_FALSE(camera->GetWorldTransform().isIdentity);
        // Off after aiming, while a camera whose controller has no target keeps it on, as a later
        // test checks.
        EXPECT_FALSE(camera->GetUpdateWorldTransform());
        // The view matrix of the same update already looks along the new direction.
        const Matrix4& view = camera->GetView();
        // The third column of the view matrix holds the direction.
        EXPECT_NEAR(view(0, 2), c.direction.x, 1e-5f);
        EXPECT_NEAR(view(1, 2), c.direction.y, 1e-5f);
        EXPECT_NEAR(view(2, 2), c.direction.z, 1e-5f);
    }
}

TEST_F(TargetControllerTest, StraightAheadIsTheIdentityRotation)
{
    Pointer<Camera> target = TargetAt(0, 0, 10);
    Pointer<Camera> camera = new Camera;
    Pointer<TargetCameraController> aim = new TargetCameraController;
    aim->SetTarget(target);
    camera->AttachController(aim);
    camera->UpdateSubtree(0.0, true);
    const Quaternion& q = camera->GetWorldTransform().rotation;
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    // The same rotation could also be written with every sign turned, and w near +1 settles which
    // of the two is meant.
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
}

TEST_F(TargetControllerTest, UnderARotatedParentTheAimAloneIsTheWorldRotation)
{
    // The parent turns a quarter about Y and sits at (5, 0, 0); the camera stands 2 along the
    // parent's Z, which the turn carries to a world axis.
    Pointer<SceneNode> parent = new SceneNode(String("rig"));
    const Transform rig(Vector3(5, 0, 0), Quaternion(0, HALF, 0, HALF), Vector3(1, 1, 1));
    parent->SetLocalTransform(rig);
    Pointer<Camera> camera = new Camera(String("eye"));
    camera->SetLocalTransform(At(0, 0, 2));
    ASSERT_EQ(parent->AttachChild(camera), 0);
    const Vector3 eye = rig.ApplyWithTranslation(Vector3(0, 0, 2));
    // The quarter turn carries the parent's Z to world X, so the eye lies 2 away from the parent's
    // x = 5, at 7 or 3. The sign is left to the transform.
    ASSERT_NEAR(std::fabs(eye.x - 5.0f), 2.0f, 1e-5f);
    // Straight along +Z from the eye. If the parent's turn were added to the aim, the camera would
    // look along X instead.
    Pointer<Camera> target = TargetAt(eye.x, 0, 10);
    Pointer<TargetCameraController> aim = new TargetCameraController;
    aim->SetTarget(target);
    camera->AttachController(aim);

    parent->UpdateSubtree(0.016, true);
    ExpectVector(camera->GetWorldTranslation(), eye.x, eye.y, eye.z);
    ExpectVector(camera->GetWorldDirection(), 0, 0, 1);
    ExpectVector(camera->GetWorldRight(), 1, 0, 0);
}

TEST_F(TargetControllerTest, TheSecondUpdateOfAFrameAimsAtWhereTheTargetIsNow)
{
    Pointer<Camera> target = TargetAt(0, 0, 10);
    Pointer<Camera> camera = new Camera;
    Pointer<TargetCameraController> aim = new TargetCameraController;
    aim->SetTarget(target);
    camera->AttachController(aim);
    camera->UpdateSubtree(0.016, true);

    target->SetLocalTransform(At(10, 0, 0));
    // The target is a root of its own, so its world position moves with this update, which has to
    // come before the camera's. The camera's step of 0 seconds still aims.
    target->UpdateSubtree(0.0, true);
    camera->UpdateSubtree(0.0, true);
    ExpectVector(camera->GetWorldDirection(), 1, 0, 0);
}

TEST_F(TargetControllerTest, WithoutATargetOrOfAnotherClassNothingTurns)
{
    Pointer<Camera> target = TargetAt(10, 0, 0);
    const Quaternion start(0, HALF, 0, HALF);

    Pointer<Camera> camera = new Camera;
    camera->SetLocalTransform(Transform(Vector3(0, 0, 0), start, Vector3(1, 1, 1)));
    Pointer<TargetCameraController> none = new TargetCameraController;
    camera->AttachController(none);
    camera->UpdateSubtree(0.016, true);
    EXPECT_EQ(camera->GetLocalTransform().rotation.y, start.y);
    EXPECT_TRUE(camera->GetUpdateWorldTransform());

    // A camera controller on a light, a light controller on a camera.
    Pointer<Light> light = new Light(Light::SPOT, String("lamp"));
    Pointer<TargetCameraController> wrongForLight = new TargetCameraController;
    wrongForLight->SetTarget(target);
    light->AttachController(wrongForLight);
    light->UpdateSubtree(0.016, true);
    // Still the direction of an unturned node, though the target lies on +X.
    ExpectVector(light->GetWorldDirection(), 0, 0, 1);

    Pointer<TargetLightController> wrongForCamera = new TargetLightController;
    wrongForCamera->SetTarget(target);
    Pointer<Camera> other = new Camera;
    other->AttachController(wrongForCamera);
    other->UpdateSubtree(0.016, true);
    ExpectVector(other->GetWorldDirection(), 0, 0, 1);

    // An inactive controller does nothing either.
    none->SetTarget(target);
    none->SetActive(false);
    camera->UpdateSubtree(0.016, true);
    EXPECT_EQ(camera->GetLocalTransform().rotation.y, start.y);
}

TEST_F(TargetControllerTest, ATargetStraightAboveKeepsTheRotationItHad)
{
    Pointer<Camera> target = TargetAt(10, 0, 0);
    Pointer<Camera> camera = new Camera;
    Pointer<TargetCameraController> aim = new TargetCameraController;
    aim->SetTarget(target);
    camera->AttachController(aim);
    // Aims along +X first, so that keeping this rotation can be told from falling back to the
    // identity.
    camera->UpdateSubtree(0.016, true);

    // Above, below and on the camera itself. Up crossed with the line of sight is zero in all
    // three, so no right axis can be formed and the last rotation stays.
    for (const Vector3& where : {Vector3(0, 8, 0), Vector3(0, -3, 0), Vector3(0, 0, 0)})
    {
        target->SetLocalTransform(At(where.x, where.y, where.z));
        target->UpdateSubtree(0.0, true);
        camera->UpdateSubtree(0.016, true);
        ExpectVector(camera->GetWorldDirection(), 1, 0, 0);
        ExpectVector(camera->GetWorldUp(), 0, 1, 0);
    }
}

TEST_F(TargetControllerTest, ALightShinesAtItsTarget)
{
    Pointer<Camera> target = TargetAt(0, 0, 0);
    Pointer<Light> light = new Light(Light::DIRECTIONAL, String("sun"));
    light->SetLocalTransform(At(-4, 0, 0));
    Pointer<TargetLightController> aim = new TargetLightController;
    aim->SetTarget(target);
    light->AttachController(aim);
    light->UpdateSubtree(0.016, true);
    // From (-4, 0, 0) to the origin the way is +X. The light turns but stays where it is.
    ExpectVector(light->GetDeviceDirection(), 1, 0, 0);
    ExpectVector(light->GetWorldTranslation(), -4, 0, 0);
}

TEST_F(TargetControllerTest, TheRecordIsTheControllerPartAndTheTargetLink)
{
    Pointer<Camera> target = new Camera(String("t"));
    Pointer<TargetCameraController> aim = new TargetCameraController(String("aim"));
    aim->SetActive(false);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(aim), 0);
    Bytes expected;
    // The 0 is the cleared active flag, the -1 a link without a target.
    expected.NewObject(aim->GetId(), "Qyx.TargetCameraController", "aim").U8(0).I32(-1);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    // Saved with a target and read back, for both classes.
    aim->SetTarget(target);
    Pointer<Object> copy = QyxTest::RoundTrip(aim);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->IsOfType(TargetCameraController::TYPE));
    Node* loadedTarget = static_cast<TargetCameraController*>(copy.Get())->GetTarget();
    ASSERT_NE(loadedTarget, nullptr);
    // The loaded target is a new object, so it is recognised by its name.
    EXPECT_EQ(std::string(loadedTarget->GetName().GetText()), "t");

    Pointer<TargetLightController> lamp = new TargetLightController(String("lamp"));
    lamp->SetTarget(target);
    copy = QyxTest::RoundTrip(lamp);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->IsOfType(TargetLightController::TYPE));
    EXPECT_NE(static_cast<TargetLightController*>(copy.Get())->GetTarget(), nullptr);
}

TEST_F(TargetControllerTest, ATargetLinkThatIsNoNodeOrCutShortFailsTheLoad)
{
    const struct
    {
        const char* type;
        const char* message;
    } classes[] = {
        {"Qyx.TargetCameraController", "Невозможно загрузить цель камеры. ID["},
        {"Qyx.TargetLightController", "Невозможно загрузить цель источника света. ID["},
    };
    for (const auto& c : classes)
    {
        SCOPED_TRACE(c.type);
        // The target link introduces another controller, which is no node.
        Bytes wrong;
        // The linked controller's own record is complete, so the load fails on its class and not
        // on missing bytes.
        wrong.NewObject(5, c.type, "aim").U8(1).NewObject(6, c.type, "other").U8(1).I32(-1);
        Bytes cut;
        // Ends one byte into the link.
        cut.NewObject(5, c.type, "aim").U8(1).U8(0);
        for (const Bytes* bytes : {&wrong, &cut})
        {
            QyxTest::ScopedLogCapture log;
            std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes->data));
            Object* object = nullptr;
            // Either record makes the load return an error and log the message of its own class.
            // The exact code is left open.
            EXPECT_NE(stream->ReadObject(object), 0);
            EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message));
        }
    }
}
