#ifndef QYX_INPUTMANAGER_H
#define QYX_INPUTMANAGER_H

#include <cstdint>

#include "core/EngineFunctions.h"
#include "core/InputEvent.h"

namespace Qyx
{

class InputHandler;

// The queue between the window procedure and the registered input handlers.
class InputManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    // Queues a copy; outside Initialize..Terminate the event is dropped.
    static void PostInputEvent(const InputEvent& event);
    // Pumps the window messages, then hands every queued event to every handler, newest
    // registration first. 0, or 1 when pumping failed.
    static int DispatchInput();
    // Handlers stay registered, with a reference, until Terminate.
    static int RegisterInputHandler(InputHandler* handler);

    // The events of this frame, and the room the queue has.
    static int32_t GetPendingCount();
    static int32_t GetQueueCapacity();
    static int32_t GetHandlerCount();
};

namespace
{
[[maybe_unused]] const bool g_registeredInputManager =
    InputManager::RegisterInitialize() && InputManager::RegisterTerminate();
}

}

#endif
