// System menus: one per window that asks for it, made from the window's style.
#pragma once

#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user {

// Greys the entries that do not apply to the window as it is now (Restore of a normal window,
// Size of a maximised one, ...).
void UpdateSystemMenuState(HWND hwnd, HMENU menu);

}  // namespace emu::user
