// Scene graphs that hold themselves alive through links back up: released whole, whether
// loaded, refused half-way, or built by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/LinkVisitor.h"
#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/TargetCameraController.h"
#include "scene/TargetLightController.h"
#include "scene/Triangles.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaterScene.h"

using namespace Qyx;

namespace
{

// Adds nothing to the base fixture but gives these tests a suite name of their own.
class GraphReleaseTest : public QyxTest::SceneGraphTest
{
};

// A mesh whose effect counts itself in TestGeometryEffect::live.
Triangles* Witnessed(const char* name)
{
    // The new mesh comes back as a bare pointer; callers attach it to a node at once, and that
    // node then holds it. The effect lives as long as the mesh does, so the live count shows
    // whether a mesh has leaked.
    Triangles* mesh = new Triangles(String(name));
    mesh->SetEffect(new TestGeometryEffect());
    return mesh;
}

// A named way to build one cyclic graph. A fresh graph is made at each call, so a test may take
// apart what it gets.
struct Case
{
    const char* what;
    std::function<SceneNode*()> build;
};

// The order matters: the last test takes entry 1 and relies on the group being the root's first
// child, with the mesh as the group's first child.
std::vector<Case> Cycles()
{
    return {
        {"a camera aimed at itself",
         [] {
             SceneNode* root = new SceneNode(String("root"));
             root->AttachChild(Witnessed("mesh"));
             Camera* camera = new Camera(String("camera"));
             root->AttachChild(camera);
             TargetCameraController* aim = new TargetCameraController(String("aim"));
             // The camera holds the controller and the controller points back at the camera, a
             // loop of two objects.
             aim->SetTarget(camera);
             camera->AttachController(aim);
             // Held by a camera of its own: the camera holds the mesh's group below.
             SceneNode* group = new SceneNode(String("group"));
             group->AttachChild(Witnessed("inner"));
             TargetCameraController* back = new TargetCameraController(String("back"));
             // The same short loop, but with a mesh hanging below it: if the group is not freed,
             // "inner" stays in the live count.
             back->SetTarget(group);
             group->AttachController(back);
             root->AttachChild(group);
             return root;
         }},
        {"a light aimed at its ancestor",
         [] {
             SceneNode* root = new SceneNode(String("root"));
             SceneNode* group = new SceneNode(String("group"));
             root->AttachChild(group);
             group->AttachChild(Witnessed("mesh"));
             Light* light = new Light(Light::SPOT, String("light"));
             group->AttachChild(light);
             TargetLightController* aim = new TargetLightController(String("aim"));
             // A longer loop: group to light, light to controller, controller back to group.
             aim->SetTarget(group);
             light->AttachController(aim);
             return root;
         }},
        {"a skinned mesh under one of its own bones",
         [] {
             SceneNode* root = new SceneNode(String("root"));
             SceneNode* bone = new SceneNode(String("bone"));
             root->AttachChild(bone);
             Triangles* mesh = Witnessed("mesh");
             bone->AttachChild(mesh);
             SkinController* skin = new SkinController(String("skin"));
             // The skin refers to the mesh's direct parent and then to the root, so two loops of
             // different length run through the same controller.
             skin->AppendBone(bone, Transform());
             skin->AppendBone(root, Transform());
             mesh->AttachController(skin);
             return root;
         }},
        {"a water node named by its own reflection controller, under a shadow-map effect",
         [] {
             QyxTest::WaterScene scene;
             // Held through the loop: the reflection draws it.
             Triangles* mesh = Witnessed("reflected");
             scene.root->AttachChild(mesh);
             scene.reflection->AddUnique(mesh);
             return scene.root;
         }}
    };
}

}

TEST_F(GraphReleaseTest, LoadedCyclesGoWithTheirScene)
{
    for (const Case& c : Cycles())
    {
        SCOPED_TRACE(c.what);
        // The counter is shared by the whole program, so the checks compare with its value at the
        // start and not with zero.
        int32_t before = TestGeometryEffect::live;
        {
            Pointer<SceneNode> original = c.build();
            Pointer<Object> loaded = QyxTest::RoundTrip(original);
            ASSERT_TRUE(loaded);
            // Shows that the counter moves at all; without this the final comparison could pass
            // with no effect ever made.
            EXPECT_GT(TestGeometryEffect::live, before);
            // Dropping the two pointers would not be enough, as the loops keep their own members
            // alive. The copy and the original are separate graphs, and each needs its own
            // release.
            ReleaseObjectGraph(loaded);
            ReleaseObjectGraph(original);
        }
        EXPECT_EQ(TestGeometryEffect::live, before);
    }
}

TEST_F(GraphReleaseTest, ACycleInAGraphThatFailsToLoadIsReleased)
{
    for (const Case& c : Cycles())
    {
        SCOPED_TRACE(c.what);
        int32_t before = TestGeometryEffect::live;
        {
            Pointer<SceneNode> original = c.build();
            Stream out(0, 1024);
            ASSERT_EQ(out.WriteObject(original), 0);
            ReleaseObjectGraph(original);
            original = nullptr;
            // The original must be gone before the read, so that a surplus found at the end can
            // only come from the half-loaded graph.
            ASSERT_EQ(TestGeometryEffect::live, before);
            // The last bytes missing: the whole graph is read but for its end.
            std::vector<uint8_t> bytes = QyxTest::Written(out);
            bytes.pop_back();
            std::unique_ptr<Stream> in(QyxTest::ReadStream(bytes));
            Object* object = nullptr;
            EXPECT_NE(in->ReadObject(object), 0);
            // The caller gets no object and so has nothing to release: the failed read itself has
            // to break the loops.
            EXPECT_EQ(object, nullptr);
        }
        EXPECT_EQ(TestGeometryEffect::live, before);
    }
}

TEST_F(GraphReleaseTest, ReleasingAGraphLeavesWhatOthersHoldAliveButUnlinked)
{
    int32_t before = TestGeometryEffect::live;
    Pointer<SceneNode> root = Cycles()[1].build();
    // This second reference keeps the group alive when the root's graph is released.
    Pointer<Node> group = static_cast<SceneNode*>(root.Get())->GetChild(0);
    ReleaseObjectGraph(root);
    root = nullptr;
    ASSERT_NE(group->GetName().GetLength(), 0);
    EXPECT_EQ(group->GetParent(), nullptr);
    EXPECT_EQ(static_cast<SceneNode*>(group.Get())->GetChild(0), nullptr);
    // The mesh went although its former parent still lives. Starting from 0, the build makes the
    // count 1 and the release brings it back to 0.
    EXPECT_EQ(TestGeometryEffect::live, before);
}
