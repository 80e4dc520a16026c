// Raw input turned into window messages, the key state, and the desktop's own keys.
#pragma once

#include <functional>

#include "platform/display/input.h"
#include "platform/win16.h"

namespace emu::user {

// Turns one raw input event into the messages it means and queues them on the task of the window
// they go to. Activation by click and WM_SETCURSOR happen here, as the event is taken.
void ProcessRawInput(const display::InputEvent& event);
void UpdateKeyState(WORD vk, bool down);
POINT CursorPosition();
// A key of the desktop itself: taken before any program sees it (its press runs the action, and
// neither press nor release reaches a window). Registered once; stays across boots.
void AddDesktopHotKey(WORD vk, bool ctrl, bool alt, bool shift, std::function<void()> action);

}  // namespace emu::user
