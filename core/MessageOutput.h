#ifndef QYX_MESSAGEOUTPUT_H
#define QYX_MESSAGEOUTPUT_H

#include "core/Named.h"
#include "core/RefCounted.h"

namespace Qyx
{

// A target of the log; the name identifies it in the log's own messages.
class MessageOutput : public RefCounted, public Named
{
public:
    explicit MessageOutput(const String& name) : Named(name) {}

    virtual void Print(int level, const String& text) = 0;
};

}

#endif
