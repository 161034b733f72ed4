#include "core/KeyMap.h"

#include <cstddef>

namespace Qyx
{

// Virtual-key numbers, spelled out so that this file needs no windows.h.
constexpr std::array<uint8_t, KEY_CODE_COUNT> KeyVirtualKeys = {
    // "0" to "9"
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    // "A" to "Z"
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    0x6B, // VK_ADD
    0xDE, // VK_OEM_7
    0x08, // VK_BACK
    0xDC, // VK_OEM_5
    0x14, // VK_CAPITAL
    0xBC, // VK_OEM_COMMA
    0x2E, // VK_DELETE
    0x6F, // VK_DIVIDE
    0xBE, // VK_OEM_PERIOD
    0x28, // VK_DOWN
    0x23, // VK_END
    0x0D, // VK_RETURN
    0xBB, // VK_OEM_PLUS
    0x1B, // VK_ESCAPE
    // VK_F1 to VK_F12
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,
    0xC0, // VK_OEM_3
    0x24, // VK_HOME
    0x2D, // VK_INSERT
    0xDB, // VK_OEM_4
    0xA2, // VK_LCONTROL
    0x25, // VK_LEFT
    0xA4, // VK_LMENU
    0xA0, // VK_LSHIFT
    0xBD, // VK_OEM_MINUS
    0x6A, // VK_MULTIPLY
    0x22, // VK_NEXT
    0x90, // VK_NUMLOCK
    // VK_NUMPAD0 to VK_NUMPAD9
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6E, // VK_DECIMAL
    0x6D, // VK_SUBTRACT
    0x13, // VK_PAUSE
    0x21, // VK_PRIOR
    0x2C, // VK_SNAPSHOT
    0xDD, // VK_OEM_6
    0xA3, // VK_RCONTROL
    0x27, // VK_RIGHT
    0xA5, // VK_RMENU
    0xA1, // VK_RSHIFT
    0x91, // VK_SCROLL
    0xBA, // VK_OEM_1
    0xBF, // VK_OEM_2
    0x20, // VK_SPACE
    0x09, // VK_TAB
    0x26, // VK_UP
};

namespace
{

constexpr std::array<KeyCode, VIRTUAL_KEY_COUNT> BuildKeyMap()
{
    std::array<KeyCode, VIRTUAL_KEY_COUNT> map{};
    for (int32_t key = 0; key < VIRTUAL_KEY_COUNT; ++key)
        map[static_cast<std::size_t>(key)] = KEY_NONE;
    for (int32_t code = 0; code < KEY_CODE_COUNT; ++code)
        map[KeyVirtualKeys[static_cast<std::size_t>(code)]] = static_cast<KeyCode>(code);
    return map;
}

}

// Built at compile time, so the window procedure may use it before any constructor runs.
constexpr std::array<KeyCode, VIRTUAL_KEY_COUNT> KeyMap = BuildKeyMap();

KeyCode TranslateVirtualKey(uint64_t virtualKey)
{
    if (virtualKey >= static_cast<uint64_t>(VIRTUAL_KEY_COUNT))
        return KEY_NONE;
    return KeyMap[static_cast<std::size_t>(virtualKey)];
}

}
