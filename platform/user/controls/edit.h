// The "Edit" system class: a single-line edit control.
#pragma once

#include "platform/win16.h"

namespace emu::user {

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// How many characters an edit control takes from the keyboard until EM_LIMITTEXT says otherwise,
// and the most that EM_LIMITTEXT allows.
inline constexpr WORD kEditDefaultLimit = 30000;
inline constexpr WORD kEditMaxLimit = 0x7FFE;

}  // namespace emu::user
