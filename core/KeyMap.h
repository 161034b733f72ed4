#ifndef QYX_KEYMAP_H
#define QYX_KEYMAP_H

#include <array>
#include <cstdint>

namespace Qyx
{

// The engine's key numbers. They do not follow the Windows virtual keys: KeyMap translates.
enum KeyCode : int32_t
{
    KEY_0 = 0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    KEY_A = 10, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_ADD = 36,
    KEY_APOSTROPHE = 37,
    KEY_BACKSPACE = 38,
    KEY_BACKSLASH = 39,
    KEY_CAPITAL = 40,
    KEY_COMMA = 41,
    KEY_DELETE = 42,
    KEY_DIVIDE = 43,
    KEY_PERIOD = 44,
    KEY_DOWN = 45,
    KEY_END = 46,
    KEY_RETURN = 47,
    KEY_EQUALS = 48,
    KEY_ESCAPE = 49,
    KEY_F1 = 50, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
    KEY_GRAVE = 62,
    KEY_HOME = 63,
    KEY_INSERT = 64,
    KEY_LEFT_BRACKET = 65,
    KEY_LEFT_CONTROL = 66,
    KEY_LEFT = 67,
    KEY_LEFT_ALT = 68,
    KEY_LEFT_SHIFT = 69,
    KEY_MINUS = 70,
    KEY_MULTIPLY = 71,
    KEY_PAGE_DOWN = 72,
    KEY_NUMLOCK = 73,
    KEY_NUMPAD_0 = 74, KEY_NUMPAD_1, KEY_NUMPAD_2, KEY_NUMPAD_3, KEY_NUMPAD_4, KEY_NUMPAD_5, KEY_NUMPAD_6,
    KEY_NUMPAD_7, KEY_NUMPAD_8, KEY_NUMPAD_9,
    KEY_DECIMAL = 84,
    KEY_SUBTRACT = 85,
    KEY_PAUSE = 86,
    KEY_PAGE_UP = 87,
    KEY_PRINT_SCREEN = 88,
    KEY_RIGHT_BRACKET = 89,
    KEY_RIGHT_CONTROL = 90,
    KEY_RIGHT = 91,
    KEY_RIGHT_ALT = 92,
    KEY_RIGHT_SHIFT = 93,
    KEY_SCROLL_LOCK = 94,
    KEY_SEMICOLON = 95,
    KEY_SLASH = 96,
    KEY_SPACE = 97,
    KEY_TAB = 98,
    KEY_UP = 99,
    // A key the engine has no number for.
    KEY_NONE = 100
};

const int32_t KEY_CODE_COUNT = 100;
const int32_t VIRTUAL_KEY_COUNT = 256;

// The Windows virtual key of each engine code 0-99.
extern const std::array<uint8_t, KEY_CODE_COUNT> KeyVirtualKeys;

// The engine code of each Windows virtual key; KEY_NONE for the keys without one.
extern const std::array<KeyCode, VIRTUAL_KEY_COUNT> KeyMap;

// KeyMap with the range test: virtual keys of 256 and above have no code.
KeyCode TranslateVirtualKey(uint64_t virtualKey);

}

#endif
