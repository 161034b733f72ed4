#ifndef QYX_TESTS_CORE_TESTCLASSES_H
#define QYX_TESTS_CORE_TESTCLASSES_H

#include <vector>

#include "core/Object.h"
#include "scene/Controller.h"

namespace Qyx
{

// A controller that records its updates, and a plain object with one link, for the object
// model and stream tests. Their names are outside the start-up order table on purpose.
class TestController : public Controller
{
    QYX_DECLARE_CLASS(TestController)

public:
    explicit TestController(const String& name = String()) : Controller(name) {}
    void Update(double dt) override;

    static std::vector<const TestController*> updates;
};

class TestLinkObject : public Object
{
    QYX_DECLARE_CLASS(TestLinkObject)

public:
    explicit TestLinkObject(const String& name = String()) : Object(name), link(nullptr), value(0) {}
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // A plain, non-owning link: enough to make cycles and shared links.
    Object* link;
    Pointer<Object> owned;
    int32_t value;
};

QYX_REGISTER_CLASS(TestController)
QYX_REGISTER_CLASS(TestLinkObject)

}

#endif
