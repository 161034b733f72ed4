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
    WINDOW_MESSAGE_MOUSE_MOVE = 0x0200,
    WINDOW_MESSAGE_LEFT_BUTTON_DOWN = 0x0201,
    WINDOW_MESSAGE_LEFT_BUTTON_UP = 0x0202,
    WINDOW_MESSAGE_RIGHT_BUTTON_DOWN = 0x0204,
    WINDOW_MESSAGE_RIGHT_BUTTON_UP = 0x0205,
    WINDOW_MESSAGE_MIDDLE_BUTTON_DOWN = 0x0207,
    WINDOW_MESSAGE_MIDDLE_BUTTON_UP = 0x0208
};

// The window procedure's translation: true and the event for the messages the engine knows,
// false for every other (double clicks, system keys, the wheel, activation...).
bool TranslateWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam, InputEvent& event);

}

#endif
