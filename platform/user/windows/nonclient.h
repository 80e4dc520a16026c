// The non-client area inside USER: the frame's layout, its hit tests and drawing, and the hooks
// through which the menu code draws and tracks a window's menu bar.
#pragma once

#include <functional>

#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace emu::user {

// What the menu code provides to draw and track a window's menu bar. Unset functions mean a
// plain bar one SM_CYMENU high, drawn in the menu colour, that does nothing.
struct MenuBarHooks {
    // Height of the bar for `menu` at this width, the line below it not included.
    std::function<int(HWND hwnd, HMENU menu, int width)> barHeight;
    // Draws the bar into a window DC of the window; `bar` is in window coordinates.
    std::function<void(HWND hwnd, HMENU menu, HDC dc, const RECT& bar)> drawBar;
    // WM_SYSCOMMAND SC_KEYMENU / SC_MOUSEMENU: runs the menu's modal loop.
    std::function<void(HWND hwnd, WPARAM command, LPARAM lParam)> track;
    // Destroys a window's menu when the window goes; unset means DestroyMenu.
    std::function<void(HMENU menu)> destroyMenu;
    // Loads a class menu; unset means LoadMenu.
    std::function<HMENU(HINSTANCE instance, LPCSTR name)> loadMenu;
    // Whether the window's system menu box shows as chosen (highlighted from the keyboard, or
    // its menu open); unset means never.
    std::function<bool(HWND hwnd)> systemBoxHot;
};
void SetMenuBarHooks(MenuBarHooks hooks);
const MenuBarHooks& MenuHooks();

// Frame parts, in window coordinates (0, 0 at the window's top-left).
struct FrameLayout {
    int border = 0;       // frame thickness on each side
    bool thick = false;   // sizing border
    bool dialog = false;  // dialog frame
    Rect caption;         // empty when none
    Rect sysMenuBox, minBox, maxBox;
    Rect menuBar;           // empty when none
    Rect vScroll, hScroll;  // the window's scroll bars, empty when none
    Rect sizeBox;           // the corner between both bars
    Rect client;
};
FrameLayout LayoutFrame(const Window& w, int width, int height);
LRESULT NcCalcSize(HWND hwnd, LPARAM lParam);
void NcPaint(HWND hwnd);
// Redraws only what of the frame lies in `area` (screen coordinates); the rest stays as it is.
void NcPaintPart(HWND hwnd, const Region& area);
// Parts of the frame, in screen coordinates: what shows whether the window is active (the border
// and the caption bar), the menu bar with the line below it, the system menu box (empty where
// the window has none).
Region ActivationArea(const Window& w);
Region MenuBarArea(const Window& w);
Region SystemMenuBoxArea(const Window& w);
// Iconic windows: where the n-th icon of a parent goes.
Rect IconSlot(HWND parent, HWND hwnd);
// The n-th icon spot of a parent (0 at the bottom left, rows going up).
Rect IconSlotAt(HWND parent, int n);

}  // namespace emu::user
