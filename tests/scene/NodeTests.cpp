/*
 * Builds small scene graphs and checks how transforms pass down, how bounds pass up, when
 * controllers run, what culling does to the camera's plane mask, and which node records load. The
 * probe classes append to one shared event list as they are called, so a test checks call order by
 * comparing that list with a literal one. The record tests assemble their bytes field by field,
 * which pins the stored order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/Controller.h"
#include "scene/IntBuffer.h"
#include "scene/SceneNode.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Triangles.h"
#include "scene/Vector3Buffer.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// Lives outside the fixture, so entries would carry over from one test to the next if SetUp did
// not clear it.
std::vector<std::string> g_events;

// Leaf and group nodes that note their bound refreshes and draws.
class ProbeNode : public Node
{
public:
    explicit ProbeNode(const char* name) : Node(String(name)) {}
    // Logs without touching the bound, so a sphere set by hand stays as the test left it.
    void RefreshWorldBound() override { g_events.push_back(std::string("bound ") + m_name.GetText()); }
    void Draw(Renderer& renderer) override
    {
        // The mask has to be read during the draw, since CullAndDraw puts the old one back before
        // it returns. Without a camera it is logged as 0.
        Camera* camera = renderer.GetCamera();
        g_events.push_back(std::string("draw ") + m_name.GetText() + " mask "
                           + std::to_string(camera ? camera->GetPlaneMask() : 0));
    }
};

class ProbeGroup : public SceneNode
{
public:
    explicit ProbeGroup(const char* name) : SceneNode(String(name)) {}
    void RefreshWorldBound() override
    {
        g_events.push_back(std::string("bound ") + m_name.GetText());
        SceneNode::RefreshWorldBound();
    }
};

class CountingController : public Controller
{
public:
    // An update while inactive leaves no entry, so the size of times counts the active updates and
    // its values are the times passed in.
    void Update(double dt) override
    {
        if (m_active)
            times.push_back(dt);
    }
    std::vector<double> times;
};

Transform Translation(float x, float y, float z)
{
    // Passing all three parts leaves the identity flags false, even with a default rotation and
    // unit scale.
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

Vector3Buffer* Points(std::initializer_list<Vector3> points)
{
    // The array goes to the buffer and is not freed here. An empty list gives a count of 0.
    Vector3* data = new Vector3[points.size()];
    int32_t i = 0;
    for (const Vector3& p : points)
        data[i++] = p;
    return new Vector3Buffer(static_cast<int32_t>(points.size()), data);
}

class NodeTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        // Without this call the engine would not be started and renderer would stay null.
        QyxTest::SceneGraphTest::SetUp();
        g_events.clear();
    }
};

}

TEST_F(NodeTest, RootWorldTransformIsItsLocalOneFlagsIncluded)
{
    Pointer<Camera> root = new Camera();
    root->SetLocalTransform(Translation(1, 2, 3));
    root->UpdateSubtree(0.0, true);
    const Transform& world = root->GetWorldTransform();
    EXPECT_EQ(world.translation, Vector3(1, 2, 3));
    EXPECT_FALSE(world.isIdentity);
    // The rotation is a default one, yet the flag stays false: the root takes the local flags over
    // and does not work them out from the values.
    EXPECT_FALSE(world.isRotationIdentity);

    Pointer<Camera> plain = new Camera();
    plain->UpdateSubtree(0.0, true);
    EXPECT_TRUE(plain->GetWorldTransform().isIdentity);
}

TEST_F(NodeTest, TransformsFlowDownAndBoundsFlowUpInOneUpdate)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    SceneNode* middle = new SceneNode(String("middle"));
    Triangles* leaf = new Triangles(String("leaf"));
    ASSERT_EQ(root->SetChild(0, middle), 0);
    ASSERT_EQ(middle->SetChild(0, leaf), 0);
    root->SetLocalTransform(Translation(10, 0, 0));
    // The scale of 2 acts on what hangs below middle and not on its own offset, so y ends as 5 and
    // not 10.
    middle->SetLocalTransform(Transform(Vector3(0, 5, 0), Quaternion(), Vector3(2, 2, 2)));
    leaf->SetLocalTransform(Translation(0, 0, 3));
    leaf->SetVertices(Points({Vector3(0, 0, 0), Vector3(2, 0, 0)}));
    // Must follow SetVertices and precede the update. World centre x is then 1 * 2 + 10 = 12 and
    // the radius 1 * 2 = 2.
    leaf->RefreshModelBound();

    root->UpdateSubtree(0.0, true);

    // (0, 0, 3) scaled by 2 and moved by (10, 5, 0).
    EXPECT_EQ(leaf->GetWorldTransform().translation, Vector3(10, 5, 6));
    EXPECT_EQ(leaf->GetWorldTransform().scale, Vector3(2, 2, 2));
    // The model sphere (1, 0, 0) radius 1 in that frame, merged up unchanged.
    for (Node* node : {static_cast<Node*>(leaf), static_cast<Node*>(middle), static_cast<Node*>(root.Get())})
    {
        const SphereBoundingVolume* bound = static_cast<const SphereBoundingVolume*>(node->GetWorldBound());
        EXPECT_EQ(bound->GetCenter(), Vector3(12, 5, 6)) << node->GetName().GetText();
        EXPECT_FLOAT_EQ(bound->GetRadius(), 2.0f) << node->GetName().GetText();
    }
}

TEST_F(NodeTest, FrozenWorldTransformStaysWhileControllersStillRun)
{
    Pointer<Camera> node = new Camera();
    CountingController* controller = new CountingController;
    node->AttachController(controller);
    node->SetLocalTransform(Translation(1, 0, 0));
    node->SetWorldTransform(Translation(7, 7, 7));
    // An unfrozen root would take (1, 0, 0) from its local transform, so (7, 7, 7) survives
    // through this flag.
    node->SetUpdateWorldTransform(false);

    node->UpdateSubtree(0.25, true);

    EXPECT_EQ(node->GetWorldTransform().translation, Vector3(7, 7, 7));
    ASSERT_EQ(controller->times.size(), 1u);
    EXPECT_EQ(controller->times[0], 0.25);
}

TEST_F(NodeTest, InitiatorRefreshesEveryAncestorParentFirst)
{
    Pointer<ProbeGroup> root = new ProbeGroup("root");
    ProbeGroup* middle = new ProbeGroup("middle");
    ProbeNode* leaf = new ProbeNode("leaf");
    root->SetChild(0, middle);
    middle->SetChild(0, leaf);

    // False keeps the refresh to the leaf. The list was not cleared after SetChild, so attaching
    // children must log nothing either.
    leaf->UpdateSubtree(0.0, false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"bound leaf"}));

    g_events.clear();
    leaf->UpdateSubtree(0.0, true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"bound leaf", "bound middle", "bound root"}));

    // From the root, children are refreshed before their parents.
    g_events.clear();
    // Only the node the update starts from walks upwards. If the flag were handed down, middle and
    // root would appear more than once.
    root->UpdateSubtree(0.0, true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"bound leaf", "bound middle", "bound root"}));
}

TEST_F(NodeTest, CullAndDrawPutsThePlaneMaskBack)
{
    Pointer<Camera> camera = new Camera();
    camera->UpdateSubtree(0.0, true);
    renderer->SetCamera(camera);

    // In front of the camera, well inside every plane: drawn with the near, far and side
    // bits cleared for its subtree.
    Pointer<ProbeNode> inside = new ProbeNode("inside");
    static_cast<SphereBoundingVolume*>(inside->GetWorldBound())->SetCentre(Vector3(0, 0, 50));
    static_cast<SphereBoundingVolume*>(inside->GetWorldBound())->SetRadius(1);
    // Behind the camera: culled by the near plane.
    Pointer<ProbeNode> behind = new ProbeNode("behind");
    static_cast<SphereBoundingVolume*>(behind->GetWorldBound())->SetCentre(Vector3(0, 0, -50));
    static_cast<SphereBoundingVolume*>(behind->GetWorldBound())->SetRadius(1);

    inside->CullAndDraw(*renderer);
    EXPECT_EQ(camera->GetPlaneMask(), -1);
    behind->CullAndDraw(*renderer);
    EXPECT_EQ(camera->GetPlaneMask(), -1);
    inside->CullAndDraw(*renderer);

    // -1 & ~63 is -64: the six lowest bits are off. The culled node adds no entry, and the equal
    // second mask shows that neither earlier call left a change behind.
    EXPECT_EQ(g_events, (std::vector<std::string>{"draw inside mask " + std::to_string(-1 & ~63),
                                                  "draw inside mask " + std::to_string(-1 & ~63)}));
}

TEST_F(NodeTest, AxesAreTheColumnsOfTheWorldRotation)
{
    Pointer<Camera> node = new Camera();
    // A quarter turn about y.
    node->SetLocalTransform(Transform(Vector3(), Quaternion(0, 0.70710678f, 0, 0.70710678f), Vector3(1, 1, 1)));
    node->UpdateWorldTransform();
    // The turn sends x (1, 0, 0) to (0, 0, -1) and z (0, 0, 1) to (1, 0, 0), while y stays.
    Vector3 right = node->GetWorldRight();
    Vector3 up = node->GetWorldUp();
    Vector3 direction = node->GetWorldDirection();
    EXPECT_NEAR(right.x, 0, 1e-6);
    EXPECT_NEAR(right.z, -1, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    EXPECT_NEAR(direction.x, 1, 1e-6);
    EXPECT_NEAR(direction.z, 0, 1e-6);
}

TEST_F(NodeTest, NodeRecordMatchesGoldenBytes)
{
    Pointer<Camera> camera = new Camera(String("cam"));
    camera->SetLocalTransform(Transform(Vector3(1, 2, 3), Quaternion(0, 0, 0, 1), Vector3(4, 5, 6)));
    camera->SetUpdateWorldBound(false);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(camera), 0);

    // The constructor takes translation, rotation, scale, but the record holds scale first and
    // translation last. Distinct values expose a swap.
    const float transform[10] = {4, 5, 6, 0, 0, 0, 1, 1, 2, 3};
    Bytes expected;
    expected.NewObject(camera->GetId(), "Qyx.Camera", "cam").NodeRecord(-1, transform, 0, false);
    expected.F32(0.7853982f).F32(0.1f).F32(10000.0f);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);
}

TEST_F(NodeTest, AnyStoredBoundKindLoadsAsASphereAndARootHasNoParent)
{
    Bytes bytes;
    // Kind 7 differs from the 0 a camera writes, yet a sphere still results; parent link -1 loads
    // as null.
    bytes.NewObject(40, "Qyx.Camera", "c").NodeRecord(-1, QyxTest::IDENTITY_RECORD, 7, true);
    bytes.F32(1).F32(2).F32(3);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    Object* object = nullptr;
    ASSERT_EQ(stream->ReadObject(object), 0);
    Pointer<Camera> camera = static_cast<Camera*>(object);
    EXPECT_EQ(camera->GetParent(), nullptr);
    ASSERT_NE(camera->GetWorldBound(), nullptr);
    EXPECT_TRUE(camera->GetWorldBound()->IsOfType(SphereBoundingVolume::TYPE));
    // The stream's transform reader clears the identity flags.
    EXPECT_FALSE(camera->GetLocalTransform().isIdentity);
}

TEST_F(NodeTest, ParentLinkToItselfOrOfAnotherClassIsRefused)
{
    QyxTest::ScopedLogCapture log;
    // A node naming itself as its parent would make every upward walk loop.
    Bytes self;
    self.NewObject(40, "Qyx.Camera", "c").NodeRecord(40, QyxTest::IDENTITY_RECORD);
    self.F32(1).F32(2).F32(3);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(self.data));
    Object* object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить родителя. ID["));

    // A buffer is no node.
    Bytes buffer;
    // The parent link introduces object 41 on the spot, so its whole record comes before the
    // transform. NodeRecord cannot be used here, as it writes a bare id.
    buffer.NewObject(40, "Qyx.Camera", "c").NewObject(41, "Qyx.IntBuffer", "").I32(0);
    for (int i = 0; i < 10; ++i)
        buffer.F32(QyxTest::IDENTITY_RECORD[i]);
    // The remaining fields are complete, which leaves the parent's class as the reason for the
    // refusal.
    buffer.I32(0).U8(1).F32(1).F32(2).F32(3);
    stream.reset(QyxTest::ReadStream(buffer.data));
    object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_EQ(object, nullptr);
}

TEST_F(NodeTest, LoadStopsAtTheFirstMissingField)
{
    QyxTest::ScopedLogCapture log;
    Bytes bytes;
    // Two of the ten transform floats are present, so reading fails there and the bound kind is
    // not reached.
    bytes.NewObject(40, "Qyx.Camera", "short").I32(-1).F32(1).F32(1);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    Object* object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить локальную трансформацию. ID["));
    EXPECT_FALSE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить тип окружающего объёма"));
}

TEST_F(NodeTest, FindAndCollectReachTheWorldBound)
{
    Pointer<Camera> camera = new Camera(String("cam"));
    camera->GetWorldBound()->SetName(String("bound"));
    EXPECT_EQ(camera->FindObjectByName(String("cam")), camera.Get());
    EXPECT_EQ(camera->FindObjectByName(String("bound")), camera->GetWorldBound());
    EXPECT_EQ(camera->FindObjectByName(String("none")), nullptr);
    ObjectArray found(4, 4);
    // Asking for the base type also finds the sphere, a derived type; the camera itself is not
    // collected.
    camera->CollectObjectsOfType(&BoundingVolume::TYPE, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], camera->GetWorldBound());
}
