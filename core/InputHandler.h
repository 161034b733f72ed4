#ifndef QYX_INPUTHANDLER_H
#define QYX_INPUTHANDLER_H

#include "core/InputEvent.h"
#include "core/Named.h"
#include "core/RefCounted.h"

namespace Qyx
{

// A receiver of the input events that the input manager dispatches once per frame.
class InputHandler : public RefCounted, public Named
{
public:
    explicit InputHandler(const String& name = String()) : Named(name) {}
    ~InputHandler() override {}

    // The result is ignored: a handler cannot stop the delivery to the others.
    virtual int HandleInput(const InputEvent* event) = 0;
};

}

#endif
