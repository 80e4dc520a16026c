// Menus on the screen: the menu bar of a window, the popups that drop from it, system menus, and
// the modal loop that tracks them with the mouse and the keyboard as Windows 3.1 does.
//
// The bar and the popups are laid out from the system font's metrics; while a menu is tracked the
// open popups are real top-level windows that take no activation. A chosen entry is posted to the
// window as WM_COMMAND (WM_SYSCOMMAND for its system menu) once the loop has ended.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi/geometry/region.h"
#include "platform/win16.h"

namespace emu::user::menubar {

// One entry of a laid-out bar or popup; rects in window coordinates for the bar and in screen
// coordinates for popups.
struct ItemBox {
    size_t index = 0;
    gdi::Rect rect;
};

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

// What a person sees while a menu is tracked, for scripted sessions: the window whose menu it is,
// the bar entry that is highlighted, and each open popup with its entries on the screen.
struct OpenPopup {
    HMENU menu = 0;
    HWND window = 0;
    std::vector<ItemBox> items;  // screen coordinates
};
struct TrackingState {
    bool active = false;
    HWND owner = 0;
    HMENU bar = 0;
    int hot = -1;  // highlighted bar entry, -1 for none
    bool systemBoxHot = false;  // the owner's system menu box is highlighted (or its menu open)
    std::vector<OpenPopup> popups;
};
const TrackingState& Tracking();
// Where a bar entry of a window stands on the screen, if the window shows that bar.
std::optional<gdi::Rect> BarItemOnScreen(HWND hwnd, size_t index);

}  // namespace emu::user::menubar
