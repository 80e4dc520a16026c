// What the tools of the desktop (the heap walker, the script runner) may read of USER beyond the
// Win16 calls: queries that answer with values or const views and change nothing. USER's records
// and its state stay inside; what the tools may do besides reading is in tools.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/geometry/region.h"
#include "platform/gdi/textlog.h"
#include "platform/win16.h"

namespace emu::user {

// ---- Windows ------------------------------------------------------------------------------------

// The class name of dialog windows, as the system names it.
inline constexpr const char* kDialogClassName = "#32770";
// The time within which a second press makes a double click, in milliseconds.
constexpr DWORD kDoubleClickTime = 500;

// The name of the window's class; empty when the handle names no window.
std::string ClassNameOf(HWND hwnd);
bool IsVisibleOnScreen(HWND hwnd);  // it and every ancestor visible, no ancestor minimised
// Every window below `root` (not included) in tree order, parents before children, each
// parent's children topmost first.
std::vector<HWND> Descendants(HWND root);
// The part of the window at a screen point, as DefWindowProc answers WM_NCHITTEST (HTNOWHERE
// when the handle names no window); nothing is sent.
LRESULT NcHitTest(HWND hwnd, int screenX, int screenY);
// The runs of the window's last finished paint (empty when it never painted or is gone).
std::vector<gdi::TextRun> LastPaintText(HWND hwnd);

// The active child of an MDI client (0 when none); nullopt when the window is no MDI client.
std::optional<HWND> ActiveMdiChild(HWND client);

// What a list box holds and shows, for tools that mirror the screen (the state dump).
struct ListBoxView {
    std::vector<std::string> items;
    int selection = -1;  // -1: none
    int top = 0;         // the first item shown
    int rows = 0;        // how many items the box shows whole
};
// Null when the window is no list box.
std::optional<ListBoxView> InspectListBox(HWND hwnd);

// ---- Menus --------------------------------------------------------------------------------------

// The MF_ bits an entry keeps: its kind and its state.
inline constexpr UINT kMenuItemFlags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                                       MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP;

struct MenuEntry {
    std::string text;  // with its '&' mnemonic prefixes; empty for separators, bitmaps, owner-draw
    UINT flags = 0;    // of kMenuItemFlags
    WORD id = 0;       // command id; 0 for separators; for popups the popup's handle
    HMENU popup = 0;   // with MF_POPUP

    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

// The entries of the menu a handle names, in order; null for any other value.
const std::vector<MenuEntry>* MenuEntries(HMENU menu);
// The text as the menu shows it: prefixes gone, "&&" as '&'; `underline` receives the index of
// the mnemonic character in the result, or -1.
std::string MenuItemDisplayText(const std::string& text, int* underline = nullptr);
// The window whose system menu this is (a maximised MDI child's sits in its frame's menu bar),
// 0 for any other menu.
HWND SystemMenuOwner(HMENU menu);

namespace menubar {

// One entry of a laid-out bar or popup; rects in window coordinates for the bar and in screen
// coordinates for popups.
struct ItemBox {
    size_t index = 0;
    gdi::Rect rect;
};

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
    int hot = -1;               // highlighted bar entry, -1 for none
    bool systemBoxHot = false;  // the owner's system menu box is highlighted (or its menu open)
    std::vector<OpenPopup> popups;
};
const TrackingState& Tracking();
// Where a bar entry of a window stands on the screen, if the window shows that bar.
std::optional<gdi::Rect> BarItemOnScreen(HWND hwnd, size_t index);

}  // namespace menubar

}  // namespace emu::user
