// Raw input turned into window messages, the key state, and the desktop's own keys.
#pragma once

#include "platform/display/input.h"
#include "platform/user/tools.h"
#include "platform/win16.h"

namespace emu::user {

// Turns one raw input event into the messages it means and queues them on the task of the window
// they go to. Activation by click and WM_SETCURSOR happen here, as the event is taken.
void ProcessRawInput(const display::InputEvent& event);
void UpdateKeyState(WORD vk, bool down);
POINT CursorPosition();

}  // namespace emu::user
