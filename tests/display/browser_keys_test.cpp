// The page's keys: a browser's key names (KeyboardEvent.code) as the platform's virtual keys.
#include <gtest/gtest.h>

#include "platform/display/browser_keys.h"

namespace {

using emu::display::VirtualKeyFromKeyCode;

// Checks VirtualKeyFromKeyCode with a table of names that must give a certain key and a list of
// names that must give 0.
TEST(BrowserKeys, KeysByTheirPlaceOnAUsKeyboard)
{
    struct Case {
        const char* code;
        WORD vk;
    };
    const Case cases[] = {
        {"KeyA", 'A'},       {"KeyZ", 'Z'},          {"Digit0", '0'},     {"Digit9", '9'},
        {"F1", 0x70},        {"F11", 0x7A},          {"F12", 0x7B},       {"Numpad0", 0x60},
        {"Numpad9", 0x69},   {"NumpadEnter", 0x0D},  {"Enter", 0x0D},     {"Escape", 0x1B},
        {"Tab", 0x09},       {"Backspace", 0x08},    {"Space", 0x20},     {"AltLeft", 0x12},
        {"AltRight", 0x12},  {"ControlRight", 0x11}, {"ShiftLeft", 0x10}, {"ArrowLeft", 0x25},
        {"ArrowDown", 0x28}, {"Delete", 0x2E},       {"Home", 0x24},      {"Minus", 0xBD},
        {"Equal", 0xBB},     {"Quote", 0xDE},        {"Backquote", 0xC0}, {"NumpadSubtract", 0x6D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromKeyCode(c.code), c.vk) << c.code;
    }
}

TEST(BrowserKeys, NamesThePlatformHasNoKeyForGiveNothing)
{
    // Mostly near misses: numbers just outside F1 to F12, a bare prefix, a digit or letter too
    // many, the wrong case. "F+1" and "F-1" matter because common number parsers accept a sign,
    // and "F1x" because they stop quietly at the first character that is no digit.
    for (const char* code : {"", "Key", "Keya", "KeyAB", "Digit", "Digit10", "F0", "F13", "F1x", "F-1", "F+1",
                             "Numpad10", "Numpad", "MetaLeft", "ContextMenu", "IntlBackslash", "enter", "ArrowLeftX"}) {
        EXPECT_EQ(VirtualKeyFromKeyCode(code), 0) << '"' << code << '"';
    }
}

}  // namespace
