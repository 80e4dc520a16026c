// Menus inside USER: the menu objects behind HMENU handles, for the menu bar and popup UI, for
// MDI (which adds and removes the window entries of its window popup) and for the window
// records (a window's menu bar). Programs use the Win16 menu calls in platform/win16/user.h.
//
// Invariants: a live handle names exactly one MenuObject; an entry with MF_POPUP names a popup
// that is its own HMENU and is destroyed with the menu that holds it (DestroyMenu, DeleteMenu,
// ModifyMenu replacing it), never by RemoveMenu; no menu contains itself, directly or through
// its popups. Every call with a handle that names no menu fails without changing anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::user {

// The MF_ bits an entry keeps: its kind and its state.
inline constexpr UINT kMenuItemFlags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP |
                                       MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW |
                                       MF_SEPARATOR | MF_HELP;

struct MenuEntry {
    std::string text;  // with its '&' mnemonic prefixes; empty for separators, bitmaps, owner-draw
    UINT flags = 0;    // of kMenuItemFlags
    WORD id = 0;       // command id; 0 for separators; for popups the popup's handle
    HMENU popup = 0;   // with MF_POPUP

    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

struct MenuObject {
    HMENU handle = 0;
    bool isPopup = false;  // made by CreatePopupMenu (or as a popup of LoadMenu), else a menu bar
    std::vector<MenuEntry> entries;
};

// The menu a handle names; null for any other value.
MenuObject* FindMenu(HMENU menu);
bool IsMenu(HMENU menu);

// An entry found by position or by command (MF_BYCOMMAND searches the popups too, depth first,
// and finds the entry in the menu that holds it).
struct MenuItemRef {
    MenuObject* menu = nullptr;
    size_t index = 0;
    MenuEntry& entry() const { return menu->entries[index]; }
};
std::optional<MenuItemRef> LocateMenuItem(HMENU menu, UINT item, UINT flags);

// The mnemonic of an entry's text: the character after the first single '&', upper-cased;
// 0 when there is none ("&&" stands for one '&').
char MenuItemMnemonic(const std::string& text);
// The text as the menu shows it: prefixes gone, "&&" as '&'; `underline` receives the index of
// the mnemonic character in the result, or -1.
std::string MenuItemDisplayText(const std::string& text, int* underline = nullptr);

// A counter that every change of any menu increments, so the menu bar can tell when to redraw.
DWORD MenuChangeCount();

}  // namespace emu::user
