#ifndef QYX_WINDOWMESSAGE_H
#define QYX_WINDOWMESSAGE_H

#include <cstdint>

#include "core/InputEvent.h"

namespace Qyx
{

// The Windows message numbers that become input events, spelled out so that the
// translation needs no windows.h.
enum WindowMessageId : uint32_t
{
    WINDOW_MESSAGE_DESTROY = 0x0002,
    WINDOW_MESSAGE_CLOSE = 0x0010,
    WINDOW_MESSAGE_QUIT = 0x0012,
    WINDOW_MESSAGE_KEY_DOWN = 0x0100,
    WINDOW_MESSAGE_KEY_UP = 0x0101,
    WINDOW_MESSAGE_SYSTEM_KEY_DOWN = 0x0104,
    WINDOW_MESSAGE_SYSTEM_KEY_UP = 0x0105,
    WINDOW_MESSAGE_MOUSE_MOVE = 0x0200,
    WINDOW_MESSAGE_LEFT_BUTTON_DOWN = 0x0201,
    WINDOW_MESSAGE_LEFT_BUTTON_UP = 0x0202,
    WINDOW_MESSAGE_RIGHT_BUTTON_DOWN = 0x0204,
    WINDOW_MESSAGE_RIGHT_BUTTON_UP = 0x0205,
    WINDOW_MESSAGE_MIDDLE_BUTTON_DOWN = 0x0207,
    WINDOW_MESSAGE_MIDDLE_BUTTON_UP = 0x0208,
    WINDOW_MESSAGE_WHEEL = 0x020A,
    WINDOW_MESSAGE_SIDE_BUTTON_DOWN = 0x020B,
    WINDOW_MESSAGE_SIDE_BUTTON_UP = 0x020C,
    WINDOW_MESSAGE_HORIZONTAL_WHEEL = 0x020E
};

// The side button that a side-button message names in the high word of wParam.
const uint64_t SIDE_BUTTON_BACK = 1;
const uint64_t SIDE_BUTTON_FORWARD = 2;

// The window procedure's translation: true and the event for the messages the engine knows,
// false for every other (double clicks, activation...). System keys (Alt, F10 and their
// combinations) are keys like any other, and the side buttons and the wheels are buttons, so
// that each ends a screensaver run as Windows' own screensavers end.
bool TranslateWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam, InputEvent& event);

}

#endif
