// The "Static" system class: text (left, centred or right, with a mnemonic), icons and
// filled rectangles.
#pragma once

#include "platform/win16.h"

namespace emu::user {

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows an icon in an SS_ICON static; the control takes the icon's size.
void SetStaticIcon(HWND hwnd, HICON icon);

}  // namespace emu::user
