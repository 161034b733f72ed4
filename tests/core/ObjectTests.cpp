/*
 * Checks how engine objects take ids, hold controllers, find and collect one another, load from a
 * stream and count references. Controllers form a graph: an object lists the controllers it holds,
 * and a controller, being an object, can hold more, so the tests build shared, deep and looping
 * shapes both through AttachController and from hand-written records. Most stream tests write or
 * assemble bytes, rewind, and then read new objects. Refusals are checked twice, by return code
 * and by the captured log line, whose wording is therefore part of what is tested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "tests/core/TestClasses.h"
#include "tests/support/Bytes.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

// Starts and ends the engine around each test. If the start fails, the assertion skips the test
// body, but TearDown still runs.
class ObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        // The list is static and outlives a test, so without this the counts would include updates
        // recorded by an earlier one.
        TestController::updates.clear();
    }
    void TearDown() override { EngineTerminate(); }
};

}

TEST_F(ObjectTest, IdsRiseByOneAndLoadedObjectsGetFreshOnes)
{
    Pointer<Object> a = new TestLinkObject;
    Pointer<Object> b = new TestLinkObject;
    EXPECT_EQ(b->GetId(), a->GetId() + 1);

    Stream stream(0, 64);
    ASSERT_EQ(stream.WriteObject(a), 0);
    stream.SetPosition(0);
    // Writing entered the id in this stream's table. Emptied, the table makes the id count as new
    // again, so the record after it is read and a second object made.
    stream.GetIdTable().RemoveAll();
    // Must be taken right before the read: any object created in between would use up this id.
    int32_t next = Object::PeekNextId();
    Object* loaded = nullptr;
    ASSERT_EQ(stream.ReadObject(loaded), 0);
    // ReadObject hands out a raw pointer; taking a reference here gets the object released when
    // the test ends.
    Pointer<Object> hold = loaded;
    EXPECT_EQ(loaded->GetId(), next);
    EXPECT_NE(loaded->GetId(), a->GetId());
}

// Attaching puts a controller at the front, so A, B, C gives the list C, B, A, and index 3, one
// past the end, answers null.
TEST_F(ObjectTest, ControllersRunNewestFirstAndKeepTheirOrderThroughAStream)
{
    Pointer<Object> owner = new TestLinkObject(String("owner"));
    Pointer<TestController> a = new TestController(String("A"));
    Pointer<TestController> b = new TestController(String("B"));
    Pointer<TestController> c = new TestController(String("C"));
    ASSERT_EQ(owner->AttachController(a), 0);
    ASSERT_EQ(owner->AttachController(b), 0);
    ASSERT_EQ(owner->AttachController(c), 0);
    EXPECT_EQ(owner->GetControllerCount(), 3);
    EXPECT_EQ(owner->GetController(0), c.Get());
    EXPECT_EQ(owner->GetController(2), a.Get());
    EXPECT_EQ(owner->GetController(3), nullptr);
    EXPECT_EQ(a->GetControlledObject(), owner.Get());

    owner->RunControllers(0.1);
    ASSERT_EQ(TestController::updates.size(), 3u);
    EXPECT_EQ(TestController::updates[0], c.Get());
    EXPECT_EQ(TestController::updates[2], a.Get());

    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(owner), 0);
    stream.SetPosition(0);
    stream.GetIdTable().RemoveAll();
    Object* loaded = nullptr;
    ASSERT_EQ(stream.ReadObject(loaded), 0);
    Pointer<Object> hold = loaded;
    ASSERT_EQ(loaded->GetControllerCount(), 3);
    // The loaded controllers are new objects at other addresses, so order is compared by name.
    // Loading also attaches at the front, which means the record has to list the oldest first for
    // C to end up at index 0 again.
    EXPECT_TRUE(loaded->GetController(0)->GetName() == "C");
    EXPECT_TRUE(loaded->GetController(1)->GetName() == "B");
    EXPECT_TRUE(loaded->GetController(2)->GetName() == "A");
    EXPECT_EQ(loaded->GetController(0)->GetControlledObject(), loaded);
}

// A refused attach answers 3, logs the name and id of the object it was called on, and changes
// nothing: the list stays empty and the reference count stays at 1.
TEST_F(ObjectTest, AttachRefusesNullAndSelf)
{
    QyxTest::ScopedLogCapture log;
    Pointer<TestController> controller = new TestController(String("self"));
    EXPECT_EQ(controller->AttachController(nullptr), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Указатель на устанавливаемый контроллер равен 0. Имя[self] ID["
                                               + std::to_string(controller->GetId()) + "]"));
    log.Clear();
    EXPECT_EQ(controller->AttachController(controller), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Установка контроллера замыкает цикл. Имя[self] ID["
                                               + std::to_string(controller->GetId()) + "]"));
    EXPECT_EQ(controller->GetControllerCount(), 0);
    EXPECT_EQ(controller->GetReferences(), 1);

    // A cycle through the controllers' own lists is refused too.
    Pointer<TestController> second = new TestController(String("second"));
    Pointer<TestController> third = new TestController(String("third"));
    // Builds controller -> second -> third. Attaching controller to third would close the loop
    // over three objects, and attaching it to second would close it over two.
    ASSERT_EQ(controller->AttachController(second), 0);
    ASSERT_EQ(second->AttachController(third), 0);
    // The earlier loop warning begins with the same words; clearing leaves just the lines of the
    // next call to match.
    log.Clear();
    EXPECT_EQ(third->AttachController(controller), 3);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Установка контроллера замыкает цикл. Имя[third] ID["
                                               + std::to_string(third->GetId()) + "]"));
    EXPECT_EQ(second->AttachController(controller), 3);
    EXPECT_EQ(third->GetControllerCount(), 0);
    // Found two levels down, which shows that the refusals left the accepted links in place.
    EXPECT_EQ(controller->FindObjectByName(String("third")), third.Get());
}

TEST_F(ObjectTest, LoadRefusesALinkThatIsNotAController)
{
    // An object record whose controller link names a plain object.
    Pointer<Object> owner = new TestLinkObject(String("owner"));
    Pointer<Object> notController = new TestLinkObject(String("plain"));
    Stream stream(0, 256);
    // Written by hand in record order: id, class name, object name, controller count, then the
    // links. The record may stop after its single link, since loading fails there and never gets
    // to the fields that follow.
    stream.WriteInt32(owner->GetId());
    stream.WriteText(String("Qyx.TestLinkObject"));
    stream.WriteText(String("owner"));
    stream.WriteInt32(1);
    ASSERT_EQ(stream.WriteObject(notController), 0);
    stream.SetPosition(0);
    stream.GetIdTable().RemoveAll();

    QyxTest::ScopedLogCapture log;
    Object* loaded = nullptr;
    EXPECT_EQ(stream.ReadObject(loaded), 1);
    EXPECT_EQ(loaded, nullptr);
    bool found = false;
    // Compares just the start of each line, so details logged after this sentence don't matter.
    for (const QyxTest::LogLine& line : log.Lines())
        found = found || line.text.find("Невозможно загрузить контроллер объекта.") == 0;
    EXPECT_TRUE(found);
}

// The link from a controller back to its object must not count as a reference, or the two would
// keep each other alive. The object therefore has to clear it when it dies at the end of the inner
// scope.
TEST_F(ObjectTest, AControllerOutlivingItsObjectLosesTheLink)
{
    Pointer<TestController> controller = new TestController(String("kept"));
    {
        Pointer<Object> owner = new TestLinkObject(String("owner"));
        owner->AttachController(controller);
        EXPECT_EQ(controller->GetControlledObject(), owner.Get());
    }
    EXPECT_EQ(controller->GetControlledObject(), nullptr);
}

TEST_F(ObjectTest, FindAndCollectVisitControllers)
{
    Pointer<Object> owner = new TestLinkObject(String("Name"));
    Pointer<TestController> controller = new TestController(String("name"));
    owner->AttachController(controller);
    // Names are compared with case: "Name" is the owner, "name" its controller, and "NAME" matches
    // neither.
    EXPECT_EQ(owner->FindObjectByName(String("Name")), owner.Get());
    EXPECT_EQ(owner->FindObjectByName(String("name")), controller.Get());
    EXPECT_EQ(owner->FindObjectByName(String("NAME")), nullptr);

    ObjectArray all(1, 1);
    owner->CollectObjectsOfType(&Object::TYPE, all);
    // The starting object is collected too, and a derived class counts as its base: owner and
    // controller are both Object, while just one of them is a Controller.
    EXPECT_EQ(all.GetCount(), 2);
    ObjectArray controllers(1, 1);
    owner->CollectObjectsOfType(&Controller::TYPE, controllers);
    ASSERT_EQ(controllers.GetCount(), 1);
    EXPECT_EQ(controllers[0], controller.Get());
}

// A controller listed twice, and once more below another: collected once, where a walk over
// every path would name it three times.
TEST_F(ObjectTest, ACollectionNamesAnObjectReachedAlongSeveralPathsOnce)
{
    Pointer<Object> owner = new TestLinkObject(String("owner"));
    Pointer<TestController> shared = new TestController(String("shared"));
    Pointer<TestController> other = new TestController(String("other"));
    ASSERT_EQ(owner->AttachController(shared), 0);
    // Attaching the same controller again is accepted and gives it a second entry in the list.
    ASSERT_EQ(owner->AttachController(shared), 0);
    ASSERT_EQ(other->AttachController(shared), 0);
    ASSERT_EQ(owner->AttachController(other), 0);
    ObjectArray found(4, 4);
    owner->CollectObjectsOfType(&Controller::TYPE, found);
    ASSERT_EQ(found.GetCount(), 2);
    // Depth first in list order: the newest, other, and what it holds come first.
    EXPECT_EQ(found[0], other.Get());
    EXPECT_EQ(found[1], shared.Get());
}

TEST_F(ObjectTest, FactoryTableCreatesConcreteClassesOnly)
{
    QyxTest::ScopedLogCapture log;
    Object* object = nullptr;
    // An abstract class answers 1 and leaves the result null, whereas a concrete one answers 0 and
    // hands out an object with an empty name.
    EXPECT_EQ(CreateObjectByName(String("Qyx.Controller"), &object), 1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateObjectByName(String("Qyx.Object"), &object), 1);
    EXPECT_TRUE(log->Contains(LOG_CRITICAL, "Создание объекта абстрактного класса [Object]."));
    EXPECT_EQ(CreateObjectByName(String("Qyx.TestController"), &object), 0);
    ASSERT_NE(object, nullptr);
    Pointer<Object> hold = object;
    EXPECT_EQ(object->GetType(), &TestController::TYPE);
    EXPECT_TRUE(object->GetName() == "");
}

TEST_F(ObjectTest, RegistrationRunsOnce)
{
    EngineFunctionList* list = GetInitializeFunctions();
    ASSERT_NE(list, nullptr);
    int32_t before = list->GetCount();
    for (int i = 0; i < 100; ++i)
        TestController::RegisterFactory();
    // The count was taken before the loop, so even the first of the hundred calls may add nothing:
    // the class has been registered by then.
    EXPECT_EQ(GetInitializeFunctions()->GetCount(), before);
}

TEST_F(ObjectTest, TypeRecordsDeriveAlongTheParentChain)
{
    // The relation goes up through any number of parents and includes the type itself, but never
    // leads from a base down to a derived class.
    EXPECT_TRUE(TestController::TYPE.DerivesFrom(Controller::TYPE));
    EXPECT_TRUE(TestController::TYPE.DerivesFrom(Object::TYPE));
    EXPECT_TRUE(Controller::TYPE.DerivesFrom(Controller::TYPE));
    EXPECT_FALSE(Controller::TYPE.DerivesFrom(TestController::TYPE));
    EXPECT_TRUE(Controller::TYPE.GetName() == "Qyx.Controller");
    EXPECT_EQ(Controller::TYPE.GetParent(), &Object::TYPE);
}

TEST(PointerTest, ReassignmentNeverDestroysWhatItIsAboutToHold)
{
    Pointer<TestLinkObject> parent = new TestLinkObject;
    TestLinkObject* child = new TestLinkObject;
    parent->owned = child;
    EXPECT_EQ(child->GetReferences(), 1);

    // The parent's last reference goes while the child takes its place.
    Pointer<Object> p = parent.Get();
    parent = nullptr;
    // The right side lives inside the object that p is about to release. The child must gain its
    // reference first (1 to 2); the dying parent then drops its own (2 to 1). In the other order
    // the child would reach 0 and p would hold a destroyed object.
    p = static_cast<TestLinkObject*>(p.Get())->owned;
    EXPECT_EQ(p.Get(), child);
    EXPECT_EQ(child->GetReferences(), 1);

    // Assigning the object already held follows the same rule: releasing first would take the
    // count from 1 to 0 and destroy it.
    p = child;
    EXPECT_EQ(child->GetReferences(), 1);
}

// A direct delete bypasses the counting. The object is still destroyed, and the warning gives the
// number of references left, here 2.
TEST(RefCountedTest, DestroyingAReferencedObjectWarns)
{
    QyxTest::ScopedLogCapture log;
    TestLinkObject* object = new TestLinkObject;
    object->AddReference();
    object->AddReference();
    delete object;
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Удаление объекта, имеющего ссылки. Количество ссылок [2]."));
}

namespace
{

// A TestController record with the given controller links (ids already read).
QyxTest::Bytes& ControllerRecord(QyxTest::Bytes& bytes, int32_t id, const char* name, const std::vector<int32_t>& links)
{
    // One byte closes the record after the links. A record that nests another in place of a link
    // has to add its own closing byte after the nested one.
    bytes.I32(id).Text("Qyx.TestController").Text(name).I32(static_cast<int32_t>(links.size()));
    for (int32_t link : links)
        bytes.I32(link);
    return bytes.U8(1);
}

// The buffer is exactly as long as the data, so a read past the last byte fails. The caller owns
// the stream.
Stream* ReadStream(const QyxTest::Bytes& bytes)
{
    Stream* stream = new Stream(static_cast<uint32_t>(bytes.data.size()), 16);
    stream->Write(bytes.data.data(), static_cast<uint32_t>(bytes.data.size()));
    stream->SetPosition(0);
    return stream;
}

}

// Controllers that each hold the one below twice: 2^64 paths through 64 of them. Every walk
// over them takes each once.
TEST_F(ObjectTest, ControllersSharedAlongManyPathsAreWalkedOnce)
{
    const int32_t levels = 64;
    Pointer<TestController> below = new TestController(String("level 0"));
    for (int32_t level = 1; level < levels; ++level)
    {
        // Two links per level double the paths: with three levels, 2 * 2 = 4 paths lead from the
        // top to the bottom, over just three controllers. A walk that did not remember what it had
        // visited would not finish at 64 levels.
        Pointer<TestController> above = new TestController(String(("level " + std::to_string(level)).c_str()));
        ASSERT_EQ(above->AttachController(below), 0);
        ASSERT_EQ(above->AttachController(below), 0);
        // The level below stays alive through the list of the one above, so a single handle to the
        // top is enough.
        below = above;
    }
    Pointer<TestLinkObject> owner = new TestLinkObject(String("owner"));
    ASSERT_EQ(owner->AttachController(below), 0);

    ObjectArray found(levels, levels);
    owner->CollectObjectsOfType(&Controller::TYPE, found);
    EXPECT_EQ(found.GetCount(), levels);
    EXPECT_NE(owner->FindObjectByName(String("level 0")), nullptr);
    // A missing name is the longest search, as nothing lets the walk stop early.
    EXPECT_EQ(owner->FindObjectByName(String("nothing")), nullptr);
    // The loop test walks them the same way.
    Controller* bottom = static_cast<Controller*>(owner->FindObjectByName(String("level 0")));
    EXPECT_EQ(bottom->AttachController(below), 3);
    EXPECT_EQ(bottom->GetControllerCount(), 0);
}

// Controllers read one after the other, each naming the one before as its controller: a chain
// as long as the file, whose load checks each link for a loop without walking the chain again.
TEST_F(ObjectTest, AChainOfControllersLoadsInLinearTimeAndIsWalkedWithoutRecursion)
{
    const int32_t length = 100000;
    QyxTest::Bytes bytes;
    bytes.I32(1).Text("Qyx.TestController").Text("owner").I32(length);
    // Ids start at 2 because the owner has 1. Controller i has id 2 + i and links to 1 + i, the
    // one before: for i = 1, id 3 names id 2. Those ids were already read, so records never nest
    // deeper than owner and controller, however long the chain.
    for (int32_t i = 0; i < length; ++i)
        ControllerRecord(bytes, 2 + i, i == 0 ? "first" : "link", i == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1 + i});
    bytes.U8(1);
    std::unique_ptr<Stream> stream(ReadStream(bytes));
    Object* object = nullptr;
    ASSERT_EQ(stream->ReadObject(object), 0);
    Pointer<Object> owner = object;
    EXPECT_EQ(owner->GetControllerCount(), length);
    ObjectArray found(length + 1, length);
    owner->CollectObjectsOfType(&Controller::TYPE, found);
    // One more than the chain, because the owner is a TestController itself.
    EXPECT_EQ(found.GetCount(), length + 1);
    // The newest holds the whole chain below it.
    Controller* last = owner->GetController(0);
    // The last one read is at index 0 and the first at length - 1. The search goes through all
    // 100000 controllers, where a recursive walk would need as many stack frames.
    EXPECT_EQ(last->FindObjectByName(String("first")), owner->GetController(length - 1));
}

TEST_F(ObjectTest, LoadRefusesAControllerLoopClosedInsideTheRecord)
{
    struct Case
    {
        const char* what;
        QyxTest::Bytes bytes;
    };
    std::vector<Case> cases(2);
    // The owner's controller names the owner as its own.
    cases[0].what = "one step";
    cases[0].bytes.I32(1).Text("Qyx.TestController").Text("owner").I32(1);
    // The second closing byte belongs to the owner, whose record surrounds this one.
    ControllerRecord(cases[0].bytes, 2, "c", {1}).U8(1);
    // Two steps down: c2, inside c1's record, names the owner.
    cases[1].what = "two steps";
    cases[1].bytes.I32(1).Text("Qyx.TestController").Text("owner").I32(1);
    cases[1].bytes.I32(2).Text("Qyx.TestController").Text("c1").I32(1);
    // Three closing bytes in a row, from the inside out: c2, c1, owner.
    ControllerRecord(cases[1].bytes, 3, "c2", {1}).U8(1).U8(1);
    for (const Case& c : cases)
    {
        QyxTest::ScopedLogCapture log;
        std::unique_ptr<Stream> stream(ReadStream(c.bytes));
        // Loaded objects get new ids and the owner is created first, so the warning shows this id
        // and not the 1 in the record.
        const int32_t owner = Object::PeekNextId();
        Object* object = nullptr;
        EXPECT_NE(stream->ReadObject(object), 0) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
        // The warning names the owner: the inner link to it was accepted, since the owner held
        // nothing yet, and the loop closes when the owner attaches its controller.
        EXPECT_TRUE(log->Contains(LOG_WARNING, "Установка контроллера замыкает цикл. Имя[owner] ID["
                                                   + std::to_string(owner) + "]"))
            << c.what;
    }
}
