// The "Button" system class: push buttons (the default one with its thick border), check boxes,
// radio buttons and group boxes.
#pragma once

#include "platform/win16.h"

namespace emu::user {

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The kind of button a style makes (its low four bits).
inline UINT ButtonType(DWORD style) { return static_cast<UINT>(style & 0x0F); }
inline bool IsPushButtonType(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

// What a click does, as when the mouse button is released over the button or Space is let go:
// automatic boxes change their state, then the parent gets WM_COMMAND BN_CLICKED.
void ClickButton(HWND button);

}  // namespace emu::user
