#ifndef QYX_CONTROLLER_H
#define QYX_CONTROLLER_H

#include "core/Object.h"

namespace Qyx
{

// Base of every time-driven behaviour. The controlled object owns the controller through its
// list; the controller keeps only a plain pointer back.
class Controller : public Object
{
    QYX_DECLARE_CLASS(Controller)

public:
    explicit Controller(const String& name = String());

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Advance by dt seconds; inactive controllers do nothing.
    virtual void Update(double dt);
    // Return to the start of whatever the controller plays.
    virtual void Reset();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    Object* GetControlledObject() const { return m_controlledObject; }
    void SetControlledObject(Object* object) { m_controlledObject = object; }

protected:
    bool m_active;
    Object* m_controlledObject;
};

QYX_REGISTER_CLASS(Controller)

}

#endif
