#ifndef QYX_OBJECT_H
#define QYX_OBJECT_H

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/Array.h"
#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "core/Named.h"
#include "core/Pointer.h"
#include "core/RefCounted.h"
#include "core/TypeRecord.h"

namespace Qyx
{

class Controller;
class LinkVisitor;
class Object;
class ObjectSearch;
class Stream;

typedef Array<Object*> ObjectArray;

struct ControllerNode
{
    Pointer<Controller> controller;
    ControllerNode* next = nullptr;
};

// The root of every engine class: a name, a process-wide id, attached controllers and the
// shared reference count.
class Object : public Named, public virtual RefCounted
{
public:
    static const TypeRecord TYPE;
    static int Create(Object** out);
    static int InitializeFactory();
    static int TerminateFactory();
    static bool RegisterFactory();

    explicit Object(const String& name = String());
    ~Object() override;

    virtual const TypeRecord* GetType() const { return &TYPE; }
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);
    // This object when its name equals name, else the first match among its parts, depth
    // first in the order ShowSearchParts gives them.
    Object* FindObjectByName(const String& name);
    // Appends every object of the type (or one derived from it) that the same walk reaches,
    // each once; out holds no references.
    void CollectObjectsOfType(const TypeRecord* type, ObjectArray& out);
    // Shows the search the objects it goes on to from this one, in search order; classes
    // add their parts after their parent class's (ObjectSearch). Object's: its controllers.
    virtual void ShowSearchParts(ObjectSearch& search);
    virtual void RunControllers(double dt);
    // Shows the visitor every engine object this object holds a reference to; a dropping
    // visitor takes them all (LinkVisitor). Object's: its controllers.
    virtual void VisitLinks(LinkVisitor& visitor);
    // Called on every object of a graph once the whole graph has been read.
    virtual void OnGraphLoaded() {}

    int32_t GetId() const { return m_id; }
    bool IsOfType(const TypeRecord& type) const { return GetType()->DerivesFrom(type); }

    int GetControllerCount() const;
    Controller* GetController(int index) const;
    int AttachController(Controller* controller);
    int RemoveAllControllers();
    // True when object is among the controllers of this object or of its controllers.
    bool HasInControllerTree(const Object* object) const;

    // The id the next constructed object will get.
    static int32_t PeekNextId();

protected:
    // Attaches a controller whose loop test is done; one that closesLoop is refused.
    int AttachController(Controller* controller, bool closesLoop);
    // The loop test of a controller read by this object's Load, linear over a whole load;
    // cleared holds what was found not to lead back (Object.cpp tells why this suffices).
    bool LeadsBackWhileLoading(const Object* controller, std::unordered_set<const Object*>& cleared) const;
    // Whether object stands in the controller trees below pending, looking at the controllers
    // made after the id newerThan that seen does not hold yet, and adding them to it.
    static bool ControllerTreeHolds(std::vector<const Object*>& pending, const Object* object,
                                    std::unordered_set<const Object*>& seen, int32_t newerThan);

    int32_t m_id;
    ControllerNode* m_controllers;
};

}

#define QYX_CONCAT_INNER(a, b) a##b
#define QYX_CONCAT(a, b) QYX_CONCAT_INNER(a, b)

// Declares the type record and the factory functions of an engine class.
#define QYX_DECLARE_CLASS(X)                                                   \
public:                                                                        \
    static const ::Qyx::TypeRecord TYPE;                                       \
    const ::Qyx::TypeRecord* GetType() const override { return &TYPE; }        \
    static int Create(::Qyx::Object** out);                                    \
    static int InitializeFactory();                                            \
    static int TerminateFactory();                                             \
    static bool RegisterFactory();

// Every source file that includes a class's header registers the class during static
// initialisation; the class's once-flag makes all but the first call do nothing.
#define QYX_REGISTER_CLASS(X)                                                  \
    namespace {                                                                \
    [[maybe_unused]] const bool QYX_CONCAT(g_registered, X) = X::RegisterFactory(); \
    }

#define QYX_IMPLEMENT_FACTORY_REGISTRATION(X)                                  \
    int X::InitializeFactory()                                                 \
    {                                                                          \
        return ::Qyx::GetFactoryTable().Insert(X::TYPE.GetName(), &X::Create) ? 0 : 1; \
    }                                                                          \
    int X::TerminateFactory()                                                  \
    {                                                                          \
        ::Qyx::GetFactoryTable().Remove(X::TYPE.GetName());                    \
        return 0;                                                              \
    }                                                                          \
    bool X::RegisterFactory()                                                  \
    {                                                                          \
        static bool registered = false;                                        \
        return ::Qyx::RegisterClassOnce(registered, "Qyx." #X, &X::InitializeFactory, &X::TerminateFactory); \
    }

// A class that the object stream can create.
#define QYX_IMPLEMENT_CLASS(X, PARENT)                                         \
    const ::Qyx::TypeRecord X::TYPE("Qyx." #X, &PARENT::TYPE);                 \
    int X::Create(::Qyx::Object** out) { return ::Qyx::CreateInstance<X>(out); } \
    QYX_IMPLEMENT_FACTORY_REGISTRATION(X)

// An abstract class: its factory entry creates nothing.
#define QYX_IMPLEMENT_ABSTRACT_CLASS(X, PARENT)                                \
    const ::Qyx::TypeRecord X::TYPE("Qyx." #X, &PARENT::TYPE);                 \
    int X::Create(::Qyx::Object** out) { return ::Qyx::NotCreatableFactory(out); } \
    QYX_IMPLEMENT_FACTORY_REGISTRATION(X)

namespace Qyx
{
QYX_REGISTER_CLASS(Object)
}

#endif
