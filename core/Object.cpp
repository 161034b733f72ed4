#include "core/Object.h"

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

const TypeRecord Object::TYPE("Qyx.Object", nullptr);

int Object::Create(Object**)
{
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
    static bool registered = false;
    return RegisterClassOnce(registered, "Qyx.Object", &Object::InitializeFactory, &Object::TerminateFactory);
}

Object::Object(const String& name)
    : Named(name), m_id(g_nextObjectId++), m_controllers(nullptr)
{
}

Object::~Object()
{
    // A controller that something else keeps alive must not point back at a dead object.
    for (ControllerNode* node = m_controllers; node; node = node->next)
    {
        if (node->controller->GetControlledObject() == this)
            node->controller->SetControlledObject(nullptr);
    }
    RemoveAllControllers();
}

int32_t Object::PeekNextId()
{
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
    if (index < 0)
        return nullptr;
    ControllerNode* node = m_controllers;
    for (int i = 0; node && i < index; ++i)
        node = node->next;
    return node ? node->controller.Get() : nullptr;
}

int Object::AttachController(Controller* controller)
{
    if (!controller)
    {
        LogWarning("Указатель на устанавливаемый контроллер равен 0. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 3;
    }
    // An object controlling itself, directly or through the controllers of its controller,
    // would own itself and make every walk over controllers endless.
    if (static_cast<Object*>(controller) == this || controller->HasInControllerTree(this))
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
    // Iterative: the trees of a hostile stream can be deep. They hold no cycles, since
    // every attach goes through this test.
    Array<const Object*> pending(16, 16);
    pending.Append(this);
    while (pending.GetCount() > 0)
    {
        const Object* current = pending[pending.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1);
        for (ControllerNode* node = current->m_controllers; node; node = node->next)
        {
            const Object* controller = node->controller.Get();
            if (controller == object)
                return true;
            pending.Append(controller);
        }
    }
    return false;
}

int Object::RemoveAllControllers()
{
    while (m_controllers)
    {
        ControllerNode* node = m_controllers;
        m_controllers = node->next;
        delete node;
    }
    return 0;
}

void Object::VisitLinks(LinkVisitor& visitor)
{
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
        if (AttachController(static_cast<Controller*>(object)) != 0)
        {
            LogError("Невозможно установить контроллер объекта. Имя[%s] ID[%d]", m_name.GetText(), m_id);
            return 1;
        }
    }
    return 0;
}

}
