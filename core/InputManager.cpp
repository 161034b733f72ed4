#include "core/InputManager.h"

#include <new>

#include "core/Array.h"
#include "core/InputHandler.h"
#include "core/Log.h"
#include "core/Pointer.h"
#include "core/SystemWindow.h"

namespace Qyx
{

namespace
{

struct HandlerNode
{
    Pointer<InputHandler> handler;
    HandlerNode* next = nullptr;
};

typedef Array<InputEvent> EventQueue;

// The array's count is the high-water mark; only its first s_pending elements are events
// of this frame.
EventQueue* s_queue = nullptr;
int32_t s_pending = 0;
// Newest first.
HandlerNode* s_handlers = nullptr;

const int32_t QUEUE_CAPACITY = 128;
const int32_t QUEUE_GROWTH = 128;

}

bool InputManager::RegisterInitialize()
{
    static bool registered = false;
    return RegisterInitializeOnce(registered, "InputManager", &InputManager::Initialize);
}

bool InputManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "InputManager", &InputManager::Terminate);
}

int InputManager::Initialize()
{
    LogInfo("Инициализация менеджера ввода.");
    if (!s_queue)
    {
        s_queue = new (std::nothrow) EventQueue(QUEUE_CAPACITY, QUEUE_GROWTH);
        if (!s_queue)
        {
            LogError("Недостаточно памяти для инициализации менеджера ввода.");
            return 1;
        }
    }
    s_pending = 0;
    LogInfo("Менеджер ввода инициализирован.");
    return 0;
}

int InputManager::Terminate()
{
    LogInfo("Завершение работы менеджера ввода.");
    delete s_queue;
    s_queue = nullptr;
    s_pending = 0;
    while (s_handlers)
    {
        HandlerNode* node = s_handlers;
        s_handlers = node->next;
        delete node;
    }
    LogInfo("Менеджер ввода завершил работу.");
    return 0;
}

void InputManager::PostInputEvent(const InputEvent& event)
{
    // A window destroyed after the engine stopped still sends its WM_DESTROY.
    if (!s_queue)
        return;
    if (s_pending == s_queue->GetCount())
        s_queue->Append(event);
    else
        (*s_queue)[s_pending] = event;
    ++s_pending;
}

int InputManager::DispatchInput()
{
    if (PumpMessages() != 0)
    {
        LogError("Системный ввод неудачен.");
        return 1;
    }
    if (!s_queue)
        return 0;
    for (HandlerNode* node = s_handlers; node; node = node->next)
    {
        // The pending count and the storage are read afresh for every call: a handler may
        // post events, which go to it and to the handlers after it.
        for (int32_t i = 0; i < s_pending; ++i)
        {
            // A copy, so that an event posted from inside the handler cannot move the
            // storage under the record it is reading.
            InputEvent event = (*s_queue)[i];
            node->handler->HandleInput(&event);
        }
    }
    s_pending = 0;
    return 0;
}

int InputManager::RegisterInputHandler(InputHandler* handler)
{
    if (!handler)
    {
        LogWarning("Указатель на обработчик ввода равен 0.");
        return 3;
    }
    for (HandlerNode* node = s_handlers; node; node = node->next)
    {
        if (node->handler == handler)
        {
            LogWarning("Обработчик ввода [%s] уже зарегестрирован.", handler->GetName().GetText());
            return 0;
        }
    }
    HandlerNode* node = new (std::nothrow) HandlerNode;
    if (!node)
    {
        LogError("Недостаточно памяти для регистрации обработчика ввода [%s].", handler->GetName().GetText());
        return 2;
    }
    node->handler = handler;
    node->next = s_handlers;
    s_handlers = node;
    return 0;
}

int32_t InputManager::GetPendingCount()
{
    return s_pending;
}

int32_t InputManager::GetQueueCapacity()
{
    return s_queue ? s_queue->GetCapacity() : 0;
}

int32_t InputManager::GetHandlerCount()
{
    int32_t count = 0;
    for (HandlerNode* node = s_handlers; node; node = node->next)
        ++count;
    return count;
}

}
