// The system menu of a window: Restore, Move, Size, Minimize, Maximize and Close, with Switch To
// for top-level windows and Next for MDI children, as the window's style allows.
#include <map>

#include "platform/user/menus/menu.h"
#include "platform/user/menus/sysmenu.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"

namespace emu::user {

// The system menu each window was given, by window.
struct SystemMenus {
    // An entry can outlive its window or its menu, so the code that reads the map tests handles
    // with IsWindow or IsMenu before using them.
    std::map<HWND, HMENU> byWindow;
};

namespace {

std::map<HWND, HMENU>& Menus() { return User().systemMenus.get().byWindow; }

// Returns 0 when no popup can be made, and the caller then stores nothing. A top-level window with
// a thick frame and both boxes gets Restore, Move, Size, Minimize, Maximize, Close and Switch To;
// a child with none of these styles gets Move, Close and Next.
HMENU Build(const Window& w)
{
    HMENU m = CreatePopupMenu();
    if (m == 0) {
        return 0;
    }
    bool child = (w.style & WS_CHILD) != 0;
    bool sizeable = (w.style & WS_THICKFRAME) != 0;
    // Either box lets the window leave its normal state, so either one calls for Restore.
    if (w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    }
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    if (sizeable) {
        AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    }
    if (w.style & WS_MINIMIZEBOX) {
        AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    }
    if (w.style & WS_MAXIMIZEBOX) {
        AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    }
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (child) {
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    } else if (sizeable) {
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
    }
    return m;
}

}  // namespace

// The state is read once per call, so call this again after the window changes. A maximised window
// keeps Restore and Minimize enabled, with Move, Size and Maximize grey; a minimised one keeps
// Restore, Move and Maximize.
void UpdateSystemMenuState(HWND hwnd, HMENU menu)
{
    bool iconic = IsIconic(hwnd) != FALSE;
    bool zoomed = IsZoomed(hwnd) != FALSE;
    auto set = [&](UINT id, bool enabled) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, iconic || zoomed);
    set(SC_MOVE, !zoomed);
    set(SC_SIZE, !iconic && !zoomed);
    set(SC_MINIMIZE, !iconic);
    set(SC_MAXIMIZE, !zoomed);
}

// Searches the map backwards, from menu to window. The IsWindow test skips entries left by
// destroyed windows.
HWND SystemMenuOwner(HMENU menu)
{
    if (menu == 0) {
        return 0;
    }
    for (const auto& [hwnd, m] : Menus()) {
        if (m == menu && IsWindow(hwnd)) {
            return hwnd;
        }
    }
    return 0;
}

}  // namespace emu::user

using namespace emu::user;

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || !(w->style & WS_SYSMENU)) {
        return 0;
    }
    auto& menus = Menus();
    auto it = menus.find(hwnd);
    // A window handle seen again belongs to another window when its menu is gone.
    if (it != menus.end() && !IsMenu(it->second)) {
        // Erasing invalidates the iterator, so it is set to end before the tests below use it.
        menus.erase(it);
        it = menus.end();
    }
    // Reverting only drops the menu; the next call without revert builds a new one from the style
    // the window has then.
    if (revert) {
        if (it != menus.end()) {
            DestroyMenu(it->second);
            menus.erase(it);
        }
        return 0;
    }
    // The stored menu is handed out as it is, with any changes the program made; a later style
    // change does not rebuild it.
    if (it != menus.end()) {
        return it->second;
    }
    HMENU m = Build(*w);
    if (m != 0) {
        menus[hwnd] = m;
    }
    return m;
}
