/*
 * Checks how a scene node holds children and effects, updates and draws them, works out its bound,
 * and goes through a stream and back. Trees are built by hand or read from bytes laid out field by
 * field, then judged by getters, by the calls the recording renderer kept, by captured log lines
 * or by a text of the tree. The layout relied on is the object's link, class, name and
 * controllers, then the node part, effect count and effects, child count, growth step and one link
 * per slot. A record stands in full where its object is first named and as a bare id afterwards,
 * with -1 for null, so the tests nest records inside one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "core/LinkVisitor.h"
#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/IntBuffer.h"
#include "scene/Light.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "scene/SceneNode.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/TargetCameraController.h"
#include "scene/Triangles.h"
#include "scene/Vector3Buffer.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// The base class starts the engine and installs the recorder before each test and takes both down
// after it, so calls recorded in one test do not count in the next. The helpers here build
// drawable children, read a tree from raw bytes and list effects by name.
class SceneNodeTest : public QyxTest::SceneGraphTest
{
protected:
    // A drawable triangle with one vertex, whose effect queues it when sorted is set.
    Triangles* Geometry(const char* name, bool sorted = false)
    {
        // The node is returned as a bare pointer with no reference kept here. The caller has to
        // put it in a slot or a Pointer, which then keeps it alive.
        Triangles* node = new Triangles(String(name));
        node->SetVertices(new Vector3Buffer(1, nullptr));
        // All three indices are 0 because the buffer above has a single vertex, so 0 is the one
        // index in range.
        node->SetIndices(new IntBuffer(3, new int32_t[3]{0, 0, 0}));
        TestGeometryEffect* effect = new TestGeometryEffect();
        // A sorted effect makes the draw wait in the renderer's sorted queue, so the node shows up
        // under DrawIndexed after a flush and not before.
        effect->SetSorted(sorted);
        node->SetEffect(effect);
        return node;
    }

    // Reads one object from the bytes and hands back the result code through the optional pointer.
    // On failure the returned Pointer is null, which the tests for damaged input check together
    // with the code.
    Pointer<SceneNode> Load(const std::vector<uint8_t>& bytes, int* result = nullptr)
    {
        std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes));
        Object* object = nullptr;
        int loaded = stream->ReadObject(object);
        if (result)
            *result = loaded;
        // The returned Pointer is built before the stream is destroyed at the end of this scope,
        // so the tree has an owner by the time the stream goes. The cast is unchecked: call this
        // for bytes whose root is a SceneNode or whose load fails.
        return static_cast<SceneNode*>(object);
    }

    // Index 0 is the head of the list. Attaching puts an effect at the head, so for effects
    // attached by hand the newest name comes first.
    std::vector<std::string> EffectNames(const SceneNode* node)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < node->GetEffectCount(); ++i)
            names.push_back(node->GetEffect(i)->GetName().GetText());
        return names;
    }
};

}

TEST_F(SceneNodeTest, RecordMatchesGoldenBytes)
{
    // Two slots and a growth step of 3: different numbers, so swapping the two fields in the
    // record would show in the comparison.
    Pointer<SceneNode> root = new SceneNode(String("r"), 2, 3);
    TestSceneEffect* effect = new TestSceneEffect(String("e"));
    root->AttachEffect(effect);
    Camera* camera = new Camera(String("c"));
    ASSERT_EQ(root->SetChild(1, camera), 0);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(root), 0);

    // Ids are taken from the live objects because they are given out at run time; the rest of the
    // expected record is fixed.
    Bytes expected;
    expected.NewObject(root->GetId(), "Qyx.SceneNode", "r").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    expected.I32(1).NewObject(effect->GetId(), "Qyx.TestSceneEffect", "e");
    // Child count 2, growth step 3, then slot 0 as a null link. An empty slot is written as -1 and
    // not left out, which is how slot numbers survive a load.
    expected.I32(2).I32(3).I32(-1);
    // The camera fills slot 1. Its parent link is just the root's id, since the root's record is
    // already under way in this stream.
    expected.NewObject(camera->GetId(), "Qyx.Camera", "c").NodeRecord(root->GetId(), QyxTest::IDENTITY_RECORD);
    expected.F32(0.7853982f).F32(0.1f).F32(10000.0f);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);
}

// Saving writes the list from its head and loading attaches in reading order, each at the head.
// A,B is therefore read as A then B and ends as B,A; the next trip turns it back to A,B. An even
// number of trips keeps the order.
TEST_F(SceneNodeTest, EffectListComesBackReversedAndIsSavedReversedAgain)
{
    Pointer<SceneNode> node = new SceneNode(String("n"));
    node->AttachEffect(new TestSceneEffect(String("B")));
    node->AttachEffect(new TestSceneEffect(String("A")));
    ASSERT_EQ(EffectNames(node), (std::vector<std::string>{"A", "B"}));

    Pointer<Object> once = QyxTest::RoundTrip(node);
    ASSERT_TRUE(once);
    SceneNode* loaded = static_cast<SceneNode*>(once.Get());
    EXPECT_EQ(EffectNames(loaded), (std::vector<std::string>{"B", "A"}));
    // The owner is not taken from the stream but set when the loaded effect is attached, so it
    // must be the new node.
    EXPECT_EQ(loaded->GetEffect(0)->GetOwner(), loaded);

    Pointer<Object> twice = QyxTest::RoundTrip(loaded);
    ASSERT_TRUE(twice);
    EXPECT_EQ(EffectNames(static_cast<SceneNode*>(twice.Get())), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneNodeTest, RepeatedOrNullEffectLinksAttachOnce)
{
    Bytes bytes;
    bytes.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // Effect count 3, followed by a full record for id 2, a second link to id 2 and a null link.
    // The count is the number of links to read, not of effects that end up in the list.
    bytes.I32(3).NewObject(2, "Qyx.TestSceneEffect", "e").I32(2).I32(-1);
    // Child count 0 and growth step 2.
    bytes.I32(0).I32(2);
    int result = -1;
    Pointer<SceneNode> node = Load(bytes.data, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(EffectNames(node), (std::vector<std::string>{"e"}));
    // Loaded with no children: an empty array without room.
    EXPECT_EQ(node->GetChildCount(), 0);
    EXPECT_EQ(node->GetChildCapacity(), 0);
    EXPECT_EQ(node->GetChildGrowthStep(), 2);
}

TEST_F(SceneNodeTest, DetachTakesOutOneEntryAndLeavesTheOwner)
{
    Pointer<SceneNode> node = new SceneNode();
    Pointer<TestSceneEffect> a = new TestSceneEffect(String("a"));
    Pointer<TestSceneEffect> b = new TestSceneEffect(String("b"));
    Pointer<TestSceneEffect> c = new TestSceneEffect(String("c"));
    Pointer<TestSceneEffect> stranger = new TestSceneEffect(String("x"));
    node->AttachEffect(c);
    node->AttachEffect(b);
    node->AttachEffect(a);
    // Attaching b a second time neither adds an entry nor moves b to the head, and attaching null
    // does nothing. The list therefore stays a, b, c.
    node->AttachEffect(b);
    node->AttachEffect(nullptr);
    ASSERT_EQ(EffectNames(node), (std::vector<std::string>{"a", "b", "c"}));

    node->DetachEffect(b);
    EXPECT_EQ(EffectNames(node), (std::vector<std::string>{"a", "c"}));
    // Detaching leaves the owner pointer as it was, so an owner that is set does not prove that
    // the effect is still in that node's list.
    EXPECT_EQ(b->GetOwner(), node.Get());
    node->DetachEffect(stranger);
    EXPECT_EQ(EffectNames(node), (std::vector<std::string>{"a", "c"}));
    // The one reference left is the test's own Pointer: the node gave up its reference when b was
    // detached, and the ignored second attach did not leave one behind.
    EXPECT_EQ(b->GetReferences(), 1);
}

TEST_F(SceneNodeTest, WithoutEffectsChildrenAreDrawnOnceAndNothingIsFlushed)
{
    // Three slots with the middle one left empty, so drawing also has to step over a null slot
    // between two children.
    Pointer<SceneNode> node = new SceneNode(String("n"), 3, 1);
    Triangles* plain = Geometry("plain");
    Triangles* sorted = Geometry("sorted", true);
    node->SetChild(0, plain);
    node->SetChild(2, sorted);

    node->Draw(*renderer);

    EXPECT_EQ(QyxTest::ObjectsOf(*renderer, "DrawIndexed"), (std::vector<const void*>{plain}));
    // The sorted child is still queued: with no effect on the node nothing here flushes the queue,
    // and whoever calls Draw has to do it.
    ASSERT_EQ(renderer->GetSortedDraws().GetCount(), 1);
    EXPECT_EQ(renderer->GetSortedDraws()[0].node, sorted);
}

TEST_F(SceneNodeTest, EachDrawingPassDrawsTheChildrenThenFlushes)
{
    Pointer<SceneNode> node = new SceneNode(String("n"), 2, 1);
    Triangles* plain = Geometry("plain");
    Triangles* sorted = Geometry("sorted", true);
    node->SetChild(0, plain);
    node->SetChild(1, sorted);
    TestSceneEffect* effect = new TestSceneEffect(String("e"));
    // Pass results steer the node. After a 0 it draws its children and flushes the sorted queue;
    // after a 1 it goes straight on to the next pass.
    FixtureTechnique* technique = effect->UseTechnique({0, 1});
    node->AttachEffect(effect);

    node->Draw(*renderer);

    // The second pass drew itself: nothing more for it.
    EXPECT_EQ(QyxTest::ObjectsOf(*renderer, "DrawIndexed"), (std::vector<const void*>{plain, sorted}));
    std::vector<const void*> passes = QyxTest::ObjectsOf(*renderer, "ApplyPass");
    // Four passes are applied: the node's first pass, one for each of the two children's own
    // effects, and the node's second pass. That is why the node's passes sit at 0 and 3.
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0], technique->PassAt(0));
    EXPECT_EQ(passes[3], technique->PassAt(1));
    // The flush after the first pass emptied the queue, which is also why the sorted child appears
    // under DrawIndexed above, behind the plain one.
    EXPECT_EQ(renderer->GetSortedDraws().GetCount(), 0);
}

TEST_F(SceneNodeTest, EffectsDrawNewestFirstAndDisabledOrEmptyOnesDrawNothing)
{
    Pointer<SceneNode> node = new SceneNode(String("n"));
    Triangles* plain = Geometry("plain");
    node->SetChild(0, plain);
    TestSceneEffect* older = new TestSceneEffect(String("older"));
    TestSceneEffect* newer = new TestSceneEffect(String("newer"));
    node->AttachEffect(older);
    node->AttachEffect(newer);
    node->Draw(*renderer);
    std::vector<const void*> passes = QyxTest::ObjectsOf(*renderer, "ApplyPass");
    // The children are drawn once per effect, so the order is newer's pass, the child's pass,
    // older's pass, the child's pass. The node's own passes are at 0 and 2.
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0], newer->GetCurrentTechnique()->GetPass(0));
    EXPECT_EQ(passes[2], older->GetCurrentTechnique()->GetPass(0));

    renderer->ClearCalls();
    older->Disable();
    newer->Disable();
    node->Draw(*renderer);
    // Disabled effects still count as attached. The node does not fall back to the plain drawing
    // that a node without effects does, so its children are not drawn at all.
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);

    // An effect with no technique at all has no passes.
    Pointer<SceneNode> other = new SceneNode(String("o"));
    other->SetChild(0, Geometry("g"));
    // A plain SceneNodeEffect is used because the test effects come with a technique of their own.
    // With no pass to apply, the children are again left out.
    other->AttachEffect(new SceneNodeEffect());
    other->Draw(*renderer);
    EXPECT_EQ(renderer->Count("DrawIndexed"), 0u);
}

TEST_F(SceneNodeTest, EmptySlotsAreKeptAndSkipped)
{
    Pointer<SceneNode> node = new SceneNode(String("n"), 3, 2);
    Camera* camera = new Camera(String("cam"));
    node->SetChild(1, camera);
    // The bound of a node whose only child is a camera is the camera's: the zero sphere at
    // the origin, wherever the camera is.
    camera->SetLocalTransform(Transform(Vector3(5, 5, 5), Quaternion(), Vector3(1, 1, 1)));
    // A radius of 9 is planted so that the 0 expected below must come from the update and not from
    // an initial value.
    static_cast<SphereBoundingVolume*>(node->GetWorldBound())->SetRadius(9);
    node->UpdateSubtree(0.0, true);
    const SphereBoundingVolume* bound = static_cast<const SphereBoundingVolume*>(node->GetWorldBound());
    EXPECT_EQ(bound->GetCenter(), Vector3(0, 0, 0));
    EXPECT_EQ(bound->GetRadius(), 0.0f);
    EXPECT_EQ(camera->GetWorldTransform().translation, Vector3(5, 5, 5));
    // The search by name also has to get past the null slot 0 before it reaches the camera in slot
    // 1.
    EXPECT_EQ(node->FindObjectByName(String("cam")), camera);

    Pointer<Object> loaded = QyxTest::RoundTrip(node);
    ASSERT_TRUE(loaded);
    SceneNode* copy = static_cast<SceneNode*>(loaded.Get());
    ASSERT_EQ(copy->GetChildCount(), 3);
    EXPECT_EQ(copy->GetChild(0), nullptr);
    EXPECT_EQ(copy->GetChild(2), nullptr);
    ASSERT_NE(copy->GetChild(1), nullptr);
    // The child's parent must be the loaded copy and not the node it was saved from.
    EXPECT_EQ(copy->GetChild(1)->GetParent(), copy);
    // Updating and drawing the copy has no result to compare; the point is that both walks get
    // over the null slots 0 and 2.
    copy->UpdateSubtree(0.0, true);
    copy->Draw(*renderer);
}

TEST_F(SceneNodeTest, BoundCopiesTheFirstChildAndMergesTheRest)
{
    Pointer<SceneNode> node = new SceneNode(String("n"), 3, 2);
    Pointer<SceneNode> first = new SceneNode(String("first"));
    Pointer<SceneNode> second = new SceneNode(String("second"));
    // Two unit spheres four apart: the merge is the sphere of radius 3 between them.
    static_cast<SphereBoundingVolume*>(first->GetWorldBound())->SetRadius(1);
    static_cast<SphereBoundingVolume*>(second->GetWorldBound())->SetCentre(Vector3(4, 0, 0));
    static_cast<SphereBoundingVolume*>(second->GetWorldBound())->SetRadius(1);
    // Slot 1 stays empty, so the merge has to skip a null between the two children.
    node->SetChild(0, first);
    node->SetChild(2, second);
    // The node starts with a sphere of radius 100 that encloses both children. If the first child
    // were merged into it and not copied over it, the result would stay at 100.
    static_cast<SphereBoundingVolume*>(node->GetWorldBound())->SetRadius(100);
    node->RefreshWorldBound();
    const SphereBoundingVolume* bound = static_cast<const SphereBoundingVolume*>(node->GetWorldBound());
    // Along x the children cover -1 to 1 and 3 to 5, together -1 to 5. That gives a centre of 2
    // and a radius of 3.
    EXPECT_EQ(bound->GetCenter(), Vector3(2, 0, 0));
    EXPECT_EQ(bound->GetRadius(), 3.0f);

    // Without children the bound keeps what it had.
    Pointer<SceneNode> empty = new SceneNode(String("e"), 0, 1);
    static_cast<SphereBoundingVolume*>(empty->GetWorldBound())->SetRadius(7);
    empty->RefreshWorldBound();
    EXPECT_EQ(static_cast<const SphereBoundingVolume*>(empty->GetWorldBound())->GetRadius(), 7.0f);
}

// The node's world transform must be ready before its children are updated, because a child builds
// its own on top of it: (1,0,0) from the node plus (0,2,0) from the child gives (1,2,0). In the
// other order the child would miss the node's offset.
TEST_F(SceneNodeTest, UpdateRunsEffectsBeforeChildren)
{
    Pointer<SceneNode> node = new SceneNode(String("n"));
    SceneNode* child = new SceneNode(String("child"));
    node->SetChild(0, child);
    node->SetLocalTransform(Transform(Vector3(1, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    child->SetLocalTransform(Transform(Vector3(0, 2, 0), Quaternion(), Vector3(1, 1, 1)));
    node->UpdateSubtree(0.5, true);
    EXPECT_EQ(child->GetWorldTransform().translation, Vector3(1, 2, 0));
}

TEST_F(SceneNodeTest, NodeCannotHoldItselfOrAnAncestor)
{
    // One slot and a growth step of 0, so once middle is in, an attach to root has nowhere to go.
    Pointer<SceneNode> root = new SceneNode(String("root"), 1, 0);
    SceneNode* middle = new SceneNode(String("middle"));
    SceneNode* leaf = new SceneNode(String("leaf"));
    ASSERT_EQ(root->SetChild(0, middle), 0);
    ASSERT_EQ(middle->SetChild(0, leaf), 0);

    // Code 3 marks a refused argument, code 1 a node that is full, and 0 success. A refusal must
    // leave the slot as it was; root's slot 0 is checked for that further down.
    EXPECT_EQ(root->SetChild(0, root), 3);
    EXPECT_EQ(leaf->AttachChild(root), 3);
    EXPECT_EQ(leaf->AttachChild(middle), 3);
    Pointer<Camera> camera = new Camera();
    // Index 5 is outside middle's slots. SetChild does not grow the array to reach an index; it
    // refuses.
    EXPECT_EQ(middle->SetChild(5, camera), 3);
    // Full, and not allowed to grow.
    EXPECT_EQ(root->AttachChild(camera), 1);
    // A failed attach must not leave the parent set, or the camera would point to a node that does
    // not hold it.
    EXPECT_EQ(camera->GetParent(), nullptr);
    EXPECT_EQ(root->GetChild(0), middle);

    // A node held below another one that is not its parent by link: the walk over the
    // children finds it all the same.
    Pointer<SceneNode> other = new SceneNode(String("other"));
    ASSERT_EQ(leaf->AttachChild(other), 0);
    EXPECT_EQ(other->GetParent(), leaf);
    // The chain is now root, middle, leaf, other, so root sits three levels above other and taking
    // it would close a loop.
    EXPECT_EQ(other->AttachChild(root), 3);
    // It took the leaf's empty slot.
    EXPECT_EQ(leaf->GetChildCount(), 1);
    EXPECT_EQ(leaf->GetChild(0), other.Get());
}

TEST_F(SceneNodeTest, ANodeHasOneHolder)
{
    Pointer<SceneNode> first = new SceneNode(String("first"), 2, 1);
    Pointer<SceneNode> second = new SceneNode(String("second"));
    Camera* camera = new Camera(String("c"));
    ASSERT_EQ(first->SetChild(0, camera), 0);
    // Another node, or another slot of the same one.
    EXPECT_EQ(second->AttachChild(camera), 3);
    EXPECT_EQ(second->SetChild(0, camera), 3);
    // Being held by the same node is no exception: a second slot of first is refused just as
    // another node is.
    EXPECT_EQ(first->SetChild(1, camera), 3);
    EXPECT_EQ(first->AttachChild(camera), 3);
    // Its own slot again changes nothing: the camera, held only there, stays.
    EXPECT_EQ(first->SetChild(0, camera), 0);
    EXPECT_EQ(first->GetChild(0), camera);
    // The slot's reference is the single one. Putting the camera in its own slot again must
    // neither add a reference nor drop this one, since dropping it would destroy the camera.
    EXPECT_EQ(camera->GetReferences(), 1);
    EXPECT_EQ(camera->GetParent(), first.Get());
    EXPECT_EQ(first->GetChild(1), nullptr);
    // Let go, it may go elsewhere.
    Pointer<Camera> hold = camera;
    ASSERT_EQ(first->SetChild(0, nullptr), 0);
    EXPECT_EQ(second->AttachChild(camera), 0);
    EXPECT_EQ(camera->GetParent(), second.Get());
}

// A second link to a child that is already held is not an error for the load: the first holder
// read keeps the child, the later slot stays null, and one warning names the child and its holder.
TEST_F(SceneNodeTest, AChildThatANodeHoldsAlreadyLoadsAsAnEmptySlotWithAWarning)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        // Name of the node expected to keep the child, which is the one whose slot is read first.
        const char* holder;
    };
    std::vector<Case> cases(2);
    // r names c in both its slots.
    cases[0].what = "two slots of one node";
    cases[0].holder = "r";
    // After the node part come effect count 0, child count 2 and growth step 1. The record of c on
    // the next line then fills slot 0, and the bare link 2 after it fills slot 1.
    cases[0].bytes.NewObject(1, "Qyx.SceneNode", "r").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(2).I32(1);
    cases[0].bytes.NewObject(2, "Qyx.SceneNode", "c").NodeRecord(1, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    cases[0].bytes.I32(2);
    // r holds a and b; a holds c, and b names c as well.
    cases[1].what = "two nodes";
    cases[1].holder = "a";
    Bytes& b = cases[1].bytes;
    b.NewObject(1, "Qyx.SceneNode", "r").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(2).I32(1);
    b.NewObject(2, "Qyx.SceneNode", "a").NodeRecord(1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(1);
    b.NewObject(3, "Qyx.SceneNode", "c").NodeRecord(2, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    // The record of b ends with its single slot naming id 3, which is c, by then already in a's
    // slot.
    b.NewObject(4, "Qyx.SceneNode", "b").NodeRecord(1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(1).I32(3);
    for (const Case& c : cases)
    {
        QyxTest::ScopedLogCapture log;
        int result = -1;
        Pointer<SceneNode> root = Load(c.bytes.data, &result);
        ASSERT_EQ(result, 0) << c.what;
        Node* child = root->FindObjectByName(String("c")) ? static_cast<Node*>(root->FindObjectByName(String("c"))) : nullptr;
        ASSERT_NE(child, nullptr) << c.what;
        EXPECT_EQ(child->GetParent()->GetName(), String(c.holder)) << c.what;
        ObjectArray groups(4, 4);
        root->CollectObjectsOfType(&SceneNode::TYPE, groups);
        // Goes through the slots of each group in the tree, the root included, and counts those
        // that hold c. The parent pointer alone would not show a second slot with the same child.
        int32_t holding = 0;
        for (int32_t i = 0; i < groups.GetCount(); ++i)
        {
            const SceneNode* group = static_cast<const SceneNode*>(groups[i]);
            for (int32_t slot = 0; slot < group->GetChildCount(); ++slot)
                holding += group->GetChild(slot) == child;
        }
        EXPECT_EQ(holding, 1) << c.what;
        int warnings = 0;
        for (const QyxTest::LogLine& line : log->lines)
            warnings += line.level == LOG_WARNING
                        && line.text.rfind("Дочерний узел уже содержится другим узлом; слот оставлен пустым. ID["
                                               + std::to_string(child->GetId()) + "] Имя[c] Содержащий узел ID["
                                               + std::to_string(child->GetParent()->GetId()) + "]",
                                           0) == 0;
        EXPECT_EQ(warnings, 1) << c.what;
    }
}

// Groups that each name the one below in both their slots: 2^levels paths from the top. The
// second slot of each is refused, so what loads is a chain and every walk over it is short.
TEST_F(SceneNodeTest, GroupsThatNameTheOneBelowTwiceLoadAsAChain)
{
    // With 20 levels a graph that kept both links would have 2 to the power of 20 paths, over a
    // million, for each walk below.
    const int32_t levels = 20;
    Bytes bytes;
    // Nested: each group's first slot holds the record of the next one down.
    for (int32_t level = levels; level > 0; --level)
        bytes.NewObject(level, "Qyx.SceneNode", "g").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(2).I32(1);
    bytes.NewObject(levels + 1, "Qyx.SceneNode", "bottom").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    // The second slots follow once the innermost record is complete, so they come from the inside
    // out: level 1 names the bottom group with id 21, level 2 names 1, and so on up to level 20,
    // which names 19.
    for (int32_t level = 1; level <= levels; ++level)
        bytes.I32(level == 1 ? levels + 1 : level - 1);
    QyxTest::ScopedLogCapture log;
    int result = -1;
    Pointer<SceneNode> root = Load(bytes.data, &result);
    ASSERT_EQ(result, 0);
    ObjectArray groups(levels + 1, levels);
    root->CollectObjectsOfType(&SceneNode::TYPE, groups);
    // The 20 groups and the bottom one, each found once. The height is the same number because the
    // tree is a pure chain.
    EXPECT_EQ(groups.GetCount(), levels + 1);
    EXPECT_EQ(root->GetHeight(), levels + 1);
    int warnings = 0;
    for (const QyxTest::LogLine& line : log->lines)
        warnings += line.level == LOG_WARNING;
    EXPECT_EQ(warnings, levels);
    root->UpdateSubtree(0.0, true);
    // A name that does not exist forces the search through the whole tree, the worst case for a
    // walk.
    EXPECT_EQ(root->FindObjectByName(String("nothing")), nullptr);
}

// 100,000 groups read one after the other (the nodes a reflection draws), each taking the one
// read before it as its child: a chain as long as the file. Where a child would make a tree
// deeper than the bound it is refused; every tree stays within it, the load stays linear, and
// the walks that recurse over children stay shallow.
TEST_F(SceneNodeTest, AChainOfAHundredThousandGroupsIsCutAtTheDepthBound)
{
    // QYX_CHAIN sets another length for the run. The checks below need it to be greater than
    // MAX_DEPTH, since the tree of the first MAX_DEPTH groups must have been cut off, and not a
    // multiple of it, so that the last tree still has room for the root above it.
    const int32_t length = std::getenv("QYX_CHAIN") ? std::atoi(std::getenv("QYX_CHAIN")) : 100000;
    Bytes bytes;
    // The root's head is written by hand because it needs a controller count of 1, while NewObject
    // ends with a count of 0.
    bytes.I32(1).Text("Qyx.SceneNode").Text("root").I32(1);
    bytes.NewObject(2, "Qyx.RenderScreenspaceReflectTextureController", "").U8(1).I32(-1).I32(length);
    for (int32_t i = 0; i < length; ++i)
    {
        bytes.NewObject(10 + i, "Qyx.SceneNode", "g").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(1);
        // Ids run from 10, so group i has id 10 + i and the one read before it 9 + i. Group 0 gets
        // a null link.
        bytes.I32(i == 0 ? -1 : 9 + i);
    }
    // The rest of the root's record follows after the whole controller. Its one slot names 9 +
    // length, the id of the last group read.
    bytes.NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(1).I32(9 + length);
    QyxTest::ScopedLogCapture log;
    int result = -1;
    Pointer<SceneNode> root = Load(bytes.data, &result);
    ASSERT_EQ(result, 0);
    const RenderScreenspaceReflectTextureController* list =
        static_cast<const RenderScreenspaceReflectTextureController*>(root->GetController(0));
    ASSERT_EQ(list->GetObjectCount(), length);
    // Counts the groups without a holder, which are the heads of the trees that were cut off.
    int32_t tops = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const Node* group = static_cast<const Node*>(list->GetObjectAt(i));
        ASSERT_LE(group->GetHeight(), SceneNode::MAX_DEPTH);
        tops += group->GetHolder() == nullptr;
    }
    // A group takes the one before it unless that one heads a tree as deep as the bound.
    const int32_t refused = (length - 1) / SceneNode::MAX_DEPTH;
    EXPECT_EQ(tops, refused);
    int warnings = 0;
    for (const QyxTest::LogLine& line : log->lines)
        warnings += line.level == LOG_WARNING
                    && line.text.rfind("Слишком глубокая вложенность узлов; слот оставлен пустым. ID[", 0) == 0;
    EXPECT_EQ(warnings, refused);
    EXPECT_LE(root->GetHeight(), SceneNode::MAX_DEPTH);

    // A tree at the bound updates, draws, collects, and saved nests within the reading depth.
    const SceneNode* deepest = static_cast<const SceneNode*>(list->GetObjectAt(SceneNode::MAX_DEPTH - 1));
    ASSERT_EQ(deepest->GetHeight(), SceneNode::MAX_DEPTH);
    ASSERT_EQ(deepest->GetHolder(), nullptr);
    SceneNode* top = const_cast<SceneNode*>(deepest);
    top->UpdateSubtree(0.0, true);
    top->CullAndDraw(*renderer);
    ObjectArray found(SceneNode::MAX_DEPTH, 16);
    top->CollectObjectsOfType(&SceneNode::TYPE, found);
    EXPECT_EQ(found.GetCount(), SceneNode::MAX_DEPTH);
    Pointer<Object> copy = QyxTest::RoundTrip(top);
    ASSERT_TRUE(copy);
    // The full height has to come back: a copy with fewer levels would mean that a tree the node
    // accepts cannot be saved and read again.
    EXPECT_EQ(static_cast<SceneNode*>(copy.Get())->GetHeight(), SceneNode::MAX_DEPTH);
    root->UpdateSubtree(0.0, true);
    ReleaseObjectGraph(root);
}

// A parent pointer must not keep the parent alive or outlast it. It is cleared when the slot is
// emptied and also when the node itself is destroyed at the end of the inner scope, while the
// camera lives on through its own Pointer.
TEST_F(SceneNodeTest, ReleasedChildrenForgetTheirParent)
{
    Pointer<Camera> camera = new Camera();
    {
        Pointer<SceneNode> node = new SceneNode();
        node->SetChild(0, camera);
        EXPECT_EQ(camera->GetParent(), node.Get());
        node->SetChild(0, nullptr);
        EXPECT_EQ(camera->GetParent(), nullptr);
        node->SetChild(0, camera);
    }
    EXPECT_EQ(camera->GetParent(), nullptr);
}

// Unlike a child that already has a holder, these inputs fail the whole load: the code is not 0,
// no object comes back, and an error names the field that could not be read.
TEST_F(SceneNodeTest, CorruptCountsAndCyclesAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        // The stream ends right after the count and growth step, so the largest positive count has
        // no data behind it and must be turned down before slots are made for it.
        b.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(0x7FFFFFFF).I32(2);
        cases.push_back({"huge child count", b, "Невозможно загрузить количество дочерних узлов. ID["});
    }
    {
        Bytes b;
        b.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(-1);
        cases.push_back({"negative effect count", b, "Невозможно загрузить количество эффектов. ID["});
    }
    {
        Bytes b;
        // The single slot holds link 1, the id of the node being read.
        b.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2).I32(1);
        cases.push_back({"itself as a child", b, "Невозможно загрузить дочерний узел. ID["});
    }
    {
        Bytes b;
        b.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2);
        // The record itself is well formed, so it is the type of the object that gets the slot
        // refused.
        b.NewObject(2, "Qyx.IntBuffer", "").I32(0);
        cases.push_back({"a buffer as a child", b, "Невозможно загрузить дочерний узел. ID["});
    }
    {
        Bytes b;
        b.NewObject(1, "Qyx.SceneNode", "n").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(1);
        b.NewObject(2, "Qyx.IntBuffer", "").I32(0);
        cases.push_back({"a buffer as an effect", b, "Невозможно загрузить эффект. ID["});
    }
    {
        // B names no parent and takes A, which is loading it: A then cannot take B back.
        Bytes b;
        b.NewObject(1, "Qyx.SceneNode", "a").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2);
        b.NewObject(2, "Qyx.SceneNode", "b").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2).I32(1);
        cases.push_back({"a cycle through a child", b, "Невозможно загрузить дочерний узел. ID["});
    }
    {
        // B names A as its parent and takes it as a child.
        Bytes b;
        b.NewObject(1, "Qyx.SceneNode", "a").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2);
        b.NewObject(2, "Qyx.SceneNode", "b").NodeRecord(1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(2).I32(1);
        cases.push_back({"a parent as a child", b, "Невозможно загрузить дочерний узел. ID["});
    }
    for (const Case& c : cases)
    {
        QyxTest::ScopedLogCapture log;
        // Starts as the success code, so that a load that left the result untouched would fail the
        // check below.
        int result = 0;
        Pointer<SceneNode> node = Load(c.bytes.data, &result);
        EXPECT_NE(result, 0) << c.what;
        EXPECT_EQ(node.Get(), nullptr) << c.what;
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message)) << c.what;
    }
}

namespace
{

// A text of everything a tree holds that the stream carries, effects in list order.
void Describe(const Node* node, std::ostringstream& out, int depth)
{
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << node->GetType()->GetName().GetText() << " "
        << node->GetName().GetText();
    const Transform& t = node->GetLocalTransform();
    out << " t(" << t.translation.x << "," << t.translation.y << "," << t.translation.z << ") s(" << t.scale.x
        << ") q(" << t.rotation.w << ") b" << node->GetUpdateWorldBound();
    if (node->IsOfType(Camera::TYPE))
    {
        const Camera* camera = static_cast<const Camera*>(node);
        out << " fov " << camera->GetFieldOfView() << " far " << camera->GetFarDistance();
    }
    if (node->IsOfType(Light::TYPE))
    {
        const Light* light = static_cast<const Light*>(node);
        out << " light " << light->lightType << " " << light->diffuse.r << " " << light->angle;
    }
    if (node->IsOfType(GeometryNode::TYPE))
    {
        const GeometryNode* geometry = static_cast<const GeometryNode*>(node);
        // A missing vertex buffer prints as -1, which keeps it apart from an empty one with 0
        // vertices.
        out << " vertices " << (geometry->GetVertices() ? geometry->GetVertices()->GetQuantity() : -1);
        out << " effect " << (geometry->GetEffect() ? geometry->GetEffect()->GetName().GetText() : "-");
        // The first point is read only if there is one, and as a Vector3, so geometry passed here
        // must use vertex buffers of that layout.
        if (geometry->GetVertices() && geometry->GetVertices()->GetQuantity() > 0)
            out << " v0 " << static_cast<const Vector3*>(geometry->GetVertices()->GetData())[0].x;
    }
    if (node->IsOfType(SceneNode::TYPE))
    {
        const SceneNode* group = static_cast<const SceneNode*>(node);
        out << " effects";
        for (int32_t i = 0; i < group->GetEffectCount(); ++i)
            out << " " << group->GetEffect(i)->GetName().GetText();
        out << " growth " << group->GetChildGrowthStep() << "\n";
        for (int32_t i = 0; i < group->GetChildCount(); ++i)
        {
            const Node* child = group->GetChild(i);
            if (child)
            {
                // The parent link is checked against the node being walked. A mismatch puts extra
                // text in the output, which then differs from that of a correct tree.
                if (child->GetParent() != node)
                    out << "(wrong parent)";
                Describe(child, out, depth + 1);
            }
            else
            {
                // Empty slots are printed too, so a child that moved to another slot changes the
                // text.
                out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << "null\n";
            }
        }
        // A group has already ended its line before its children were printed, so it must not
        // reach the line break below.
        return;
    }
    out << "\n";
}

std::string Describe(const Node* node)
{
    std::ostringstream out;
    Describe(node, out, 0);
    return out.str();
}

}

TEST_F(SceneNodeTest, LargeSceneRoundTripsToTheSameTree)
{
    // A few hundred nodes: groups of cameras, lights and geometry, some with two scene
    // effects (so a single load reverses them), a shared vertex buffer and empty slots.
    Pointer<SceneNode> root = new SceneNode(String("Root"), 0, 4);
    Pointer<Vector3Buffer> shared = new Vector3Buffer(4, nullptr);
    int32_t made = 1;
    for (int32_t g = 0; g < 20; ++g)
    {
        // Slots 0 and 15 stay empty.
        SceneNode* group = new SceneNode(String(("group" + std::to_string(g)).c_str()), 16, 3);
        root->AttachChild(group);
        ++made;
        // Groups 0, 3, 6 up to 18 get two effects. With fewer than two in a list, reversing it
        // would not show.
        if (g % 3 == 0)
        {
            group->AttachEffect(new TestSceneEffect(String(("first" + std::to_string(g)).c_str())));
            group->AttachEffect(new TestSceneEffect(String(("second" + std::to_string(g)).c_str())));
        }
        for (int32_t k = 0; k < 14; ++k)
        {
            std::string name = "n" + std::to_string(g) + "_" + std::to_string(k);
            Node* node = nullptr;
            if (k % 7 == 0)
            {
                Camera* camera = new Camera(String(name.c_str()));
                camera->SetFieldOfView(0.5f + 0.01f * static_cast<float>(k));
                node = camera;
            }
            else if (k % 7 == 1)
            {
                Light* light = new Light(k % 4, String(name.c_str()));
                light->diffuse = ColorRGBA(0.25f * static_cast<float>(g % 4), 0.5f, 1, 1);
                node = light;
            }
            else
            {
                Triangles* triangles = new Triangles(String(name.c_str()));
                // Even k shares one buffer, odd k gets a buffer of its own with k as the first x,
                // which Describe prints.
                if (k % 2 == 0)
                {
                    triangles->SetVertices(shared);
                }
                else
                {
                    Vector3* points = new Vector3[3]{Vector3(static_cast<float>(k), 0, 0), Vector3(0, 1, 0),
                                                     Vector3(0, 0, 1)};
                    triangles->SetVertices(new Vector3Buffer(3, points));
                }
                triangles->SetIndices(new IntBuffer(3, new int32_t[3]{0, 1, 2}));
                triangles->SetEffect(new TestGeometryEffect(String(("fx" + name).c_str())));
                node = triangles;
            }
            node->SetLocalTransform(Transform(Vector3(static_cast<float>(g), static_cast<float>(k), 0.5f),
                                              Quaternion(0, 0, 0.6f, 0.8f), Vector3(1.5f, 1.5f, 1.5f)));
            node->SetUpdateWorldBound(k % 5 != 0);
            // Children fill slots 1 to 14, so the child made for k is found at k + 1.
            group->SetChild(k + 1, node);
            ++made;
        }
    }
    // One root and 20 groups of 1 + 14 nodes make 301.
    ASSERT_GE(made, 300);
    root->UpdateSubtree(0.0, true);
    std::string original = Describe(root);

    std::vector<uint8_t> firstBytes;
    Pointer<Object> once = QyxTest::RoundTrip(root, &firstBytes);
    ASSERT_TRUE(once);
    std::string afterOne = Describe(static_cast<SceneNode*>(once.Get()));
    // Proves that the text does notice effect order; otherwise the equality after the second trip
    // would say less than it seems to.
    EXPECT_NE(afterOne, original);
    EXPECT_NE(original.find("effects second0 first0"), std::string::npos);
    EXPECT_NE(afterOne.find("effects first0 second0"), std::string::npos);

    std::vector<uint8_t> secondBytes;
    Pointer<Object> twice = QyxTest::RoundTrip(once, &secondBytes);
    ASSERT_TRUE(twice);
    EXPECT_EQ(Describe(static_cast<SceneNode*>(twice.Get())), original);
    // Reversing the effects moves records around but adds and drops none, so both streams have the
    // same length.
    EXPECT_EQ(firstBytes.size(), secondBytes.size());

    // The shared buffer stays one buffer.
    SceneNode* group = static_cast<SceneNode*>(static_cast<SceneNode*>(twice.Get())->GetChild(0));
    // Slots 3 and 5 hold k = 2 and k = 4, both even geometry, so both must point to the one loaded
    // copy of the shared buffer.
    EXPECT_EQ(static_cast<GeometryNode*>(group->GetChild(3))->GetVertices(),
              static_cast<GeometryNode*>(group->GetChild(5))->GetVertices());
    EXPECT_EQ(group->GetChild(0), nullptr);
    EXPECT_EQ(group->GetChild(15), nullptr);
}

TEST_F(SceneNodeTest, SaveStopsAtTheFirstFieldThatDoesNotFit)
{
    Pointer<SceneNode> node = new SceneNode(String("n"), 1, 2);
    node->AttachEffect(new TestSceneEffect(String("e")));
    node->SetChild(0, new Camera(String("c")));
    // A first save into a stream that can grow gives the full length, from which the later offsets
    // are counted backwards.
    Stream full(0, 1024);
    ASSERT_EQ(full.WriteObject(node), 0);
    // Offsets in the record: the link header and name take 4 + 17 + 5, the Object data
    // ends with the controller count, the node record is 4 + 40 + 4 + 1 bytes; the camera
    // at the end takes 88 bytes with its link.
    const uint32_t nodeEnd = 4 + (4 + 13) + (4 + 1) + 4 + 49;
    const uint32_t end = full.GetPosition();
    struct Case
    {
        uint32_t capacity;
        const char* message;
    };
    // Each capacity ends exactly where one field begins, so that field is the first that does not
    // fit. From the end backwards, the camera takes 88 bytes, the growth step the 4 before it and
    // the child count 4 more, which gives 88, 92 and 96.
    const Case cases[] = {
        {nodeEnd, "Невозможно сохранить количество эффектов. Имя[n] ID["},
        {nodeEnd + 4, "Невозможно сохранить эффект. Имя[n] ID["},
        {end - 96, "Невозможно сохранить количество дочерних узлов. Имя[n] ID["},
        {end - 92, "Невозможно сохранить приращение. Имя[n] ID["},
        {end - 88, "Невозможно сохранить дочерний узел. Имя[n] ID["},
    };
    for (const Case& c : cases)
    {
        QyxTest::ScopedLogCapture log;
        // A growth step of 0 keeps the stream at its capacity, so the write has to fail and not
        // enlarge it.
        Stream stream(c.capacity, 0);
        EXPECT_NE(stream.WriteObject(node), 0) << c.capacity;
        EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, c.message)) << c.message;
    }
}

TEST_F(SceneNodeTest, TruncatedOrDamagedScenesFailWithoutHarm)
{
    // Small enough to try every byte, yet with nested groups, an empty slot, a scene effect, a
    // light, a mesh with its buffers and effect, and a camera.
    Pointer<SceneNode> root = new SceneNode(String("Root"), 3, 1);
    SceneNode* group = new SceneNode(String("group"), 2, 1);
    root->SetChild(0, group);
    root->AttachEffect(new TestSceneEffect(String("e")));
    group->SetChild(0, new Light(Light::SPOT, String("l")));
    Triangles* mesh = new Triangles(String("m"));
    mesh->SetVertices(new Vector3Buffer(3, nullptr));
    mesh->SetIndices(new IntBuffer(3, new int32_t[3]{0, 1, 2}));
    mesh->SetEffect(new TestGeometryEffect());
    group->SetChild(1, mesh);
    root->SetChild(2, new Camera(String("c")));
    std::vector<uint8_t> bytes;
    Pointer<Object> copy = QyxTest::RoundTrip(root, &bytes);
    ASSERT_TRUE(copy);

    // Every proper prefix is tried, the empty one included. Each field is needed, so none of them
    // may load, not even partly.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        int result = 0;
        Pointer<SceneNode> node = Load(cut, &result);
        EXPECT_NE(result, 0) << length;
        EXPECT_EQ(node.Get(), nullptr) << length;
    }
    // Single damaged bytes: whatever loads must be a usable tree.
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        // One byte at a time is set to 0, 0x7F and 0xFF, which turns counts and ids into small,
        // huge or negative numbers. A changed float or letter may still load, so success itself is
        // not checked here.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)})
        {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] = value;
            std::unique_ptr<Stream> stream(QyxTest::ReadStream(damaged));
            Object* loaded = nullptr;
            int result = stream->ReadObject(loaded);
            // Held as an Object, because a damaged record may come back as another class. The type
            // is tested before the cast to Node.
            Pointer<Object> object = loaded;
            if (result == 0 && loaded && loaded->IsOfType(Node::TYPE))
            {
                Node* node = static_cast<Node*>(loaded);
                node->UpdateSubtree(0.0, true);
                node->CullAndDraw(*renderer);
                // Empties the sorted queue while the tree is still held by the Pointer above, so
                // that no entry for its nodes is left for the next round.
                renderer->FlushSortedDraws();
            }
        }
    }
}

TEST_F(SceneNodeTest, AChildWhoseRecordNamesAnotherParentIsTakenWithAWarning)
{
    // r holds c, but c's own parent link names d, a node that holds nothing.
    Bytes bytes;
    bytes.NewObject(40, "Qyx.SceneNode", "r").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(1).I32(1);
    bytes.NewObject(41, "Qyx.SceneNode", "c");
    // The record of d stands where c's parent link belongs, since this is the first place d is
    // named. The remaining fields of c follow after it, which is why they are written one by one
    // and not through NodeRecord.
    bytes.NewObject(42, "Qyx.SceneNode", "d").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    for (int i = 0; i < 10; ++i)
        bytes.F32(QyxTest::IDENTITY_RECORD[i]);
    bytes.I32(0).U8(1).I32(0).I32(0).I32(1);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    ASSERT_EQ(stream->ReadObject(object), 0);
    Pointer<SceneNode> root = static_cast<SceneNode*>(object);
    ASSERT_EQ(root->GetChildCount(), 1);
    Node* child = root->GetChild(0);
    ASSERT_NE(child, nullptr);
    // The node whose slot holds the child wins over the parent named in the child's record.
    EXPECT_EQ(child->GetParent(), root.Get());
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING,
                                "Родитель дочернего узла заменён. ID[" + std::to_string(child->GetId()) + "] Имя[c]"));
}

TEST_F(SceneNodeTest, AParentLinkToANodeThatDoesNotHoldItIsCleared)
{
    // The root's record names d as its parent; d holds nothing and nobody holds d.
    Bytes bytes;
    bytes.NewObject(50, "Qyx.SceneNode", "r");
    bytes.NewObject(51, "Qyx.SceneNode", "d").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(0).I32(0).I32(1);
    for (int i = 0; i < 10; ++i)
        bytes.F32(QyxTest::IDENTITY_RECORD[i]);
    // The rest of r's record: the end of its node part, no effects, no children and a growth step
    // of 1.
    bytes.I32(0).U8(1).I32(0).I32(0).I32(1);
    // A later link of the same stream that names d finds nothing: d is gone.
    bytes.I32(51);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    ASSERT_EQ(stream->ReadObject(object), 0);
    Pointer<SceneNode> root = static_cast<SceneNode*>(object);
    EXPECT_EQ(root->GetParent(), nullptr);
    Object* gone = nullptr;
    // Clearing the parent link left nothing that holds d, and the stream does not keep the objects
    // it has read alive. Id 51 must therefore fail to resolve and not give back a destroyed node.
    EXPECT_NE(stream->ReadObject(gone), 0);
    EXPECT_EQ(gone, nullptr);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_WARNING, "Родитель узла не содержит его; ссылка на родителя сброшена. ID["
                                                      + std::to_string(root->GetId()) + "] Имя[r]"));
    root->UpdateSubtree(0.0, true);
}

TEST_F(SceneNodeTest, ANodeFirstReachedThroughAControllerKeepsTheParentThatHoldsIt)
{
    // The root's controller names n before the root's children are written: n's record comes
    // first, its parent link holds g's whole record, and g takes n while n is still loading.
    Pointer<SceneNode> root = new SceneNode(String("root"));
    SceneNode* group = new SceneNode(String("g"));
    SceneNode* inner = new SceneNode(String("n"));
    root->AttachChild(group);
    group->AttachChild(inner);
    TargetCameraController* aim = new TargetCameraController(String("aim"));
    // Controllers are saved with the object's own data, ahead of the slots, so this target makes
    // the save reach n before g.
    aim->SetTarget(inner);
    root->AttachController(aim);

    QyxTest::ScopedLogCapture log;
    Pointer<Object> loaded = QyxTest::RoundTrip(root);
    ASSERT_TRUE(loaded);
    // Here g does hold n, so the parent link is right even though n is not finished when g takes
    // it. Neither a replaced nor a cleared parent may be reported.
    for (const QyxTest::LogLine& line : log.Lines())
        EXPECT_NE(line.level, LOG_WARNING) << line.text;
    SceneNode* copy = static_cast<SceneNode*>(loaded.Get());
    Node* copyGroup = static_cast<Node*>(copy->FindObjectByName(String("g")));
    Node* copyInner = static_cast<Node*>(copy->FindObjectByName(String("n")));
    ASSERT_NE(copyGroup, nullptr);
    ASSERT_NE(copyInner, nullptr);
    EXPECT_EQ(copyGroup->GetParent(), copy);
    // The parent that n ends up with is g's loaded copy, set once and not lost when the rest of
    // n's record is read.
    EXPECT_EQ(copyInner->GetParent(), copyGroup);
    ReleaseObjectGraph(loaded);
    ReleaseObjectGraph(root);
}
