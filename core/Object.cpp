#include "core/Object.h"

#include <unordered_set>
#include <vector>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "scene/Controller.h"

namespace Qyx
{

namespace
{
// Process-wide object counter; never reset, saved or loaded.
int32_t g_nextObjectId = 0;
}

// No parent: the chain of types ends here.
const TypeRecord Object::TYPE("Qyx.Object", nullptr);

int Object::Create(Object**)
{
    // The output parameter is not even named, so nothing is written to it; callers must go by the
    // return value.
    LogCritical("Создание объекта абстрактного класса [Object].");
    return 1;
}

int Object::InitializeFactory()
{
    if (!GetFactoryTable().Insert(TYPE.GetName(), &Object::Create))
    {
        LogCritical("Инициализация класса [Object] прошла неудачно.");
        return 1;
    }
    LogInfo("Инициализация класса [Object] прошла удачно.");
    return 0;
}

int Object::TerminateFactory()
{
    GetFactoryTable().Remove(TYPE.GetName());
    LogInfo("Завершение работы класса [Object] прошло удачно.");
    return 0;
}

bool Object::RegisterFactory()
{
    // Each source file that includes the header calls this during static initialisation; the
    // shared flag lets the class register once.
    static bool registered = false;
    return RegisterClassOnce(registered, "Qyx.Object", &Object::InitializeFactory, &Object::TerminateFactory);
}

// Ids follow the order of construction, starting at 0, and the id of a destroyed object is not
// handed out again.
Object::Object(const String& name)
    : Named(name), m_id(g_nextObjectId++), m_controllers(nullptr)
{
}

Object::~Object()
{
    // A controller that something else keeps alive must not point back at a dead object.
    for (ControllerNode* node = m_controllers; node; node = node->next)
    {
        // The controller may have been attached to another object since; that newer link must
        // stay.
        if (node->controller->GetControlledObject() == this)
            node->controller->SetControlledObject(nullptr);
    }
    RemoveAllControllers();
}

int32_t Object::PeekNextId()
{
    // Reading this before and after a step brackets the objects made in between: 40 and then 43
    // means ids 40 to 42.
    return g_nextObjectId;
}

int Object::GetControllerCount() const
{
    int count = 0;
    for (ControllerNode* node = m_controllers; node; node = node->next)
        ++count;
    return count;
}

Controller* Object::GetController(int index) const
{
    // Index 0 is the controller attached last. An index past the end runs off the list and gives
    // null.
    if (index < 0)
        return nullptr;
    ControllerNode* node = m_controllers;
    for (int i = 0; node && i < index; ++i)
        node = node->next;
    return node ? node->controller.Get() : nullptr;
}

int Object::AttachController(Controller* controller)
{
    // An object controlling itself, directly or through the controllers of its controller,
    // would own itself and make every walk over controllers endless.
    bool closesLoop = controller && (static_cast<Object*>(controller) == this || controller->HasInControllerTree(this));
    return AttachController(controller, closesLoop);
}

int Object::AttachController(Controller* controller, bool closesLoop)
{
    if (!controller)
    {
        LogWarning("Указатель на устанавливаемый контроллер равен 0. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 3;
    }
    if (closesLoop)
    {
        LogWarning("Установка контроллера замыкает цикл. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 3;
    }
    ControllerNode* node = new (std::nothrow) ControllerNode;
    if (!node)
    {
        LogWarning("Недостаточно памяти для создания узла списка при установке контроллера. Имя[%s] ID[%d]",
                   m_name.GetText(), m_id);
        return 2;
    }
    node->controller = controller;
    node->next = m_controllers;
    m_controllers = node;
    controller->SetControlledObject(this);
    return 0;
}

bool Object::HasInControllerTree(const Object* object) const
{
    // Controller lists hold controllers only.
    if (!object || !object->IsOfType(Controller::TYPE))
        return false;
    std::vector<const Object*> pending(1, this);
    std::unordered_set<const Object*> seen;
    return ControllerTreeHolds(pending, object, seen, INT32_MIN);
}

bool Object::LeadsBackWhileLoading(const Object* controller, std::unordered_set<const Object*>& cleared) const
{
    // Nothing attaches controllers to an object but its own Load (and constructors, to their
    // own new parts), so while this object loads, an object made before it keeps the tree it
    // had before it: one that cannot hold this object. Only the objects made since, those of
    // this record, are looked at, and each once for the whole record: a tree found clear of
    // this object stays so, as all it holds has finished loading.
    std::vector<const Object*> pending;
    if (controller->m_id > m_id && cleared.insert(controller).second)
        pending.push_back(controller);
    return ControllerTreeHolds(pending, this, cleared, m_id);
}

bool Object::ControllerTreeHolds(std::vector<const Object*>& pending, const Object* object,
                                 std::unordered_set<const Object*>& seen, int32_t newerThan)
{
    // Iterative, as the trees of a hostile stream can be deep, and each controller once: a
    // controller may sit in many lists, or twice in one. The trees hold no cycles, since
    // every attach is tested.
    while (!pending.empty())
    {
        const Object* current = pending.back();
        pending.pop_back();
        for (ControllerNode* node = current->m_controllers; node; node = node->next)
        {
            const Object* controller = node->controller.Get();
            if (controller == object)
                return true;
            if (controller->m_id > newerThan && seen.insert(controller).second)
                pending.push_back(controller);
        }
    }
    return false;
}

int Object::RemoveAllControllers()
{
    while (m_controllers)
    {
        ControllerNode* node = m_controllers;
        // The head moves on before the delete, which may destroy the controller, so the list never
        // points at a freed node. Back pointers are not cleared here; the destructor and
        // VisitLinks do that first.
        m_controllers = node->next;
        delete node;
    }
    return 0;
}

void Object::VisitLinks(LinkVisitor& visitor)
{
    // The visitor sees every controller before any is let go, since removal may destroy them.
    for (ControllerNode* node = m_controllers; node; node = node->next)
        visitor.Visit(node->controller.Get());
    if (!visitor.IsDropping())
        return;
    for (ControllerNode* node = m_controllers; node; node = node->next)
    {
        if (node->controller->GetControlledObject() == this)
            node->controller->SetControlledObject(nullptr);
    }
    RemoveAllControllers();
}

void Object::RunControllers(double dt)
{
    // The newest controller runs first. Update must not remove controllers from this object,
    // because the walk reads node->next afterwards.
    for (ControllerNode* node = m_controllers; node; node = node->next)
        node->controller->Update(dt);
}

Object* Object::FindObjectByName(const String& name)
{
    return ObjectSearch::FindByName(this, name);
}

void Object::CollectObjectsOfType(const TypeRecord* type, ObjectArray& out)
{
    ObjectSearch::CollectByType(this, type, out);
}

void Object::ShowSearchParts(ObjectSearch& search)
{
    for (ControllerNode* node = m_controllers; node; node = node->next)
        search.Part(node->controller.Get());
}

int Object::Save(Stream& stream)
{
    // Load reads the same sequence: name, controller count, then one link per controller. A change
    // here needs the same change there.
    if (stream.WriteText(m_name) != 0)
    {
        LogError("Невозможно сохранить имя объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    int32_t count = GetControllerCount();
    if (stream.WriteInt32(count) != 0)
    {
        LogError("Невозможно сохранить количество контроллеров объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // Oldest first: loading pushes each to the front, which restores the order.
    for (int32_t index = count - 1; index >= 0; --index)
    {
        // With A, B and C attached in turn the list is C, B, A; indices 2, 1, 0 write A, B, C, and
        // loading pushes them back to C, B, A.
        if (stream.WriteObject(GetController(index)) != 0)
        {
            LogError("Невозможно сохранить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
    }
    return 0;
}

int Object::Load(Stream& stream)
{
    String name;
    if (stream.ReadText(name) != 0)
    {
        LogError("Невозможно загрузить имя объекта. ID[%d]", m_id);
        return 1;
    }
    SetName(name);
    int32_t count = 0;
    if (stream.ReadInt32(count) != 0)
    {
        LogError("Невозможно загрузить количество контроллеров объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    // Each controller link takes at least four bytes; a larger count is corrupt.
    if (count < 0 || !stream.HasBytesLeft(static_cast<uint64_t>(count) * 4))
    {
        LogError("Невозможно загрузить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        stream.SetFailed();
        return 1;
    }
    // Controllers found not to lead back to this object (LeadsBackWhileLoading).
    std::unordered_set<const Object*> cleared;
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = nullptr;
        if (stream.ReadObject(object) != 0)
        {
            LogError("Невозможно загрузить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
        // Only a controller may go on the list, and never the object itself.
        if (object && (!object->IsOfType(Controller::TYPE) || object == this))
        {
            LogError("Невозможно загрузить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            stream.SetFailed();
            return 1;
        }
        if (AttachController(static_cast<Controller*>(object), object && LeadsBackWhileLoading(object, cleared)) != 0)
        {
            LogError("Невозможно установить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
    }
    return 0;
}

}
