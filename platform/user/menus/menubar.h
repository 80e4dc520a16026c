// Menus on the screen: the menu bar of a window, the popups that drop from it, system menus, and
// the modal loop that tracks them with the mouse and the keyboard as Windows 3.1 does.
//
// The bar and the popups are laid out from the system font's metrics; while a menu is tracked the
// open popups are real top-level windows that take no activation. A chosen entry is posted to the
// window as WM_COMMAND (WM_SYSCOMMAND for its system menu) once the loop has ended.
#pragma once

#include <vector>

#include "platform/gdi/geometry/region.h"
#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user::menubar {

// The bar's entries for a window's menu drawn in `bar` (window coordinates).
std::vector<ItemBox> LayoutBar(HMENU menu, const gdi::Rect& bar);
int BarHeight(HWND hwnd, HMENU menu, int width);
void DrawBar(HWND hwnd, HMENU menu, HDC dc, const RECT& bar);

// Runs the menu loop of a window: SC_MOUSEMENU (lParam the screen point pressed) or SC_KEYMENU
// (lParam the character typed with Alt: 0 for Alt or F10 alone, ' ' for the system menu, '-'
// for the system menu of a child window).
void Track(HWND hwnd, WPARAM command, LPARAM lParam);

// Installs the hooks above into USER's non-client code and registers the popup class (done
// when USER starts).
void Install();
void RegisterPopupClass();
// True for the windows that show open popups (they go with the tracking, never on their own).
bool IsPopupWindow(HWND hwnd);

}  // namespace emu::user::menubar
