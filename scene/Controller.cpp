/*
 * Gives controllers their common state and stream record: the object data followed by the active
 * flag. Update and Reset are empty here, so a derived class supplies the behaviour.
 */
#include "scene/Controller.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Controller, Object)

Controller::Controller(const String& name)
    : Object(name), m_active(true), m_controlledObject(nullptr)
{
}

// The active flag is not tested here; an override or its caller has to do that.
void Controller::Update(double)
{
}

void Controller::Reset()
{
}

int Controller::Save(Stream& stream)
{
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteBool(m_active) != 0)
    {
        LogError("Невозможно сохранить флаг активности контроллера. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

// The controlled object is not part of the record, so a load leaves that pointer as it was.
int Controller::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    if (stream.ReadBool(m_active) != 0)
    {
        LogError("Невозможно загрузить флаг активности контроллера. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

}
