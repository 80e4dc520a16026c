// The menu bar as part of a window: GetMenu, SetMenu, DrawMenuBar. The menus themselves live in
// the menu code; a window only holds the handle and reserves room for the bar in its frame.
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/window.h"

using namespace emu::user;

HMENU GetMenu(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    return (w != nullptr && !(w->style & WS_CHILD)) ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || (w->style & WS_CHILD)) {
        return FALSE;
    }
    w->menu = menu;
    // The old menu stays the caller's to destroy; the frame makes room for the new bar.
    DrawMenuBar(hwnd);
    return TRUE;
}

void DrawMenuBar(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || (w->style & WS_CHILD)) {
        return;
    }
    // Of a frame that keeps its client area, only the bar is redrawn: nothing else changed.
    Region bar = MenuBarArea(*w);
    FrameChanged(hwnd, &bar);
}
