// The "ListBox" system class: a list of text items with one selection.
#pragma once

#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user {

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The most items one list box holds: indexes travel as signed 16-bit numbers.
inline constexpr int kListBoxMaxItems = 0x7FFF;

}  // namespace emu::user
