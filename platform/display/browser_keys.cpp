/*
 * Tries a key's name against four forms in turn: a letter, a digit, a numbered function or numpad
 * key, and last a table of fixed names. A name must fit a form completely to be taken, so one that
 * fails falls through to the next, and one that fits none gives 0. No state is kept between calls.
 */
#include "platform/display/browser_keys.h"

#include <array>
#include <charconv>
#include <utility>

namespace emu::display {

namespace {

// A number that ends a key's name ("F12", "Numpad7"), or -1.
int NumberAfter(std::string_view code, std::string_view prefix)
{
    if (!code.starts_with(prefix) || code.size() == prefix.size()) {
        return -1;
    }
    int n = -1;
    const char* first = code.data() + prefix.size();
    const char* last = code.data() + code.size();
    const auto [end, error] = std::from_chars(first, last, n);
    // Both tests are needed: "NumpadAdd" has no number to parse, while "F5x" parses 5 but stops
    // before the end; both give -1.
    return error == std::errc{} && end == last ? n : -1;
}

// Left and right modifiers share a code, as do the two Enter keys, so callers cannot tell them
// apart.
constexpr std::array<std::pair<std::string_view, WORD>, 43> kNamedKeys{{
    {"Backspace", 0x08},     {"Tab", 0x09},
    {"Enter", 0x0D},         {"NumpadEnter", 0x0D},
    {"ShiftLeft", 0x10},     {"ShiftRight", 0x10},
    {"ControlLeft", 0x11},   {"ControlRight", 0x11},
    {"AltLeft", 0x12},       {"AltRight", 0x12},
    {"Pause", 0x13},         {"CapsLock", 0x14},
    {"Escape", 0x1B},        {"Space", 0x20},
    {"PageUp", 0x21},        {"PageDown", 0x22},
    {"End", 0x23},           {"Home", 0x24},
    {"ArrowLeft", 0x25},     {"ArrowUp", 0x26},
    {"ArrowRight", 0x27},    {"ArrowDown", 0x28},
    {"PrintScreen", 0x2C},   {"Insert", 0x2D},
    {"Delete", 0x2E},        {"NumpadMultiply", 0x6A},
    {"NumpadAdd", 0x6B},     {"NumpadSubtract", 0x6D},
    {"NumpadDecimal", 0x6E}, {"NumpadDivide", 0x6F},
    {"NumLock", 0x90},       {"ScrollLock", 0x91},
    {"Semicolon", 0xBA},     {"Equal", 0xBB},
    {"Comma", 0xBC},         {"Minus", 0xBD},
    {"Period", 0xBE},        {"Slash", 0xBF},
    {"Backquote", 0xC0},     {"BracketLeft", 0xDB},
    {"Backslash", 0xDC},     {"BracketRight", 0xDD},
    {"Quote", 0xDE},
}};

}  // namespace

WORD VirtualKeyFromKeyCode(std::string_view code)
{
    // Letters and digits have virtual-key codes equal to their ASCII codes, so the last character
    // is the answer.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<WORD>(code[3]);
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<WORD>(code[5]);
    }
    if (const int f = NumberAfter(code, "F"); f >= 1 && f <= 12) {
        return static_cast<WORD>(0x70 + f - 1);
    }
    // "Numpad7" gives 0x67; "NumpadAdd" gives -1 here and is found in the table below.
    if (const int n = NumberAfter(code, "Numpad"); n >= 0 && n <= 9) {
        return static_cast<WORD>(0x60 + n);
    }
    for (const auto& [name, vk] : kNamedKeys) {
        if (name == code) {
            return vk;
        }
    }
    return 0;
}

}  // namespace emu::display
