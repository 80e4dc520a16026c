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

#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user {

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

// A counter that every change of any menu increments, so the menu bar can tell when to redraw.
DWORD MenuChangeCount();

}  // namespace emu::user
