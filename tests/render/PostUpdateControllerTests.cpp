/*
 * Checks the steps that run between a scene update and its drawing, and the object list some of
 * them use. Updating an active PostUpdateController enrols it once on the renderer's list;
 * BeginFrame then runs PostUpdate on the enrolled controllers in order and empties the list, or
 * empties it without running them if the device is lost. NotingController writes each run to a log
 * shared by the test. The second half covers ObjectList, which holds each pointer once with a
 * reference, and the stream records of the list and of two concrete controllers, including the
 * messages for damaged ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "core/Stream.h"
#include "render/ObjectList.h"
#include "render/PostUpdateController.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/RenderShadowmapEffectController.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "tests/render/MaterialEffectFixtures.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Record;

namespace
{

// A post-update step that notes its name and how many renderer calls came before it.
class NotingController : public PostUpdateController
{
public:
    // Keeps a reference to the caller's log and a plain renderer pointer. The tests declare the
    // log before the controllers so that it outlives them.
    NotingController(const char* name, std::vector<std::string>& log_, QyxTest::RecordingRenderer* renderer_)
        : PostUpdateController(String(name)), log(log_), renderer(renderer_)
    {
    }
    void PostUpdate() override
    {
        log.push_back(GetName().GetText());
        // A copy of all call names so far, one per run; its last entry is the call made just
        // before this step.
        callsBefore.push_back(renderer->Names());
    }
    std::vector<std::string>& log;
    QyxTest::RecordingRenderer* renderer;
    std::vector<std::vector<std::string>> callsBefore;
};

// A node that counts its draws.
class CountingNode : public Node
{
public:
    explicit CountingNode(const char* name) : Node(String(name)) {}
    // Replaces the whole draw, so only the count changes and nothing reaches the renderer.
    void Draw(Renderer&) override { ++draws; }
    int draws = 0;
};

class PostUpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
    }
    void TearDown() override
    {
        ReleaseRenderer();
        EngineTerminate();
    }

    QyxTest::RecordingRenderer* renderer = nullptr;
};

// An object list as a plain member, the way an effect keeps its receivers.
struct ListHolder
{
    ObjectList list;
};

}

TEST_F(PostUpdateTest, ActiveControllersEnrolDuringTheUpdateAndRunAtFrameStartInOrder)
{
    std::vector<std::string> ran;
    Pointer<SceneNode> root = new SceneNode(String("root"));
    Pointer<Node> first = new Node(String("first"));
    Pointer<Node> second = new Node(String("second"));
    ASSERT_EQ(root->AttachChild(first), 0);
    ASSERT_EQ(root->AttachChild(second), 0);
    Pointer<NotingController> a = new NotingController("a", ran, renderer);
    Pointer<NotingController> b = new NotingController("b", ran, renderer);
    Pointer<NotingController> off = new NotingController("off", ran, renderer);
    // Attached and updated like the others, but an inactive controller must not enrol; this is why
    // the list below holds 2 and not 3.
    off->SetActive(false);
    first->AttachController(a);
    first->AttachController(off);
    second->AttachController(b);

    root->UpdateSubtree(0.016, true);
    // A second update in the same frame enrols nobody twice.
    root->UpdateSubtree(0.0, true);
    ASSERT_EQ(renderer->GetPostUpdates().GetCount(), 2);
    // Updating only enrols; nothing may run before the frame begins.
    EXPECT_TRUE(ran.empty());

    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    // The list is emptied once it has run, so a controller has to be updated again to run in the
    // next frame.
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 0);
    // The steps run inside the scene.
    ASSERT_FALSE(a->callsBefore.empty());
    EXPECT_EQ(a->callsBefore[0].back(), "BeginScene");

    // A frame without an update runs nothing.
    ran.clear();
    // Closes the first frame, so that the second BeginFrame is a regular start with no update in
    // between.
    ASSERT_EQ(renderer->EndFrame(), 0);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(PostUpdateTest, TheEnrolmentOrderIsTheOrderOfTheUpdates)
{
    std::vector<std::string> ran;
    Pointer<NotingController> a = new NotingController("a", ran, renderer);
    Pointer<NotingController> b = new NotingController("b", ran, renderer);
    b->Update(0.5);
    a->Update(0.5);
    // A repeated enrolment neither adds an entry nor moves the old one: after b, a, b the order
    // stays b, a.
    b->Update(0.0);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));
}

TEST_F(PostUpdateTest, ALostDeviceEmptiesTheListWithoutRunningIt)
{
    std::vector<std::string> ran;
    Pointer<NotingController> a = new NotingController("a", ran, renderer);
    a->Update(0.1);
    // Makes BeginFrame take its lost-device path and return 1.
    renderer->deviceLost = true;
    EXPECT_EQ(renderer->BeginFrame(), 1);
    // Its device objects are gone: nothing may render into them.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 0);
}

TEST_F(PostUpdateTest, WithoutARendererTheUpdateDoesNothing)
{
    std::vector<std::string> ran;
    Pointer<NotingController> a = new NotingController("a", ran, renderer);
    ReleaseRenderer();
    // The released renderer must not be reached through the member while the controller is updated
    // without one.
    renderer = nullptr;
    a->Update(0.1);
    // Enrolled nowhere (an enrolment holds a reference) and never run.
    EXPECT_EQ(a->GetReferences(), 1);
    EXPECT_TRUE(ran.empty());

    // Nor does a renderer that comes later find it on its list.
    renderer = QyxTest::InstallRecordingRenderer();
    // The controller still points at the released renderer, and its PostUpdate reads call names
    // through that pointer, so it is redirected before BeginFrame could run it.
    a->renderer = renderer;
    EXPECT_EQ(renderer->GetPostUpdates().GetCount(), 0);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(PostUpdateTest, TheClassesAndTheirFactories)
{
    EXPECT_EQ(std::string(PostUpdateController::TYPE.GetName().GetText()), "Qyx.PostUpdateController");
    EXPECT_TRUE(PostUpdateController::TYPE.DerivesFrom(Controller::TYPE));
    EXPECT_TRUE(RenderShadowmapEffectController::TYPE.DerivesFrom(PostUpdateController::TYPE));
    EXPECT_TRUE(RenderScreenspaceReflectTextureController::TYPE.DerivesFrom(PostUpdateController::TYPE));

    CreateFunction* create = GetFactoryTable().Find(String("Qyx.PostUpdateController"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    // The base class is registered by name, but its create function makes nothing: it returns a
    // failure and leaves the pointer null.
    EXPECT_NE((*create)(&made), 0);
    EXPECT_EQ(made, nullptr);

    for (const char* name : {"Qyx.RenderShadowmapEffectController", "Qyx.RenderScreenspaceReflectTextureController"})
    {
        SCOPED_TRACE(name);
        create = GetFactoryTable().Find(String(name));
        ASSERT_NE(create, nullptr);
        made = nullptr;
        ASSERT_EQ((*create)(&made), 0);
        // Takes a reference to the new object, so it is freed at the end of each round.
        Pointer<Object> held = made;
        EXPECT_EQ(std::string(made->GetName().GetText()), "");
        EXPECT_TRUE(static_cast<Controller*>(made)->IsActive());
    }

    Pointer<RenderShadowmapEffectController> shadow = new RenderShadowmapEffectController;
    // The light camera comes with the constructor, so it is there before any light or scene is
    // set.
    ASSERT_NE(shadow->GetLightCamera(), nullptr);
    EXPECT_EQ(std::string(shadow->GetLightCamera()->GetName().GetText()), "");
}

TEST_F(PostUpdateTest, AnObjectListHoldsEachPointerOnceAndDrawsItsNodes)
{
    Pointer<CountingNode> a = new CountingNode("a");
    Pointer<CountingNode> b = new CountingNode("b");
    Pointer<Camera> notDrawn = new Camera(String("camera-as-object"));
    ListHolder holder;
    holder.list.AddUnique(a);
    holder.list.AddUnique(nullptr);
    holder.list.AddUnique(b);
    holder.list.AddUnique(a);
    holder.list.AddUnique(nullptr);
    // Five calls leave three elements, a, null and b: null is treated like a pointer value and is
    // also held once.
    ASSERT_EQ(holder.list.GetObjectCount(), 3);
    EXPECT_EQ(holder.list.GetObjectAt(0), a.Get());
    EXPECT_EQ(holder.list.GetObjectAt(1), nullptr);
    EXPECT_EQ(holder.list.GetObjectAt(2), b.Get());
    // An index past the end gives null, just as the null element at index 1 does, so only the
    // count tells the two apart.
    EXPECT_EQ(holder.list.GetObjectAt(3), nullptr);
    // One reference is the test's own pointer and the other the list's; RemoveAll below brings it
    // back to 1.
    EXPECT_EQ(a->GetReferences(), 2);

    // No camera: nothing is culled; the null element is skipped.
    holder.list.DrawAll();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);

    holder.list.RemoveAll();
    EXPECT_EQ(holder.list.GetObjectCount(), 0);
    EXPECT_EQ(a->GetReferences(), 1);
}

TEST_F(PostUpdateTest, TheReflectionControllerRecordIsThePlaneLinkThenTheList)
{
    Pointer<RenderScreenspaceReflectTextureController> reflect =
        new RenderScreenspaceReflectTextureController(String("refl"));
    reflect->SetActive(false);
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(reflect), 0);
    Record expected;
    // After the object data come the active flag 0, the plane link -1 for none, and the object
    // count 0.
    expected.NewObject(reflect->GetId(), "Qyx.RenderScreenspaceReflectTextureController", "refl").U8(0).I32(-1).I32(0);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    // A null entry is written as a null link; a node already written is a back link.
    Pointer<SceneNode> plane = new SceneNode(String("plane"));
    // The plane is written first as a full object, so its second appearance in the list needs no
    // more than its id.
    reflect->SetPlaneNode(plane);
    reflect->AddUnique(nullptr);
    reflect->AddUnique(plane);
    Stream second(0, 256);
    ASSERT_EQ(second.WriteObject(reflect), 0);
    std::vector<uint8_t> bytes = QyxTest::Written(second);
    Record tail;
    // The list part alone: count 2, the null link, and the plane's id as a back link, three 32-bit
    // values or 12 bytes.
    tail.I32(2).I32(-1).I32(plane->GetId());
    // Makes sure the subtraction from end() below stays inside the buffer.
    ASSERT_GE(bytes.size(), tail.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail.data.size()), bytes.end()), tail.data);

    std::unique_ptr<Stream> in = QyxTest::ReadStream(bytes);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    ASSERT_TRUE(object->IsOfType(RenderScreenspaceReflectTextureController::TYPE));
    auto* loaded = static_cast<RenderScreenspaceReflectTextureController*>(object);
    EXPECT_FALSE(loaded->IsActive());
    ASSERT_NE(loaded->GetPlaneNode(), nullptr);
    EXPECT_EQ(std::string(loaded->GetPlaneNode()->GetName().GetText()), "plane");
    ASSERT_EQ(loaded->GetObjectCount(), 2);
    EXPECT_EQ(loaded->GetObjectAt(0), nullptr);
    // Compared by address: the back link has to give the very node already loaded as the plane,
    // not a second copy.
    EXPECT_EQ(loaded->GetObjectAt(1), loaded->GetPlaneNode());
}

TEST_F(PostUpdateTest, TheShadowMapControllerRecordIsTheControllerPartAlone)
{
    Pointer<RenderShadowmapEffectController> shadow = new RenderShadowmapEffectController(String("sm"));
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(shadow), 0);
    Record expected;
    // The 1 is the active flag and the last byte of the record; the light camera is not stored.
    expected.NewObject(shadow->GetId(), "Qyx.RenderShadowmapEffectController", "sm").U8(1);
    EXPECT_EQ(QyxTest::Written(stream), expected.data);

    Record stored;
    stored.NewObject(9, "Qyx.RenderShadowmapEffectController", "x").U8(0);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(stored.data);
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Object> held = object;
    // The stored 0 has to replace the active state a new controller starts with.
    EXPECT_FALSE(static_cast<Controller*>(object)->IsActive());
}

TEST_F(PostUpdateTest, LoadingAListAppendsAndKeepsEachNodeOnce)
{
    Pointer<SceneNode> kept = new SceneNode(String("kept"));
    Pointer<SceneNode> stored = new SceneNode(String("stored"));
    // Count 2, the same node twice: the second link refers back to the first.
    Stream out(0, 256);
    // Writes by hand the layout that Load reads: the count first, then one link per object.
    ASSERT_EQ(out.WriteInt32(2), 0);
    ASSERT_EQ(out.WriteObject(stored), 0);
    ASSERT_EQ(out.WriteObject(stored), 0);

    ListHolder holder;
    holder.list.AddUnique(kept);
    std::unique_ptr<Stream> in = QyxTest::ReadStream(QyxTest::Written(out));
    ASSERT_EQ(holder.list.Load(*in), 0);
    // One kept node and two links to the same stored node make 2: loading adds to what is there,
    // and a repeated link is dropped as AddUnique would drop it.
    ASSERT_EQ(holder.list.GetObjectCount(), 2);
    EXPECT_EQ(holder.list.GetObjectAt(0), kept.Get());
    ASSERT_NE(holder.list.GetObjectAt(1), nullptr);
    EXPECT_EQ(std::string(holder.list.GetObjectAt(1)->GetName().GetText()), "stored");

    // A count of 0 loads nothing and succeeds.
    Record empty;
    empty.I32(0);
    in = QyxTest::ReadStream(empty.data);
    EXPECT_EQ(holder.list.Load(*in), 0);
    EXPECT_EQ(holder.list.GetObjectCount(), 2);

    // A null link loads a null element, which drawing skips.
    Record nullLink;
    nullLink.I32(1).I32(-1);
    in = QyxTest::ReadStream(nullLink.data);
    // This null is new to the list and therefore added, making 3 elements.
    EXPECT_EQ(holder.list.Load(*in), 0);
    ASSERT_EQ(holder.list.GetObjectCount(), 3);
    EXPECT_EQ(holder.list.GetObjectAt(2), nullptr);
    holder.list.DrawAll();
}

TEST_F(PostUpdateTest, ACorruptListFailsWithItsMessageAndKeepsWhatWasRead)
{
    // The expected outcome of each damaged list. A count of 1000000 with only 4 bytes behind it is
    // refused as a bad count before any object is read. In "second link cut short" the null link
    // is read as element 0, then link 7 breaks off after one byte, so the message names index 1
    // and one element stays.
    const struct
    {
        const char* what;
        Record bytes;
        const char* message;
        int32_t kept;
    } cases[] = {
        {"no count", Record().U8(1), "Невозможно загрузить количество объектов.", 0},
        {"negative count", Record().I32(-3), "Невозможно загрузить количество объектов.", 0},
        {"count beyond the data", Record().I32(1000000).I32(-1), "Невозможно загрузить количество объектов.", 0},
        {"second link cut short", Record().I32(2).I32(-1).I32(7).U8(0), "Невозможно загрузить объект [1].", 1},
        // A link to an object that is no node.
        {"wrong class", Record().I32(1).NewObject(4, "Qyx.RenderShadowmapEffectController", "c").U8(1),
         "Невозможно загрузить объект [0].", 0},
    };
    for (const auto& c : cases)
    {
        // Adds the case name to a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.what);
        QyxTest::ScopedLogCapture log;
        // A new list per case, so that the final count comes from this load alone.
        ListHolder holder;
        std::unique_ptr<Stream> in = QyxTest::ReadStream(c.bytes.data);
        EXPECT_EQ(holder.list.Load(*in), 1);
        EXPECT_TRUE(QyxTest::LoggedError(log, c.message));
        // Elements read before the error are not taken back, so a caller that sees 1 may still
        // hold part of a list.
        EXPECT_EQ(holder.list.GetObjectCount(), c.kept);
    }
}

TEST_F(PostUpdateTest, AFailedReflectionRecordNamesTheFieldThatFailed)
{
    const char* type = "Qyx.RenderScreenspaceReflectTextureController";
    // Both records start with a valid object part and active flag. In the first the plane link
    // leads to an object of another class; in the second the plane is null (-1) and a single byte
    // stands where the 32-bit count should be. The expected texts are the beginnings of the
    // messages, since the id that follows varies.
    const struct
    {
        const char* what;
        Record bytes;
        const char* message;
    } cases[] = {
        {"plane node of another class",
         Record().NewObject(3, type, "r").U8(1).NewObject(4, "Qyx.RenderShadowmapEffectController", "c").U8(1),
         "Невозможно загрузить узел. ID["},
        {"list cut short", Record().NewObject(3, type, "r").U8(1).I32(-1).U8(1), "Невозможно загрузить узлы. Имя[r]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Expects the load to be refused with the given message in the log.
        QyxTest::ExpectRefused(c.bytes.data, c.message);
    }
}
