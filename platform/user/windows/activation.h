// Activation and focus inside USER: the active top-level window and what goes when a window goes.
#pragma once

#include "platform/win16.h"

namespace emu::user {

// Activates a top-level window; `how` is WA_ACTIVE or WA_CLICKACTIVE.
void Activate(HWND hwnd, WORD how);
// The window became unable to be active (hidden, minimised, destroyed): give activation to the
// next top-level window that can take it.
void ActivateNext(HWND leaving);
// A window and its descendants are going away: forget focus, capture and activation in them.
void ForgetWindow(HWND hwnd);

}  // namespace emu::user
