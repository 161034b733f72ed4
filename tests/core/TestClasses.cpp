/*
 * Test doubles for the object model: one logs its updates in a shared static list, the other saves
 * and loads an integer and two object references through a stream.
 */
#include "tests/core/TestClasses.h"

#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(TestController, Controller)
QYX_IMPLEMENT_CLASS(TestLinkObject, Object)

std::vector<const TestController*> TestController::updates;

void TestController::Update(double)
{
    if (m_active)
        updates.push_back(this);
}

int TestLinkObject::Save(Stream& stream)
{
    if (Object::Save(stream) != 0)
        return 1;
    if (stream.WriteInt32(value) != 0)
        return 1;
    if (stream.WriteObject(owned) != 0)
        return 1;
    return stream.WriteObject(link);
}

int TestLinkObject::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
        return 1;
    // Reads follow Save's order: base data, value, owned, then link.
    if (stream.ReadInt32(value) != 0)
        return 1;
    Object* object = nullptr;
    if (stream.ReadObject(object) != 0)
        return 1;
    owned = object;
    return stream.ReadObject(link);
}

}
