#include "core/WindowMessage.h"

#include "core/KeyMap.h"

namespace Qyx
{

namespace
{

bool Make(InputEvent& event, int32_t device, int32_t action, int32_t code, int32_t value)
{
    event.device = device;
    event.action = action;
    event.code = code;
    event.value = value;
    return true;
}

}

bool TranslateWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam, InputEvent& event)
{
    switch (message)
    {
    case WINDOW_MESSAGE_DESTROY:
    case WINDOW_MESSAGE_CLOSE:
    case WINDOW_MESSAGE_QUIT:
        return Make(event, DEVICE_SYSTEM, ACTION_CLOSE, 0, 0);
    case WINDOW_MESSAGE_KEY_DOWN:
    case WINDOW_MESSAGE_SYSTEM_KEY_DOWN:
        return Make(event, DEVICE_KEYBOARD, ACTION_PRESS, TranslateVirtualKey(wParam), 0);
    case WINDOW_MESSAGE_KEY_UP:
    case WINDOW_MESSAGE_SYSTEM_KEY_UP:
        return Make(event, DEVICE_KEYBOARD, ACTION_RELEASE, TranslateVirtualKey(wParam), 0);
    case WINDOW_MESSAGE_MOUSE_MOVE:
    {
        // Unsigned words: a position left of or above the window arrives as 65535 and so on.
        uint64_t bits = static_cast<uint64_t>(lParam);
        return Make(event, DEVICE_MOUSE, ACTION_MOVE, static_cast<int32_t>(bits & 0xFFFF),
                    static_cast<int32_t>((bits >> 16) & 0xFFFF));
    }
    case WINDOW_MESSAGE_LEFT_BUTTON_DOWN:
        return Make(event, DEVICE_MOUSE, ACTION_PRESS, BUTTON_LEFT, 0);
    case WINDOW_MESSAGE_RIGHT_BUTTON_DOWN:
        return Make(event, DEVICE_MOUSE, ACTION_PRESS, BUTTON_RIGHT, 0);
    case WINDOW_MESSAGE_MIDDLE_BUTTON_DOWN:
        return Make(event, DEVICE_MOUSE, ACTION_PRESS, BUTTON_MIDDLE, 0);
    case WINDOW_MESSAGE_LEFT_BUTTON_UP:
        return Make(event, DEVICE_MOUSE, ACTION_RELEASE, BUTTON_LEFT, 0);
    case WINDOW_MESSAGE_RIGHT_BUTTON_UP:
        return Make(event, DEVICE_MOUSE, ACTION_RELEASE, BUTTON_RIGHT, 0);
    case WINDOW_MESSAGE_MIDDLE_BUTTON_UP:
        return Make(event, DEVICE_MOUSE, ACTION_RELEASE, BUTTON_MIDDLE, 0);
    case WINDOW_MESSAGE_WHEEL:
    case WINDOW_MESSAGE_HORIZONTAL_WHEEL:
        return Make(event, DEVICE_MOUSE, ACTION_PRESS, BUTTON_WHEEL, 0);
    case WINDOW_MESSAGE_SIDE_BUTTON_DOWN:
    case WINDOW_MESSAGE_SIDE_BUTTON_UP:
    {
        const uint64_t side = (wParam >> 16) & 0xFFFF;
        if (side != SIDE_BUTTON_BACK && side != SIDE_BUTTON_FORWARD)
            return false;
        return Make(event, DEVICE_MOUSE, message == WINDOW_MESSAGE_SIDE_BUTTON_DOWN ? ACTION_PRESS : ACTION_RELEASE,
                    side == SIDE_BUTTON_BACK ? BUTTON_BACK : BUTTON_FORWARD, 0);
    }
    default:
        return false;
    }
}

}
