// TranslateAccelerator: a key of the table becomes WM_COMMAND for the window.
// (Kept apart from the tables: it is the one accelerator call that needs the window manager.)
#include "platform/user/resources/resource.h"

int16_t TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg) return 0;
    const auto* entries = emu::user::AcceleratorEntries(table);
    if (!entries || !IsWindow(hwnd)) return 0;
    emu::user::KeyModifiers modifiers;
    modifiers.shift = GetKeyState(VK_SHIFT) < 0;
    modifiers.control = GetKeyState(VK_CONTROL) < 0;
    modifiers.alt = GetKeyState(VK_MENU) < 0;
    auto id = emu::user::MatchAccelerator(*entries, *msg, modifiers);
    if (!id) return 0;
    // The high word 1 tells the window that the command came from an accelerator.
    SendMessage(hwnd, WM_COMMAND, *id, MAKELONG(0, 1));
    return 1;
}
