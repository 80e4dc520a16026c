// The Win16 menu calls on the menu objects: making, changing, asking and destroying menus.
// GetMenu, SetMenu and DrawMenuBar belong to the window records, not here.
#include <algorithm>
#include <cstring>

#include "platform/user/menus/menu.h"
#include "platform/user/menus/menu_store.h"

using emu::user::FindMenu;
using emu::user::LocateMenuItem;
using emu::user::MenuEntry;
using emu::user::MenuObject;

namespace {

// Carries out the menu calls as short operations on the shared store of menu objects. A call that
// changes an entry first finds it through FindMenu or LocateMenuItem and builds its replacement
// with MakeEntry, so a failure leaves the menus as they were; only then does it alter the entries
// and report it with NoteMenuChange. Replacing or deleting a popup entry also destroys the popup,
// while RemoveMenu leaves it alive.
constexpr UINT kNotFound = 0xFFFF;

// The entry that AppendMenu, InsertMenu and ModifyMenu describe; false when it cannot be made
// (a popup that is no menu, or that would end up inside itself).
bool MakeEntry(HMENU into, UINT flags, UINT idOrPopup, LPCSTR text, MenuEntry& entry)
{
    entry.flags = flags & emu::user::kMenuItemFlags;
    if (entry.flags & MF_POPUP) {
        HMENU popup = static_cast<HMENU>(idOrPopup);
        // MenuReaches also answers true when both handles are the same, so a menu cannot be put
        // into itself. If A already holds B, adding A to B is refused too, because the walk from A
        // arrives at B.
        if (!FindMenu(popup) || emu::user::MenuReaches(popup, into)) return false;
        entry.popup = popup;
        entry.id = popup;
    } else if (entry.flags & MF_SEPARATOR) {
        entry.id = 0;
    } else {
        entry.id = static_cast<WORD>(idOrPopup);
    }
    // Bitmap and owner-draw entries carry a value, not text, in `text`; none of them is kept.
    bool hasText = !(entry.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    // The pointer may really be a small integer, which must not be read as a string. Such an entry
    // is still made, with empty text.
    if (hasText && text && !IS_INTRESOURCE(text)) entry.text = text;
    return true;
}

}  // namespace

HMENU CreateMenu() { return emu::user::NewMenuObject(false); }

HMENU CreatePopupMenu() { return emu::user::NewMenuObject(true); }

BOOL DestroyMenu(HMENU menu)
{
    // DestroyMenuObject accepts unknown handles and counts a change even then, so the handle has
    // to be tested here for the call to fail without effect.
    if (!FindMenu(menu)) return FALSE;
    emu::user::DestroyMenuObject(menu);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int16_t position)
{
    MenuObject* object = FindMenu(menu);
    if (!object || position < 0 || static_cast<size_t>(position) >= object->entries.size()) return 0;
    const MenuEntry& entry = object->entries[static_cast<size_t>(position)];
    return entry.IsPopup() ? entry.popup : 0;
}

int16_t GetMenuItemCount(HMENU menu)
{
    MenuObject* object = FindMenu(menu);
    return object ? static_cast<int16_t>(object->entries.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int16_t position)
{
    MenuObject* object = FindMenu(menu);
    if (!object || position < 0 || static_cast<size_t>(position) >= object->entries.size()) return kNotFound;
    const MenuEntry& entry = object->entries[static_cast<size_t>(position)];
    // A popup entry has no command to report and gives the same 0xFFFF as a bad position.
    return entry.IsPopup() ? kNotFound : entry.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    auto found = LocateMenuItem(menu, item, flags);
    if (!found) return kNotFound;
    const MenuEntry& entry = found->entry();
    if (entry.IsPopup()) {
        // A popup: its flags in the low byte, the number of its entries in the high byte.
        MenuObject* popup = FindMenu(entry.popup);
        // The count is capped at 255 to fit the high byte. A popup with three entries and flags
        // 0x10 gives 0x0310. The count is 0 when the popup was destroyed on its own and the entry
        // still names it.
        size_t count = popup ? std::min<size_t>(popup->entries.size(), 0xFF) : 0;
        return static_cast<UINT>((count << 8) | (entry.flags & 0xFF));
    }
    return static_cast<UINT>(entry.flags);
}

int16_t GetMenuString(HMENU menu, UINT item, LPSTR buffer, int16_t size, UINT flags)
{
    auto found = LocateMenuItem(menu, item, flags);
    if (!found || !buffer || size <= 0) return 0;
    const std::string& text = found->entry().text;
    // One byte is kept for the terminator: "Close" into a buffer of 5 gives "Clos" and returns 4.
    // The text is the stored one, with its '&' marks and any tab.
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int16_t>(count);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text)
{
    MenuObject* object = FindMenu(menu);
    MenuEntry entry;
    if (!object || !MakeEntry(menu, flags, idOrPopup, text, entry)) return FALSE;
    object->entries.push_back(std::move(entry));
    emu::user::NoteMenuChange();
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text)
{
    MenuObject* object = FindMenu(menu);
    if (!object) return FALSE;
    MenuObject* target = object;
    size_t index = 0;
    if (flags & MF_BYPOSITION) {
        // A position past the end (-1 among them) appends.
        index = std::min<size_t>(position, object->entries.size());
    } else {
        auto found = LocateMenuItem(menu, position, flags);
        if (!found) return FALSE;
        // A search by command can end in a nested popup. The new entry then goes into that popup,
        // in front of the one found, and the check against loops must use that popup's handle
        // instead of `menu`.
        target = found->menu;
        index = found->index;
    }
    MenuEntry entry;
    if (!MakeEntry(target->handle, flags, idOrPopup, text, entry)) return FALSE;
    target->entries.insert(target->entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    emu::user::NoteMenuChange();
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text)
{
    auto found = LocateMenuItem(menu, position, flags);
    if (!found) return FALSE;
    MenuEntry entry;
    HMENU holder = found->menu->handle;
    size_t index = found->index;
    // Read before the entry is overwritten, because `found` refers to a place in the menu and
    // would show the new entry afterwards. Passing the same popup again, for example to change
    // only its text, keeps it alive.
    HMENU oldPopup = found->entry().IsPopup() ? found->entry().popup : 0;
    // The new popup may be the old one; it must not hold the menu it goes into.
    if (!MakeEntry(holder, flags, idOrPopup, text, entry)) return FALSE;
    FindMenu(holder)->entries[index] = std::move(entry);
    // A popup that the entry no longer opens goes with it, as DeleteMenu would.
    if (oldPopup && !(flags & MF_POPUP && static_cast<HMENU>(idOrPopup) == oldPopup))
        emu::user::DestroyMenuObject(oldPopup);
    emu::user::NoteMenuChange();
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    auto found = LocateMenuItem(menu, position, flags);
    if (!found) return FALSE;
    // A popup named by the entry keeps its handle and contents; the program can attach it
    // elsewhere or must destroy it itself.
    found->menu->entries.erase(found->menu->entries.begin() + static_cast<std::ptrdiff_t>(found->index));
    emu::user::NoteMenuChange();
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    auto found = LocateMenuItem(menu, position, flags);
    if (!found) return FALSE;
    // Taken before the erase, which moves the following entries down into this index.
    HMENU popup = found->entry().IsPopup() ? found->entry().popup : 0;
    found->menu->entries.erase(found->menu->entries.begin() + static_cast<std::ptrdiff_t>(found->index));
    if (popup) emu::user::DestroyMenuObject(popup);
    emu::user::NoteMenuChange();
    return TRUE;
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    auto found = LocateMenuItem(menu, item, check);
    // 0 is a valid answer, meaning the entry was unchecked, so a missing entry is reported as -1.
    if (!found) return -1;
    MenuEntry& entry = found->entry();
    UINT previous = entry.flags & MF_CHECKED;
    entry.flags = (entry.flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    emu::user::NoteMenuChange();
    return static_cast<BOOL>(previous);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    auto found = LocateMenuItem(menu, item, enable);
    if (!found) return -1;
    MenuEntry& entry = found->entry();
    constexpr UINT kEnableBits = MF_GRAYED | MF_DISABLED;
    UINT previous = entry.flags & kEnableBits;
    // Both bits are replaced together, so a value with neither enables the entry. An entry that
    // was grayed then returns MF_GRAYED as its previous state.
    entry.flags = (entry.flags & ~kEnableBits) | (enable & kEnableBits);
    emu::user::NoteMenuChange();
    return static_cast<BOOL>(previous);
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT hilite)
{
    auto found = LocateMenuItem(menu, item, hilite);
    if (!found) return FALSE;
    MenuEntry& entry = found->entry();
    // A value without MF_HILITE clears the mark. Unlike the two calls above, this one returns
    // success and not the previous state.
    if (hilite & MF_HILITE)
        entry.flags |= MF_HILITE;
    else
        entry.flags &= ~static_cast<UINT>(MF_HILITE);
    emu::user::NoteMenuChange();
    return TRUE;
}
