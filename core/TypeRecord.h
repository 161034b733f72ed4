#ifndef QYX_TYPERECORD_H
#define QYX_TYPERECORD_H

#include "core/Named.h"

namespace Qyx
{

// Run-time type record of an engine class: the type name ("Qyx.Node") and the parent's
// record. Records are compared by address.
class TypeRecord : public Named
{
public:
    TypeRecord(const char* name, const TypeRecord* parent) : Named(String(name)), m_parent(parent) {}

    const TypeRecord* GetParent() const { return m_parent; }

    // True when this record or one of its ancestors is other; a class derives from itself.
    bool DerivesFrom(const TypeRecord& other) const
    {
        for (const TypeRecord* type = this; type; type = type->m_parent)
        {
            if (type == &other)
                return true;
        }
        return false;
    }

private:
    const TypeRecord* m_parent;
};

}

#endif
