#ifndef QYX_INPUTEVENT_H
#define QYX_INPUTEVENT_H

#include <cstdint>

namespace Qyx
{

enum InputDevice : int32_t
{
    DEVICE_KEYBOARD = 0,
    DEVICE_MOUSE = 1,
    DEVICE_SYSTEM = 2
};

enum InputAction : int32_t
{
    ACTION_PRESS = 1,
    ACTION_RELEASE = 2,
    ACTION_MOVE = 3,
    ACTION_CLOSE = 4
};

enum MouseButton : int32_t
{
    BUTTON_LEFT = 0,
    BUTTON_RIGHT = 1,
    BUTTON_MIDDLE = 2,
    // The side buttons, and a turn of either wheel (a press without a release).
    BUTTON_BACK = 3,
    BUTTON_FORWARD = 4,
    BUTTON_WHEEL = 5
};

// One input record as the window procedure queues it. code: the KeyCode of a key, the button
// of a mouse press or release, x of a mouse move; value: y of a mouse move, else 0.
struct InputEvent
{
    int32_t device;
    int32_t action;
    int32_t code;
    int32_t value;
};

static_assert(sizeof(InputEvent) == 16, "an input event is four 32-bit integers");

}

#endif
