/*
 * Holds a text name; SetName is virtual, so a derived class can react when the name changes.
 */
#ifndef QYX_NAMED_H
#define QYX_NAMED_H

#include "core/String.h"

namespace Qyx
{

class Named
{
public:
    explicit Named(const String& name = String()) : m_name(name) {}
    virtual ~Named() {}

    virtual void SetName(const String& name) { m_name = name; }
    const String& GetName() const { return m_name; }

protected:
    String m_name;
};

}

#endif
